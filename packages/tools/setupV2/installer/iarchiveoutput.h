// The receiver of extracted archive items (the disk writer in the installer, recorders in tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What an archive holds, read before any item is written.
struct ArchiveItem
{
    std::wstring name; // as stored, '/' or '\' separators
    uint64_t size;
    bool isDir;
};
struct ArchiveSummary
{
    uint64_t unpackedBytes = 0;
    std::vector<ArchiveItem> items;
};

class IArchiveOutput
{
public:
    virtual ~IArchiveOutput() = default;
    // Before the first item; false ends the extraction with failure before anything is written.
    virtual bool begin(const ArchiveSummary&) { return true; }
    // After the last item, before finish: false when what was written is not what the archive holds, which
    // fails the extraction.
    virtual bool verify() { return true; }
    // After the last item (ok) or the failure that ended the loop (not ok).
    virtual void finish(bool /*ok*/) {}
    virtual bool wantItem(const wchar_t* name) = 0;
    // data/size: the item's bytes (none for a folder). False ends the extraction with failure.
    virtual bool output(const wchar_t* name, bool isDir, const unsigned char* data, size_t* size) = 0;
    virtual bool keepGoing() = 0;
    virtual void progress(int32_t index, int32_t count) = 0;
};

// The stop flag of a task that may end an extraction between two items.
class ICancelSource
{
public:
    virtual ~ICancelSource() = default;
    virtual bool isCancelled() = 0;
};
