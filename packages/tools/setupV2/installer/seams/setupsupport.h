// Interim stand-ins of the two framework pieces the silent install needs: the argument list and the
// application object. They follow the documented behaviour closely enough for the installer to run end to end
// and are replaced by the framework's own once it is merged; nothing outside this folder may depend on more
// than the names declared here. The setup support library itself comes from packages/tools/setupV2/common.
#pragma once

#include "filestream.h"
#include "machinecode.h"
#include "md5.h"
#include "runexefile.h"
#include "setuplog.h"
#include "setuppaths.h"
#include "synchttpsock.h"
#include "textconv.h"
#include "threadbase.h"
#include "xmlreader.h"

#include <windows.h>

#include <string>
#include <vector>

// ---- Argument list ------------------------------------------------------------------------------------
class ZuArgumentList
{
public:
    explicit ZuArgumentList(const std::wstring& text);
    int indexOf(const std::wstring& key) const;
    bool contains(const std::wstring& key) const { return indexOf(key) != -1; }
    const std::wstring& valueOf(const std::wstring& key, const std::wstring& defaultValue) const;
    const std::vector<std::wstring>& tokens() const { return m_tokens; }

private:
    std::vector<std::wstring> m_tokens;
};

// ---- Application object ------------------------------------------------------------------------------
// Runs the message loop while windows are open; with none open, exec answers 0 at once.
class ZuApplication
{
public:
    ZuApplication();
    ~ZuApplication();
    static ZuApplication* instance();
    int exec();
    int windowCount() const { return m_windows; }

private:
    int m_windows = 0;
};
