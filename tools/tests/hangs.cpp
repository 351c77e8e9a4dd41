// A program that never ends, for the check of tools/wine-run.sh's report on a program still running near its
// test's limit: it says it started, writes a log under the user's folder, shows a window and then waits for
// ever on two threads, each in a function of its own that the report has to name.
//
//   hangs.exe TOKEN           (TOKEN marks the output, the log line and the window title of this run)
//   hangs.exe TOKEN ended     the first thread ends once the second waits: the process is then stuck in its end as
//                             Wine can leave one (its first thread gone, another never ending)
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HANDLE g_nobodySetsThis;

__attribute__((noinline)) void waitOnTheSecondThread() {
    WaitForSingleObject(g_nobodySetsThis, INFINITE);
}

DWORD WINAPI secondThread(void*) {
    waitOnTheSecondThread();
    return 0;
}

__attribute__((noinline)) void waitForTheEventNobodySets() {
    WaitForSingleObject(g_nobodySetsThis, INFINITE);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "ended")) {
        std::fprintf(stderr, "usage: hangs.exe TOKEN [ended]\n");
        return 2;
    }
    const std::string token = argv[1];
    g_nobodySetsThis = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    char temp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string logPath = std::string(temp) + "hangs-" + token + ".log";
    if (FILE* log = std::fopen(logPath.c_str(), "w")) {
        std::fprintf(log, "waiting for ever, %s\n", token.c_str());
        std::fclose(log);
    }

    const std::string title = "hangs " + token;
    HWND window = CreateWindowA("STATIC", title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "no window (error %lu)\n", GetLastError());
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    CreateThread(nullptr, 0, secondThread, nullptr, 0, nullptr);
    std::printf("started %s\n", token.c_str());
    std::fflush(stdout);
    if (argc == 3)
        ExitThread(0);
    waitForTheEventNobodySets();
    return 0;
}
