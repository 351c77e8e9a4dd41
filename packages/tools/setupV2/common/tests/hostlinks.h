// Links for the tests of code that must never follow one: host symbolic links inside the prefix (what a user
// who can write to a Wine drive makes, and what Wine shows as a folder with the reparse-point attribute, or as a
// plain file for a file link), and junctions where the system can make them.
#pragma once

#include "nofollow.h"
#include "talvotest/scratch.h"
#include "talvotest/wait.h"

#include <string>
#include <utility>

namespace hostlinks
{

using ::entryListed;

using talvotest::hostPath;
using talvotest::makeJunction;

// Runs a host program (Wine only); true once `done` holds.
template <typename Done> bool runHost(const char* program, std::string commandLine, Done done)
{
    return talvotest::startHostProgram(program, std::move(commandLine)) &&
           talvotest::waitUntil(done, "the host program's change");
}

// `link` becomes a host symbolic link to `target` (a file or a folder, existing or not).
inline bool makeHostLink(const std::wstring& link, const std::wstring& target)
{
    size_t slash = link.rfind(L'\\');
    std::string hostTarget = hostPath(target);
    std::string hostFolder = hostPath(link.substr(0, slash));
    if (hostTarget.empty() || hostFolder.empty())
        return false;
    std::string name(link.begin() + ptrdiff_t(slash) + 1, link.end());
    return runHost("Z:\\bin\\ln", "/bin/ln -s \"" + hostTarget + "\" \"" + hostFolder + "/" + name + "\"",
                   [&] { return entryListed(link); });
}

// Removes a host link as the link (Wine's own removal would act on its target).
inline bool removeHostLink(const std::wstring& link)
{
    std::string host = hostPath(link);
    if (host.empty())
        return false;
    return runHost("Z:\\bin\\rm", "/bin/rm -f \"" + host + "\"", [&] { return !entryListed(link); });
}

} // namespace hostlinks
