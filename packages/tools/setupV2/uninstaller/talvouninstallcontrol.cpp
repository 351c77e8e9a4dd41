#include "talvouninstallcontrol.h"

#include "clientdata.h"
#include "installrecord.h"
#include "processlookup.h"
#include "setuplock.h"
#include "setuplog.h"
#include "talvoinstallfolderguard.h"
#include "talvoleftovers.h"
#include "talvouninstallcore.h"
#include "talvouninstallui.h"
#include "uninstallproduct.h"
#include "zuapplication.h"
#include "zuargumentlist.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

namespace
{

int outcomeOf(TalvoFileCleaner::Outcome outcome)
{
    switch (outcome)
    {
    case TalvoFileCleaner::Refused:
        return UninstallRefused;
    case TalvoFileCleaner::Incomplete:
    case TalvoFileCleaner::Emptied: // never finished: the uninstaller and its record are left
        return UninstallIncomplete;
    default:
        return UninstallSucceeded;
    }
}

// Set only by ScopedRegistrationRemovedHookForTests.
TalvoUninstallControl::ScopedRegistrationRemovedHookForTests::Hook registrationRemovedHookForTests = nullptr;

} // namespace

TalvoUninstallControl::ScopedRegistrationRemovedHookForTests::ScopedRegistrationRemovedHookForTests(Hook hook)
    : m_before(registrationRemovedHookForTests)
{
    registrationRemovedHookForTests = hook;
}

TalvoUninstallControl::ScopedRegistrationRemovedHookForTests::~ScopedRegistrationRemovedHookForTests()
{
    registrationRemovedHookForTests = m_before;
}

TalvoUninstallControl::TalvoUninstallControl() : TalvoUninstallControl(new TalvoUninstallUI) {}

TalvoUninstallControl::TalvoUninstallControl(IUninstallUI* ui)
    : m_core(new TalvoUninstallCore(this)), m_ui(ui)
{
    m_ui->setControl(this);
}

TalvoUninstallControl::~TalvoUninstallControl()
{
    delete m_core;
    delete m_ui;
}

int TalvoUninstallControl::_getRunModel(const std::wstring& commandLine, std::wstring* pathOption,
                                        bool* silentDelete)
{
    ZuArgumentList arguments(ZuString(commandLine.c_str(), int(commandLine.size())));
    const ZuString option = arguments.valueOf(ZuString(L"-path"), ZuString(L""));
    const std::wstring path(option.data(), size_t(option.length()));
    if (pathOption)
        *pathOption = path;
    const bool silentDeleteSwitch = arguments.contains(ZuString(L"-silencedelete"));
    if (silentDelete)
        *silentDelete = silentDeleteSwitch;
    if (arguments.contains(ZuString(L"-silence")))
        return 1;
    const bool pathExists = !path.empty() && PathFileExistsW(path.c_str());
    if (arguments.contains(ZuString(L"-delete")) && pathExists)
        return 2;
    if (silentDeleteSwitch && pathExists)
        return 3;
    return 0;
}

void TalvoUninstallControl::_initPath()
{
    std::wstring folder = modulePath();
    folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
    setupLog(L"TalvoUninstallControl::_initPath, current path is : %ls", visibleText(folder).c_str());
    m_core->setPath(folder);
}

void TalvoUninstallControl::_readDataKeys()
{
    // Read while the folder and the registration are there: a registered text in 8.3 names is read by the folder
    // it names, which the deletion removes (with the parents the installer made).
    m_dataKeys = installDataKeys(m_core->path());
}

void TalvoUninstallControl::uninstall()
{
    uninstallWith(GetCommandLineW());
}

void TalvoUninstallControl::uninstallWith(const std::wstring& commandLine)
{
    std::wstring path;
    bool silentDelete = false;
    m_runModel = _getRunModel(commandLine, &path, &silentDelete);
    setupLog(L"TalvoUninstallControl::uninstall, run model is %d.", m_runModel);
    // A silent switch makes a silent run whatever its path: "-silence" (model 1), and "-silencedelete" unless a
    // "-delete" of an existing folder makes the run the windowed delete. A "-silencedelete" whose folder is gone falls
    // back to model 0 but still never shows a window (an unattended script would wait for a click that never comes).
    const bool silent = m_runModel == 1 || (silentDelete && m_runModel != 2);
    const bool windowed = !silent;
    // The deleting copy holds the setup programs' lock until it ends; a start only looks, so that its copy
    // can take it. Either way nothing starts while an installer or another uninstall is at work.
    const bool deleting = m_runModel == 2 || m_runModel == 3;
    if (deleting ? !setuplock::take() : setuplock::held())
    {
        setupLog(L"TalvoUninstallControl::uninstall, an installer or another uninstaller is running: nothing is "
                 L"done.");
        m_busy = true;
        // A user who asked for the uninstall is told why nothing happens; the process ends with the notice.
        if (!windowed || !m_ui->showBusyUI())
            ZuApplication::quit();
        return;
    }
    switch (m_runModel)
    {
    case 1:
        _initPath();
        m_core->setSilence(true);
        switch (m_core->prepareUninstall())
        {
        case TalvoUninstallCore::CopyStart::Busy:
            m_busy = true;
            break;
        case TalvoUninstallCore::CopyStart::Failed:
            m_copyFailed = true;
            break;
        default:
            break;
        }
        // The caller learns what the copy did: its exit code becomes this run's.
        if (!m_copyFailed && !m_busy)
            m_copyExitCode = m_core->waitForCopy(kCopyWaitMs, UninstallCopyUnfinished);
        // A copy ended from outside (killed, out of memory) can report 0 without having finished: success is
        // what is left that says so, not the code alone.
        if (!m_copyFailed && !m_busy && m_copyExitCode == UninstallSucceeded)
        {
            const std::wstring left = m_core->remainsOfInstall();
            if (!left.empty())
            {
                setupLog(L"TalvoUninstallControl::uninstall, the copy ended with 0, but the install is still "
                         L"there (%ls): the uninstall is incomplete.",
                         left.c_str());
                m_copyExitCode = UninstallIncomplete;
            }
        }
        ZuApplication::quit();
        break;
    case 2:
        m_core->setPath(path);
        _readDataKeys();
        if (!m_ui->showUninstallUI())
        {
            // The user has confirmed the uninstall: with no window to show it in, it runs as a silent one does.
            setupLog(L"TalvoUninstallControl::uninstall, the progress window could not be created: the deletion "
                     L"runs without it.");
            _deleteWithoutWindow();
            break;
        }
        m_core->startClean(true);
        break;
    case 3:
        m_core->setPath(path);
        _readDataKeys();
        _deleteWithoutWindow();
        break;
    default:
        if (silentDelete)
        {
            // A silent run never shows a window: with its folder gone there is nothing to ask and nothing to do.
            setupLog(L"TalvoUninstallControl::uninstall, silent delete of %ls: the folder does not exist.",
                     visibleText(path).c_str());
            m_silentPathMissing = true;
            ZuApplication::quit();
            break;
        }
        _initPath();
        // Without its window the prompt would wait, unseen, for an answer that cannot come.
        if (!m_ui->showPromptUI())
        {
            setupLog(L"TalvoUninstallControl::uninstall, the prompt window could not be created: nothing is done.");
            m_noWindow = true;
            ZuApplication::quit();
        }
        break;
    }
}

void TalvoUninstallControl::startCheck()
{
    m_core->startCheck();
}

void TalvoUninstallControl::onTalvoRunning()
{
    m_ui->onShowRetryUI();
}

void TalvoUninstallControl::onCheckPassed()
{
    const TalvoUninstallCore::CopyStart start = m_core->prepareUninstall();
    m_copyFailed = start == TalvoUninstallCore::CopyStart::Failed;
    m_busy = start == TalvoUninstallCore::CopyStart::Busy;
    // A copy that cannot run leaves the user a window that says so, not an end without a word.
    if (m_copyFailed || m_busy)
    {
        m_ui->onShowCopyFailedUI(m_busy);
        return;
    }
    m_ui->onClosePrompt();
    m_handedOver = true;
}

void TalvoUninstallControl::onProgress(const std::wstring& item, int count, int total)
{
    // Paces the delete thread so that it cannot flood the UI thread's queue.
    Sleep(1);
    m_ui->onProgress(item, count, total);
}

void TalvoUninstallControl::_deleteWithoutWindow()
{
    m_core->setSilence(true);
    m_core->startClean(false);
    _finishClean();
    ZuApplication::quit();
}

void TalvoUninstallControl::_finishClean()
{
    // The order of the end: everything else installed (the cleaner), then the registration and the shortcuts,
    // then the uninstaller and its record. The registration goes before the uninstaller, so that no moment
    // leaves an uninstall entry naming a deleted program; when the uninstaller or its record cannot follow,
    // the registration is put back. A refused folder leaves those of the real install in place; after an
    // incomplete run they stay with what is left (and with the uninstaller, which the cleaner keeps), so the
    // user can still find the uninstall and run it again.
    if (m_core->cleanOutcome() == TalvoFileCleaner::Emptied)
    {
        m_core->removeRegistration();
        if (registrationRemovedHookForTests)
            registrationRemovedHookForTests(m_core->path());
        // What of the registration had to stay (a key or shortcut that could not be read whole) is left for a
        // later run, and so is what runs it: the uninstaller and its record stay, the rest is put back.
        if (m_core->registrationKept().empty())
            m_core->finishRemoval();
        else
            setupLog(L"TalvoUninstallControl::uninstall, %ls stays: the uninstaller and its record stay for the "
                     L"next run.",
                     m_core->registrationKept().c_str());
        if (m_core->cleanOutcome() != TalvoFileCleaner::Removed)
            m_core->restoreRegistration();
    }
    if (m_core->cleanOutcome() == TalvoFileCleaner::Removed)
        removeSetupLeftovers(m_dataKeys);
    else if (m_core->cleanOutcome() == TalvoFileCleaner::Incomplete)
    {
        setupLog(L"TalvoUninstallControl::uninstall, the uninstall is incomplete: the registry entries and "
                 L"shortcuts of %ls stay.",
                 m_core->path().c_str());
    }
    // The run's outcome is what is left, as the silent start judges its copy's: a run whose files all went
    // while the product key or the uninstall entry naming the folder stays is incomplete.
    m_deleteOutcome = outcomeOf(m_core->cleanOutcome());
    if (m_deleteOutcome == UninstallSucceeded)
    {
        const std::wstring left = m_core->remainsOfInstall();
        if (!left.empty())
        {
            setupLog(L"TalvoUninstallControl::uninstall, the files are gone, but %ls is still there: the uninstall "
                     L"is incomplete.",
                     left.c_str());
            m_deleteOutcome = UninstallIncomplete;
            for (const std::wstring& key : m_core->keysNamingFolder())
                m_keysLeft.push_back(L"HKEY_CURRENT_USER\\" + key);
        }
    }
}

void TalvoUninstallControl::onFinished()
{
    _finishClean();
    m_ui->onFinished(m_deleteOutcome,
                     _outcomeText(m_deleteOutcome, m_core->path(), m_core->cleanVerdict(), m_keysLeft));
}

namespace
{

// One line of the outcome text, cut at its start when it is too long for the window.
std::wstring fitLine(const std::wstring& line)
{
    constexpr size_t kLineUnits = 64;
    return line.size() <= kLineUnits ? line : L"…" + line.substr(line.size() - (kLineUnits - 1));
}

} // namespace

std::wstring TalvoUninstallControl::_outcomeText(int outcome, const std::wstring& folder,
                                                TalvoInstallFolderGuard::Verdict refusal,
                                                const std::vector<std::wstring>& keysLeft)
{
    if (outcome == UninstallRefused)
    {
        // The reason the guard gave when it refused the folder, which was left as it was.
        const wchar_t* reason = L"此文件夹不是Talvo的安装文件夹";
        switch (refusal)
        {
        case TalvoInstallFolderGuard::ProtectedFolder:
            reason = L"此文件夹是受保护的文件夹";
            break;
        case TalvoInstallFolderGuard::FolderLink:
            reason = L"此文件夹是文件夹链接";
            break;
        case TalvoInstallFolderGuard::HoldsThisProgram:
            reason = L"卸载程序正在此文件夹中运行";
            break;
        default:
            break;
        }
        return L"未卸载：" + std::wstring(reason) + L"，未做任何更改。\n" + fitLine(folder);
    }
    if (outcome != UninstallIncomplete)
        return std::wstring();
    std::wstring text = L"卸载未完成，以下内容未能删除：";
    // A folder that is gone failed nothing: after a run whose files all went, what is left is named (the registry
    // keys still naming the folder), not the folder.
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && !keysLeft.empty())
    {
        for (const std::wstring& key : keysLeft)
            text += L"\n" + fitLine(key);
        return text;
    }
    text += L"\n" + fitLine(folder);
    // The first few entries still in the folder, by name.
    constexpr size_t kNamesShown = 3;
    std::vector<std::wstring> left;
    WIN32_FIND_DATAW entry = {};
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    HANDLE find = FindFirstFileW((pattern + L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::wstring name = entry.cFileName;
            // The uninstaller and its record are kept on purpose, for the next try: not among what failed.
            const bool kept = _wcsicmp(name.c_str(), uninstallproduct::kUninstallExe) == 0 ||
                              _wcsicmp(name.c_str(), InstallRecord::kFileName) == 0;
            if (name != L"." && name != L".." && !kept)
                left.push_back(name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    std::sort(left.begin(), left.end());
    std::wstring names;
    for (size_t i = 0; i < left.size() && i < kNamesShown; ++i)
        names += (i ? L"、" : L"") + left[i];
    if (left.size() > kNamesShown)
        names += L" 等" + std::to_wstring(left.size()) + L"项";
    if (!left.empty())
        text += L"\n" + fitLine(names);
    for (const std::wstring& key : keysLeft)
        text += L"\n" + fitLine(key);
    return text;
}

void TalvoUninstallControl::waitForWorkers()
{
    m_core->stopWorkers();
}

int TalvoUninstallControl::exitCode() const
{
    if (m_busy)
        return UninstallBusy;
    if (m_copyFailed)
        return UninstallCopyFailed;
    if (m_silentPathMissing)
        return UninstallRefused;
    if (m_noWindow)
        return UninstallNoWindow;
    if (m_runModel == 1)
        return m_copyExitCode;
    // The windowed start hands its work to the copy, or the user cancelled before anything was done.
    if (m_runModel == 0)
        return m_handedOver ? UninstallSucceeded : UninstallCancelled;
    return m_deleteOutcome >= 0 ? m_deleteOutcome : outcomeOf(m_core->cleanOutcome());
}
