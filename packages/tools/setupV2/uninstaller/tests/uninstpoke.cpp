// Test helper of the end-to-end runs: looks at and presses the uninstaller's windows from outside, as a user
// would.
//   uninstpoke wait <window class> visible|hidden|gone|finished <timeout ms>
//       waits for the first window of the class to be in that state ("finished": its OK button is enabled),
//       then prints "title=", "ok=" and "label=" lines (UTF-8); exit 0, or 1 after the time-out
//   uninstpoke press <window class> ok|cancel|close
//       sends the button's command (or WM_CLOSE) to the window and returns once the window has handled it;
//       exit 0, or 1 without such a window
#include <windows.h>

#include <cwchar>
#include <string>

namespace
{

void print(const std::wstring& text)
{
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::wstring textOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    std::wstring result = text;
    for (wchar_t& c : result)
        c = c == L'\n' ? L'|' : c;
    return result;
}

bool inState(HWND window, const std::wstring& state)
{
    if (state == L"gone")
        return !window;
    if (!window)
        return false;
    if (state == L"visible")
        return IsWindowVisible(window);
    if (state == L"hidden")
        return !IsWindowVisible(window);
    if (state == L"finished")
        return IsWindowEnabled(GetDlgItem(window, IDOK));
    return false;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 5 && std::wstring(argv[1]) == L"wait")
    {
        const std::wstring state = argv[3];
        const DWORD timeout = DWORD(_wtoi(argv[4]));
        const DWORD begin = GetTickCount();
        for (;;)
        {
            HWND window = FindWindowW(argv[2], nullptr);
            if (inState(window, state))
            {
                if (window)
                    print(L"title=" + textOf(window) + L"\nok=" + textOf(GetDlgItem(window, IDOK)) +
                          L"\nlabel=" + textOf(GetDlgItem(window, 100)) + L"\n");
                return 0;
            }
            if (GetTickCount() - begin > timeout)
                return 1;
            Sleep(20);
        }
    }
    if (argc == 4 && std::wstring(argv[1]) == L"press")
    {
        HWND window = FindWindowW(argv[2], nullptr);
        if (!window)
            return 1;
        const std::wstring button = argv[3];
        DWORD_PTR result = 0;
        if (button == L"close")
            return SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &result) ? 0 : 1;
        WPARAM command = button == L"ok" ? IDOK : IDCANCEL;
        return SendMessageTimeoutW(window, WM_COMMAND, command, 0, SMTO_NORMAL, 10000, &result) ? 0 : 1;
    }
    print(L"usage: uninstpoke wait <class> visible|hidden|gone|finished <ms> | press <class> "
          L"ok|cancel|close\n");
    return 2;
}
