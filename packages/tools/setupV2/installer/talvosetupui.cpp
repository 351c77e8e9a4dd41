#include "talvosetupui.h"

#include "setupmessages.h"
#include "setuplog.h"
#include "setupwindowkit.h"
#include "talvocheckwindow.h"
#include "talvomainwindow.h"

#include <string>

namespace
{
TalvoSetupUI* g_setupUi = nullptr;

// A null window would post to the calling thread's own queue instead; such a message is dropped.
bool post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return window && PostMessageW(window, message, wParam, lParam);
}
} // namespace

TalvoSetupUI* TalvoSetupUI::instance()
{
    if (!g_setupUi)
        g_setupUi = new TalvoSetupUI;
    return g_setupUi;
}

void TalvoSetupUI::destroyInstance()
{
    delete g_setupUi;
    g_setupUi = nullptr;
}

TalvoSetupUI::~TalvoSetupUI()
{
    delete m_mainWindowItem;
    delete m_checkWindowItem;
    delete m_finishedBox;
}

bool TalvoSetupUI::showCheckWindow()
{
    m_checkWindowItem = new TalvoCheckWindow();
    m_checkWindowItem->setSetupUi(this, m_control);
    m_checkWindowItem->show(SW_SHOWNORMAL);
    m_checkWindow = m_checkWindowItem->nativeHandle();
    return m_checkWindow != nullptr;
}

void TalvoSetupUI::showSetupMainUI(const std::wstring& path)
{
    setupLog(L"TalvoSetupUI::showSetupMainUI, setup path is %s", path.c_str());
    if (m_mainWindowItem)
        return;
    m_mainWindowItem = new TalvoMainWindow();
    m_mainWindowItem->setControl(m_control); // the path's space figures come from the control's archive
    m_mainWindowItem->setSetupPath(path);
    m_mainWindowItem->show(SW_SHOWNORMAL);
    m_mainWindow = m_mainWindowItem->nativeHandle();
}

void TalvoSetupUI::setControl(ISetupControl* control)
{
    m_control = control;
}

void TalvoSetupUI::onShowTalvoRunning()
{
    setupLog(L"TalvoSetupUI::onShowTalvoRunning, post message MSG_TALVO_RUNNING to main window.");
    post(m_mainWindow, MSG_TALVO_RUNNING, 0, 0);
}

void TalvoSetupUI::onShowSetupExist()
{
    setupLog(L"TalvoSetupUI::onShowSetupExist, post message MSG_SETUP_EXIST to check window.");
    post(m_checkWindow, MSG_SETUP_EXIST, 0, 0);
}

void TalvoSetupUI::onDecompressBegin()
{
    setupLog(L"TalvoSetupUI::onDecompressBegin, post message MSG_DECOMPRESS_BEGIN to main window.");
    post(m_mainWindow, MSG_DECOMPRESS_BEGIN, 0, 0);
}

void TalvoSetupUI::onProgress(int32_t index, int32_t count)
{
    post(m_mainWindow, MSG_DECOMPRESS_PROGRESS, WPARAM(index), LPARAM(count));
}

void TalvoSetupUI::onPrepareShowMainUI(const std::wstring& path)
{
    setupLog(L"TalvoSetupUI::onPrepareShowMainUI, post message MSG_SHOW_MAIN_UI to main window.");
    auto* copy = new std::wstring(path);
    // The receiving window owns the copy; when the message cannot be posted, nobody else would free it.
    if (!post(m_checkWindow, MSG_SHOW_MAIN_UI, reinterpret_cast<WPARAM>(copy), 0))
        delete copy;
}

void TalvoSetupUI::onDecompressFinish()
{
    setupLog(L"TalvoSetupUI::onDecompressFinish, post message MSG_DECOMPRESS_FINISH to main window");
    post(m_mainWindow, MSG_DECOMPRESS_FINISH, 0, 0);
}

void TalvoSetupUI::onQuitSetup()
{
    setupLog(L"TalvoSetupUI::onQuitSetup, post message MSG_QUIT_SETUP to main window.");
    post(m_mainWindow, MSG_QUIT_SETUP, 0, 0);
}

void TalvoSetupUI::showSilenceInstallFinishedUI()
{
    setupLog(L"TalvoSetupUI::showSilenceInstallFinishedUI");
    m_finishedBox = new TalvoFinishedBox();
    m_finishedBox->show(SW_SHOWNORMAL);
}
