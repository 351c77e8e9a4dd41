// hostclient SCRIPT: runs a host-client script (see README.md); exit code 0 when every line passed.
#include "scriptlines.h"
#include "scriptrunner.h"

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        printf("usage: hostclient SCRIPT\n");
        return 2;
    }
    std::vector<ScriptLine> lines;
    std::string error;
    if (!readScript(argv[1], lines, error))
    {
        printf("%s\n", error.c_str());
        return 2;
    }
    ScriptRunner runner;
    return runner.run(lines) ? 0 : 1;
}
