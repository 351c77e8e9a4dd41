/*
 * Runs CEF's message loop; start-up just returns 0 and shutdown is empty.
 */
#include "ceftalvoapp.h"

#include "include/cef_app.h"

int CefTalvoApp::initCefEnv()
{
    return 0;
}

void CefTalvoApp::runMessageLoop()
{
    CefRunMessageLoop();
}

void CefTalvoApp::unInitCefEnv() {}
