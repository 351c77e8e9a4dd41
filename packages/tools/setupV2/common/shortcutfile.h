// Reading back a shortcut file (.lnk), and the one rule by which the setup programs decide that a shortcut of
// one of the client's names is the client's own: its target, its icon or the item its item list names lies
// inside an install folder of the client. A shortcut of such a name that leads elsewhere (another install,
// something of the user's) is not. The target alone is not enough: a link keeps it also in the ANSI code page,
// and read back from there a name such as "C:\游戏\Talvo" comes back as "C:\??\Talvo", in no folder; the icon
// location and the item list keep every character (the installer writes an icon location for that reason).
#pragma once

#include <string>

// The target and the icon of a shortcut file, and (when `item` is given) the path of the item its item list names,
// read back through the shell; false when it cannot be read. COM must be initialised on the calling thread.
bool readShortcut(const std::wstring& file, std::wstring* target, std::wstring* icon, std::wstring* item = nullptr);

// Whether `path` (as a value or a shortcut gives it: outer blanks and one pair of quotes are ignored) lies inside
// `folder`, at any depth. Both are made full first, so ".." or '/' in the value cannot make a path outside the
// folder look like one inside it. An empty folder holds nothing.
bool pathLiesIn(const std::wstring& path, const std::wstring& folder);

// Whether the shortcut file `file` can be read and its target or its icon lies inside `folder`.
bool shortcutPointsInto(const std::wstring& file, const std::wstring& folder);

// `path` with outer blanks and one pair of quotes taken off.
std::wstring unquotedPath(std::wstring path);
