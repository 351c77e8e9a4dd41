// What a page may ask of its container window: which window commands exist and what their arguments must be,
// and which key combinations a page may take from every other program as a system-wide hot key. Decided from
// the call alone, on any thread: the command dispatcher answers a page by it on the renderer thread before
// the call reaches the container on the UI thread, which judges it again there.
#pragma once

#include <string>

namespace windowcallpolicy
{
// Why a window call or a hot key is refused; None when it is not.
enum class Refusal
{
    None,
    NoSuchCommand,
    ArgumentsNotAList,
    ArgumentsNotAnObject,
    NotAWebAddress, // an "openUrl" to an address the page could not load itself
    CallbackNotAFunctionName,
    WindowsKey,      // the Windows key's combinations are the system's
    NoModifierOrKey, // a hot key needs Ctrl or Alt and a key that is no modifier
    SystemOrEditorCombination,
    CtrlOrAltAlone, // Ctrl or Alt alone with a key that programs use for their commands
    TypesCharacter, // the combination types a character on an installed keyboard layout (AltGr)
};

// The refusal in a few words, for the log.
const char* describe(Refusal refusal);

// Why the window call (name, the JSON text of its arguments) is refused. `fromPage`: the call of a page at
// `pageUrl` (the URL of its main frame), else the host's own. A "regHotkey" is judged by its callback's name
// and by hotkey().
Refusal windowCall(const std::wstring& name, const std::wstring& args, bool fromPage,
                   const std::wstring& pageUrl);

// Why a page may not take (vk, modifiers) as a system-wide hot key. Taken by rule (the README's): Ctrl or Alt
// with any Shift and a key that is no modifier, never the Windows key; Ctrl or Alt alone (Shift aside) only
// with a function key, or with Shift and a character key; Ctrl and Alt together with any key that types no
// character on an installed keyboard layout (AltGr is Ctrl+Alt). Refused as well: what the system or every
// editor uses (Ctrl+A/C/V/X/Y/Z and their shifted forms, Ctrl+Insert, Ctrl+F4, Ctrl+F6, Alt+F4, Alt+Tab,
// Alt+Esc, Alt+Space, Ctrl+Esc, Ctrl+Shift+Esc, Ctrl+Alt+Tab, Ctrl+Alt+Del).
Refusal hotkey(int vk, int modifiers);

// A hot key's callback is the name of a page function: a dotted path of identifiers, never a script of its
// own.
bool isCallbackName(const std::wstring& name);

// The identifier a container registers (vk, modifiers) under: one of its own for each combination, inside the
// range the system leaves to programs.
int hotkeyId(int vk, int modifiers);
} // namespace windowcallpolicy
