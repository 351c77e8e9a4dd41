// What the installer's windows call on the setup control; all calls come on the GUI thread.
#pragma once

#include <cstdint>
#include <string>

class ISetupControl
{
public:
    virtual ~ISetupControl() = default;
    virtual void restartCheck() = 0;
    virtual void stopCheck() = 0;
    virtual void setSetupPath(const std::wstring& path) = 0;
    virtual void forceQuit() = 0;
    virtual void startDecompress(bool async) = 0;
    virtual void stopDecompress() = 0;
    virtual void quit() = 0;
    virtual void runTalvo() = 0;
    virtual void setAutoRun() = 0;
    virtual void viewReleaseNote() = 0;
    virtual void collectKestrova() = 0;
    virtual void openHomePage() = 0;
    virtual void openAndCollectUrl(const std::wstring& url, const std::wstring& name,
                                   const std::wstring& favouriteUrl) = 0;
    virtual void downloadNRunADExe(const std::wstring& parameters) = 0;
    virtual void getChannel(std::wstring& channel) = 0;
    // The length of the deepest path the archive writes below the install folder (for the path check).
    virtual size_t deepestInstallItem() { return 0; }
    // Why the folder a typed path stands for is not installed into although the path itself is sound (it holds
    // files of the client's names that no earlier install left there); empty when it can be.
    virtual std::wstring installFolderConflict(const std::wstring&) { return std::wstring(); }
    // The bytes the install needs free on the install drive (CDiskOutputer::requiredBytes; 0 without an archive).
    virtual uint64_t requiredInstallBytes() { return 0; }
};
