// The item loop over a 7z archive in memory, on the LZMA SDK's 7z decoder.
//
// Each solid block is decoded once into one buffer that is kept while its items are written, so peak memory
// is the unpacked size of the largest block (plus the decoder's small state); the archive itself is never
// copied. Runs on the calling thread.
#pragma once

#include "iarchiveoutput.h"
#include "memarchivestream.h"

#include <string>
#include <vector>

class ISetupListener;

// True when every item was handled. The output sees begin() with the archive's summary before the first item
// and finish() after the last one or the failure (a disk writer undoes its run there).
bool extractArchive(MemArchiveStream* stream, IArchiveOutput* output, ICancelSource* cancel);
// The names, sizes and total unpacked size of an archive in memory; false when it cannot be opened.
bool readArchiveSummary(const void* data, uint32_t size, ArchiveSummary* summary);

// Builds the in-memory stream and a disk writer for baseFolder, then runs extractArchive.
// madeFolders: folders this run made before the extraction (see CDiskOutputer::adoptMadeFolders);
// oldFolders: folders of the install to be replaced (see CDiskOutputer::replaceFolders).
bool extract7zFromMemory(const void* data, uint32_t size, const std::wstring& baseFolder,
                         ISetupListener* listener, ICancelSource* cancel,
                         const std::vector<std::wstring>& madeFolders = {},
                         const std::vector<std::wstring>& oldFolders = {});
