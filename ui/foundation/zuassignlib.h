#ifndef ZUASSIGNLIB_H
#define ZUASSIGNLIB_H

// ZuAssignLib: the process-wide table of path aliases ("zugui" -> "dll:///theme/gui").
//
// resolve() replaces a leading alias and the ':' after it by the alias's path and a '/', again and again
// while the result starts with an alias, so aliases may stand on aliases. Aliases are case-sensitive and
// at least two units long, so a drive letter is never one. The defaults "home", "bin", "root" and "zugui"
// are added on the first resolution (or by ensureDefaults); clearAll forgets every alias, and the next
// resolution adds the defaults again. A chain of aliases that comes back to one it used stops after as many
// substitutions as the table holds aliases, and the text stands as it is then.
//
// Owning thread: the GUI thread. Only the creation of the instance is interlocked; the map has no lock.
// The instance is destroyed at exit and never rebuilt; instance() then returns null.

#include "zurtti.h"
#include "zumap.h"
#include "zustring.h"
#include "zustringpair.h"

class ZuAssignLib : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuAssignLib)

public:
    ZuAssignLib();
    ~ZuAssignLib() override;

    static ZuAssignLib* instance();
    /// initialise() on the instance; called by the application object.
    static void ensureDefaults();

    /// Removes the alias when present, then inserts it with the new path.
    void setAssign(const ZuStringPair& assign);
    ZuString resolve(const ZuString& text);
    void initialise();
    void clearAll();

    void addDirectoryAssigns();
    void addDefaultAssigns();

private:
    bool m_initialised = false;
    ZuSharedMap<ZuString, ZuString> m_aliases;
};

/// ZuAssignLib::resolve on the instance; after the instance is gone only the separator rules apply.
ZuString zuResolveAliases(const ZuString& text);

// Directory helpers. URLs of the program's folder are "file:///" followed by the folder with '/'.
ZuString zuProgramDirectoryUrl();
ZuString zuHomeDirectoryUrl();
/// The two URLs above for a given program path (the running program's path in the forms without one).
ZuString zuProgramDirectoryUrlOf(const ZuString& programPath);
ZuString zuHomeDirectoryUrlOf(const ZuString& programPath);
/// The folder part of a path: cut at the last separator (a trailing separator is stepped over first).
ZuString zuDirectoryOf(const ZuString& path);
/// The last '/' at or before start; else the last '\'; else the last ':'; -1 when none.
int zuLastSeparator(const ZuString& path, int start);
/// The name of the folder that holds the last path component ("bin" for C:/a/bin/x.exe).
ZuString zuLastDirectoryName(const ZuString& path);
bool zuIsDriveLetter(wchar_t unit);
/// Whether a folder name is a build folder ("Win32", "Debug", "Release", any case, over the shorter length).
bool zuIsBuildFolderName(const ZuString& name);

#endif // ZUASSIGNLIB_H
