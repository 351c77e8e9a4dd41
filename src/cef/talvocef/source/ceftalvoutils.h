// Static helpers of the host: the event-object conversion, the folder of its executable, the parent of the user's roaming application-data
// folder, and a recursive folder delete. No state; callable from any thread.
#pragma once

#include "include/cef_v8.h"
#include "include/cef_values.h"

#include <string>

class CefTalvoUtils
{
public:
    // The folder of the host's executable, without a trailing backslash.
    static std::wstring getModuleDir();
    // The folder that holds the user's roaming application-data folder.
    static std::wstring getAppDataDir();
    // Deletes everything inside `folder` (and the folder itself with removeSelf). True only when all of it is
    // gone; false when the folder cannot be listed or anything stays (a read-only or open file, a link that
    // cannot be removed as itself), after deleting what could go. Links are removed as links: what they point
    // to is never entered or deleted (where the system can only reach the target, as Wine with a host link,
    // the link stays too).
    static bool deleteDirectory(const std::wstring& folder, bool removeSelf);
    // Deletes the file the path names, never what a link there points to: the entry is opened without
    // following a link, judged and deleted through that one handle. False when it is a link the system cannot
    // remove as itself, or when it cannot be deleted.
    static bool deleteFileItself(const std::wstring& path);
    // Fills the page's fresh object `target` from the positional list of event `id` (or of the reply of
    // "talvo.inner.gettestdata1", whose members depend on isFailure). No list, or an id without a table: no
    // members. browserId is not read.
    static void ArguementList2V8Object(int& id, int& isFailure, CefRefPtr<CefListValue>& args,
                                       CefRefPtr<CefV8Value>& target, int& browserId);
};
