// CEF's message loop on the main thread.
#pragma once

// Runs the main thread's message loop until CefQuitMessageLoop.
void CefRunMessageLoop();
// Ends the loop CefRunMessageLoop runs (call on the main thread).
void CefQuitMessageLoop();
