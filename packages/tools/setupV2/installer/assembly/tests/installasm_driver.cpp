// Runs one runtime-assembly installation as the setup core's thread would, for the end-to-end test:
//   installasm_driver <runtime folder> <program>
// The exit code is installAsm's result (0 installed, 1 failed, 255 bad arguments); the log goes to
// "installasm_driver.log" in the setup log folder.
#include "installasm.h"
#include "setuplog.h"

#include <windows.h>
#include <shellapi.h>

int wmain(int argc, wchar_t** argv)
{
    setupLogSetFileName(L"installasm_driver.log");
    if (argc != 3)
        return 2;
    return installAsm(argv[1], argv[2]) & 0xFF;
}
