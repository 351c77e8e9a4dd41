#include "windowcallpolicy.h"

#include "pageorigin.h"

#include "include/cef_values.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace windowcallpolicy
{
namespace
{
// Combinations a hot key of a page can never take beyond the rule (hotkey()): the system's own and those
// every editor uses. Shift added to an editor's Ctrl+letter is the editor's too (redo, paste as text).
// Ctrl+F4 and Ctrl+F6 close a document window and go to the next one in every program with document windows.
struct Combo
{
    int modifiers;
    int vk;
};
const Combo kReservedCombos[] = {
    {MOD_CONTROL, 'A'},
    {MOD_CONTROL, 'C'},
    {MOD_CONTROL, 'V'},
    {MOD_CONTROL, 'X'},
    {MOD_CONTROL, 'Y'},
    {MOD_CONTROL, 'Z'},
    {MOD_CONTROL, VK_INSERT},
    {MOD_ALT, VK_F4},
    {MOD_ALT, VK_TAB},
    {MOD_ALT | MOD_SHIFT, VK_TAB},
    {MOD_CONTROL | MOD_ALT, VK_TAB},
    {MOD_ALT, VK_ESCAPE},
    {MOD_ALT | MOD_SHIFT, VK_ESCAPE},
    {MOD_ALT, VK_SPACE},
    {MOD_CONTROL, VK_ESCAPE},
    {MOD_CONTROL | MOD_SHIFT, VK_ESCAPE},
    {MOD_CONTROL | MOD_ALT, VK_DELETE},
    {MOD_CONTROL, VK_F4},
    {MOD_CONTROL, VK_F6},
};

bool reservedCombo(int vk, int modifiers)
{
    const bool editorLetter = vk == 'A' || vk == 'C' || vk == 'V' || vk == 'X' || vk == 'Y' || vk == 'Z';
    for (const Combo& c : kReservedCombos)
        if (c.vk == vk &&
            (c.modifiers == modifiers || (editorLetter && c.modifiers == (modifiers & ~MOD_SHIFT))))
            return true;
    return false;
}

// A key that types a character of its own (a letter, digit or punctuation mark, on the main block or the
// number pad), as opposed to a function key or a key that edits or moves (Enter, Tab, Space, Backspace,
// arrows, Home...).
bool characterKey(int vk)
{
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) ||
           (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_8) || vk == VK_OEM_102;
}

// The (virtual key, shift state) pairs that type a character on a keyboard layout, as VkKeyScanEx tells them
// (shift state bits: 1 Shift, 2 Ctrl, 4 Alt; AltGr is Ctrl+Alt). The characters asked about are those layouts
// put on keys: Latin, Greek and Cyrillic letters, punctuation and the currency signs. Asked once per layout.
std::mutex g_typedLock;
std::map<HKL, std::vector<std::pair<int, int>>> g_typedByLayout;

const std::vector<std::pair<int, int>>& typedCombos(HKL layout)
{
    auto it = g_typedByLayout.find(layout);
    if (it != g_typedByLayout.end())
        return it->second;
    std::vector<std::pair<int, int>>& typed = g_typedByLayout[layout];
    static const std::pair<wchar_t, wchar_t> ranges[] = {
        {0x21, 0x7E}, {0xA1, 0x24F}, {0x370, 0x52F}, {0x2010, 0x205E}, {0x20A0, 0x20CF}};
    for (const auto& range : ranges)
        for (wchar_t ch = range.first; ch <= range.second; ++ch)
        {
            const SHORT scan = VkKeyScanExW(ch, layout);
            if (scan != -1 && (scan & 0x0600) != 0)
                typed.emplace_back(scan & 0xFF, (scan >> 8) & 0x07);
        }
    return typed;
}

// Whether (vk, modifiers) types a character on an installed keyboard layout rather than reaching programs as
// a command: the layout's own translation of the key with those modifiers, and the keys the layout names for
// its characters.
bool typesCharacter(int vk, int modifiers)
{
    if (!(modifiers & MOD_CONTROL) || !(modifiers & MOD_ALT))
        return false; // Ctrl alone makes control codes, Alt alone menu keys: only Ctrl+Alt (AltGr) types
    const int state = ((modifiers & MOD_SHIFT) ? 1 : 0) | 2 | 4;
    HKL layouts[64];
    int count = GetKeyboardLayoutList(64, layouts);
    if (count <= 0)
    {
        layouts[0] = GetKeyboardLayout(0);
        count = 1;
    }
    std::lock_guard<std::mutex> hold(g_typedLock);
    for (int i = 0; i < count; ++i)
    {
        BYTE keys[256] = {};
        keys[VK_CONTROL] = keys[VK_LCONTROL] = keys[VK_MENU] = keys[VK_RMENU] = 0x80;
        if (modifiers & MOD_SHIFT)
            keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
        wchar_t out[8] = {};
        const UINT scanCode = MapVirtualKeyExW((UINT)vk, MAPVK_VK_TO_VSC, layouts[i]);
        // Flag 4: the keyboard's dead-key state is left as it was.
        if (ToUnicodeEx((UINT)vk, scanCode, keys, out, 8, 4, layouts[i]) != 0 && out[0] >= 0x20)
            return true;
        for (const auto& typed : typedCombos(layouts[i]))
            if (typed.first == vk && typed.second == state)
                return true;
    }
    return false;
}

// The window commands; those that read arguments, and whether these are a list (else an object).
struct WindowCommand
{
    const wchar_t* name;
    bool readsArgs;
    bool list;
};
const WindowCommand kWindowCommands[] = {
    {L"move", true, false},
    {L"setRect", true, false},
    {L"setCaptionArea", true, true},
    {L"setNCBorderWidth", true, false},
    {L"setMinSize", true, false},
    {L"minimize", false, false},
    {L"maximize", false, false},
    {L"restore", false, false},
    {L"show", false, false},
    {L"hide", false, false},
    {L"close", false, false},
    {L"quit", false, false},
    {L"bringToFront", false, false},
    {L"addStyle", true, false},
    {L"removeStyle", true, false},
    {L"setStyle", true, false},
    {L"openUrl", true, false},
    {L"regHotkey", true, false},
    {L"unregHotkey", true, false},
    {L"setSystemCloseAction", true, false},
    {L"setMouseStrikeRect", true, false},
};
} // namespace

const char* describe(Refusal refusal)
{
    switch (refusal)
    {
    case Refusal::None:
        return "taken";
    case Refusal::NoSuchCommand:
        return "no such window command";
    case Refusal::ArgumentsNotAList:
        return "the arguments are no list";
    case Refusal::ArgumentsNotAnObject:
        return "the arguments are no object";
    case Refusal::NotAWebAddress:
        return "not a web address";
    case Refusal::CallbackNotAFunctionName:
        return "the callback is not a function name";
    case Refusal::WindowsKey:
        return "the Windows key's combinations are the system's";
    case Refusal::NoModifierOrKey:
        return "a hot key needs Ctrl or Alt and a key that is no modifier";
    case Refusal::SystemOrEditorCombination:
        return "the system and every editor use this combination";
    case Refusal::CtrlOrAltAlone:
        return "Ctrl or Alt alone goes only with a function key, or with Shift and a character key: programs "
               "use "
               "the other combinations";
    case Refusal::TypesCharacter:
        return "this combination types a character on the keyboard";
    }
    return "refused";
}

bool isCallbackName(const std::wstring& name)
{
    if (name.empty() || name.size() > 256)
        return false;
    bool atStart = true;
    for (wchar_t c : name)
    {
        bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'$';
        bool digit = c >= L'0' && c <= L'9';
        if (c == L'.')
        {
            if (atStart)
                return false;
            atStart = true;
            continue;
        }
        if (!letter && !(digit && !atStart))
            return false;
        atStart = false;
    }
    return !atStart;
}

// A page's hot key's identifier: one of its own for each combination (the modifier bits above the virtual
// key, both checked first), inside the range the system leaves to programs (below 0xC000).
int hotkeyId(int vk, int modifiers)
{
    return ((modifiers & 0xF) << 8) | (vk & 0xFF);
}

Refusal hotkey(int vk, int modifiers)
{
    // A system-wide hot key takes the key from every other program: a page may take only combinations no
    // program needs for typing, its commands, editing or moving about. The rule, as the README states it:
    // - Ctrl or Alt, with any Shift, and a key that is no modifier; never the Windows key (the system's).
    // - Ctrl or Alt alone (Shift aside) goes with a function key (F1-F24), or, with Shift as well, with a
    //   character key: programs use Ctrl or Alt with every other key for their commands, editing and moving
    //   about (Ctrl+S, Alt+F, Ctrl+Tab, Ctrl+Space, Alt+Enter, Ctrl+Home), and Shift with a moving or editing
    //   key only extends a selection or turns the direction.
    // - Ctrl and Alt together go with any key that types no character on an installed keyboard layout (they
    //   are AltGr there).
    // - Never what the system and every editor use (reservedCombo).
    bool modifierKey = false;
    switch (vk)
    {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
        modifierKey = true;
        break;
    default:
        break;
    }
    if (modifiers & MOD_WIN)
        return Refusal::WindowsKey;
    if (vk <= 0 || vk > 0xFE || modifierKey || (modifiers & ~(MOD_ALT | MOD_CONTROL | MOD_SHIFT)) != 0 ||
        !(modifiers & (MOD_ALT | MOD_CONTROL)))
        return Refusal::NoModifierOrKey;
    if (reservedCombo(vk, modifiers))
        return Refusal::SystemOrEditorCombination;
    const bool functionKey = vk >= VK_F1 && vk <= VK_F24;
    const bool both = (modifiers & MOD_CONTROL) && (modifiers & MOD_ALT);
    if (!both && !functionKey && !((modifiers & MOD_SHIFT) && characterKey(vk)))
        return Refusal::CtrlOrAltAlone;
    if (typesCharacter(vk, modifiers))
        return Refusal::TypesCharacter;
    return Refusal::None;
}

Refusal windowCall(const std::wstring& name, const std::wstring& argsText, bool fromPage,
                   const std::wstring& pageUrl)
{
    const WindowCommand* command = nullptr;
    for (const WindowCommand& c : kWindowCommands)
        if (name == c.name)
            command = &c;
    if (!command)
        return Refusal::NoSuchCommand;
    if (!command->readsArgs)
        return Refusal::None;
    CefRefPtr<CefValue> parsed = CefParseJSON(argsText, JSON_PARSER_ALLOW_TRAILING_COMMAS);
    if (!parsed || parsed->GetType() != (command->list ? VTYPE_LIST : VTYPE_DICTIONARY))
        return command->list ? Refusal::ArgumentsNotAList : Refusal::ArgumentsNotAnObject;
    if (name == L"openUrl")
    {
        std::wstring url = parsed->GetDictionary()->GetString("url").ToWString(), canonical;
        if (fromPage && !pageorigin::loadableUrl(url, pageUrl, canonical))
            return Refusal::NotAWebAddress;
    }
    else if (name == L"regHotkey")
    {
        CefRefPtr<CefDictionaryValue> args = parsed->GetDictionary();
        if (!isCallbackName(args->GetString("callBack").ToWString()))
            return Refusal::CallbackNotAFunctionName;
        return hotkey(args->GetInt("virtualKey"), args->GetInt("scanCode"));
    }
    return Refusal::None;
}
} // namespace windowcallpolicy
