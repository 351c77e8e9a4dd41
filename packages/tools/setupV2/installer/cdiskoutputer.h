// The disk writer of extracted items: maps each item's first path component to a folder and writes the file,
// moving a busy target aside to "<name>.old" and retrying a bounded number of times.
//
//   item "InstallDir\8.51.0.1\x.dll"  ->  <install folder>8.51.0.1\x.dll
//   item "AppData\lang.config"        ->  <per-install setup folder>lang.config
//   item "TEMP\a", "Kmq\b"            ->  %TEMP%\a, <app data>\kestrova\talvo\business\talvopip\b
//   anything else                     ->  <install folder><whole item path>
//
// Invariant: nothing is ever written outside the item's target folder. An item whose path has a "." or ".."
// component, a drive or stream colon, or a leading '\', or whose target folder is unknown (TEMP unset), is
// refused and fails the extraction. Runs on the extracting thread.
#pragma once

#include "iarchiveoutput.h"

#include <string>

class ISetupListener;

class CDiskOutputer : public IArchiveOutput
{
public:
    CDiskOutputer(const std::wstring& baseFolder, ISetupListener* listener, ICancelSource* cancel);

    bool wantItem(const wchar_t* name) override;
    bool output(const wchar_t* name, bool isDir, const unsigned char* data, size_t* size) override;
    bool keepGoing() override;
    void progress(int32_t index, int32_t count) override;

    // The target path of an item name (with '\' separators); empty when the item is refused.
    // A bare prefix component ("InstallDir", ...) maps to an empty path with *skip set.
    std::wstring _mapItemPath(const std::wstring& name, bool* skip) const;
    static bool _isPrefixFolder(const std::wstring& name);
    static bool _isSafeItemPath(const std::wstring& name);

private:
    bool _tryToDecompressItem(const std::wstring& path, bool isDir, const unsigned char* data, size_t size);
    static void _moveAsideToOld(const std::wstring& path);

    std::wstring m_baseFolder;
    ISetupListener* m_listener;
    ICancelSource* m_cancel;
};
