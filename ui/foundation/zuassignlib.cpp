/*
 * Turns text with a leading alias, such as "home:a", into a path or URL, and works out the
 * program's own folders that feed the default aliases. Resolution fills the table on first use,
 * substitutes until no alias matches or the budget is spent, then unifies the separators. The
 * directory helpers keep no state and need no instance.
 */
#include "zuassignlib.h"

#include "zumodulepath.h"
#include "zusingleton.h"

#include <cwchar>

ZU_IMPLEMENT_CLASS(ZuAssignLib, ZuRttiObject, 'ASLB')

namespace
{
/// Backslashes become slashes and trailing slashes go.
ZuString normaliseSeparators(const ZuString& text)
{
    ZuString out = text;
    if (out.indexOf(L'\\', 0) >= 0)
        out.replace(ZuString(L"\\"), ZuString(L"/"));
    // Trimming follows the replacement so that a trailing backslash goes too: "C:\a\" becomes
    // "C:/a", and "/" alone becomes empty.
    int n = out.length();
    while (n > 0 && out.at(n - 1) == L'/')
        --n;
    return n == out.length() ? out : out.left(n);
}

// Compares over the shorter length and folds only A to Z, so "De" and "debug_x" both agree with
// "Debug".
bool agreesNoCase(const ZuString& name, const wchar_t* word)
{
    const int wordLength = static_cast<int>(wcslen(word));
    const int n = name.length() < wordLength ? name.length() : wordLength;
    for (int i = 0; i < n; ++i)
    {
        wchar_t a = name.at(i);
        wchar_t b = word[i];
        if (a >= L'A' && a <= L'Z')
            a = static_cast<wchar_t>(a - L'A' + L'a');
        if (b >= L'A' && b <= L'Z')
            b = static_cast<wchar_t>(b - L'A' + L'a');
        if (a != b)
            return false;
    }
    return true;
}

/// "file:///" + the folder of a program path with '/' separators and no trailing '/'; the folder above
/// it when `home` is set and the folder is a build folder.
ZuString directoryUrl(const ZuString& programPath, bool home)
{
    ZuString path = programPath;
    path.replace(ZuString(L"\\"), ZuString(L"/"));
    // Asked before path is cut, because zuLastDirectoryName needs the file name still at the end.
    // C:/a/Debug/x.exe gives "Debug", so the path is cut twice, to C:/a.
    const bool up = home && zuIsBuildFolderName(zuLastDirectoryName(path));
    path = zuDirectoryOf(path);
    if (up)
        path = zuDirectoryOf(path);
    int n = path.length();
    while (n > 0 && path.at(n - 1) == L'/')
        --n;
    return ZuString(L"file:///") + path.left(n);
}
} // namespace

ZuAssignLib::ZuAssignLib() = default;

ZuAssignLib::~ZuAssignLib()
{
    if (m_initialised)
        m_aliases.clear();
}

ZuAssignLib* ZuAssignLib::instance()
{
    return ZuSingleton<ZuAssignLib>::instance();
}

void ZuAssignLib::ensureDefaults()
{
    if (ZuAssignLib* lib = instance())
        lib->initialise();
}

void ZuAssignLib::setAssign(const ZuStringPair& assign)
{
    m_aliases.remove(assign.first);
    m_aliases.insert(assign.first, assign.second);
}

// The defaults go in through setAssign and replace entries of the same name, so a different path
// for "root" has to be set after this has run.
void ZuAssignLib::initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    addDirectoryAssigns();
    addDefaultAssigns();
}

void ZuAssignLib::addDirectoryAssigns()
{
    setAssign(ZuStringPair(ZuString(L"home"), zuHomeDirectoryUrl()));
    setAssign(ZuStringPair(ZuString(L"bin"), zuProgramDirectoryUrl()));
}

void ZuAssignLib::addDefaultAssigns()
{
    setAssign(ZuStringPair(ZuString(L"root"), zuProgramDirectoryUrl()));
    setAssign(ZuStringPair(ZuString(L"zugui"), ZuString(L"dll:///theme/gui")));
}

void ZuAssignLib::clearAll()
{
    m_aliases.clear();
    m_initialised = false;
}

ZuString ZuAssignLib::resolve(const ZuString& text)
{
    initialise();
    ZuString result = text;
    // Every substitution of a chain of distinct aliases uses a new alias, so more substitutions than there
    // are aliases means the chain came back to one of them: stop there instead of looping for ever.
    int budget = m_aliases.size();
    for (;;)
    {
        const int p = result.indexOf(L':', 0);
        // No colon gives -1, a leading colon 0 and a drive such as "C:/a" 1.
        if (p < 2)
            break;
        auto it = m_aliases.constFind(result.left(p));
        // The budget is spent only on a match: with four aliases the fifth match ends the loop.
        if (it == m_aliases.constEnd() || budget-- <= 0)
            break;
        const ZuString rest = result.mid(p + 1, -1);
        ZuString path = it->second;
        // An alias with an empty path empties the whole result, rest included, and the next pass
        // finds no colon.
        if (!path.isEmpty())
        {
            const wchar_t last = path.at(path.length() - 1);
            if (last != L':' && last != L'/')
                path.append(L'/');
            path.append(rest);
        }
        result = path;
    }
    return normaliseSeparators(result);
}

ZuString zuResolveAliases(const ZuString& text)
{
    if (ZuAssignLib* lib = ZuAssignLib::instance())
        return lib->resolve(text);
    return normaliseSeparators(text);
}

// The kind of separator outranks its position: "a/b\c" gives 1, although the backslash stands
// later. For an empty path start falls below 0 and the result is -1.
int zuLastSeparator(const ZuString& path, int start)
{
    if (start >= path.length())
        start = path.length() - 1;
    for (wchar_t separator : {L'/', L'\\', L':'})
    {
        for (int i = start; i >= 0; --i)
        {
            if (path.at(i) == separator)
                return i;
        }
    }
    return -1;
}

// "C:/a/b.exe" gives "C:/a" and "C:/a/" gives "C:"; a path without a separator comes back whole.
ZuString zuDirectoryOf(const ZuString& path)
{
    int s = zuLastSeparator(path, path.length() - 1);
    if (s < 0)
        return path;
    ZuString cut = path;
    if (s == path.length() - 1)
    {
        cut = path.left(s);
        s = zuLastSeparator(cut, cut.length() - 1);
    }
    return s < 0 ? cut : cut.left(s);
}

// A trailing separator makes the folder itself the last component, so "C:/a/bin/" gives "a". The
// folder needs a separator before it: "bin/x.exe" gives an empty name.
ZuString zuLastDirectoryName(const ZuString& path)
{
    int s = zuLastSeparator(path, path.length() - 1);
    if (s < 0)
        return ZuString(L"");
    ZuString cut = path;
    if (s == path.length() - 1)
    {
        cut = path.left(s);
        s = zuLastSeparator(cut, cut.length() - 1);
        if (s < 0)
            return ZuString(L"");
    }
    cut = cut.left(s);
    s = zuLastSeparator(cut, cut.length() - 1);
    if (s < 0)
        return ZuString(L"");
    return cut.mid(s + 1, -1);
}

bool zuIsDriveLetter(wchar_t unit)
{
    return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z');
}

bool zuIsBuildFolderName(const ZuString& name)
{
    // An empty name would agree with every word over a length of 0; it names no folder at all.
    if (name.isEmpty())
        return false;
    for (const wchar_t* word : {L"Win32", L"Debug", L"Release"})
    {
        if (agreesNoCase(name, word))
            return true;
    }
    return false;
}

ZuString zuProgramDirectoryUrlOf(const ZuString& programPath)
{
    return directoryUrl(programPath, false);
}

ZuString zuHomeDirectoryUrlOf(const ZuString& programPath)
{
    return directoryUrl(programPath, true);
}

ZuString zuProgramDirectoryUrl()
{
    // The module path helper reads paths of any length (a fixed buffer would cut long ones silently).
    return zuProgramDirectoryUrlOf(zuModuleFileName(nullptr));
}

ZuString zuHomeDirectoryUrl()
{
    return zuHomeDirectoryUrlOf(zuModuleFileName(nullptr));
}
