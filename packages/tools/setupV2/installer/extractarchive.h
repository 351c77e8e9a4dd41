// The item loop over a 7z archive in memory, on the LZMA SDK's 7z decoder.
//
// Each solid block is decoded once into one buffer that is kept while its items are written, so peak memory
// is the unpacked size of the largest block (plus the decoder's small state); the archive itself is never
// copied. Runs on the calling thread.
#pragma once

#include "iarchiveoutput.h"
#include "memarchivestream.h"

#include <string>

class ISetupListener;

// True when every item was handled. On failure the items written so far stay on disk.
bool extractArchive(MemArchiveStream* stream, IArchiveOutput* output, ICancelSource* cancel);

// Builds the in-memory stream and a disk writer for baseFolder, then runs extractArchive.
bool extract7zFromMemory(const void* data, uint32_t size, const std::wstring& baseFolder,
                         ISetupListener* listener, ICancelSource* cancel);
