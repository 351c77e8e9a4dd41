#include "extractarchive.h"

#include "cdiskoutputer.h"

#include <cstdlib>
#include <vector>

extern "C"
{
#include "7z.h"
#include "7zCrc.h"
}

namespace
{
void* allocMem(ISzAllocPtr, size_t size)
{
    return size ? std::malloc(size) : nullptr;
}
void freeMem(ISzAllocPtr, void* address)
{
    std::free(address);
}
const ISzAlloc g_alloc = {allocMem, freeMem};

// The look buffer only windows the archive; the decoders read through it.
constexpr size_t kLookBufferSize = size_t(1) << 18;

std::wstring fileName(const CSzArEx& db, UInt32 index, std::vector<UInt16>& buffer)
{
    size_t length = SzArEx_GetFileNameUtf16(&db, index, nullptr);
    if (buffer.size() < length)
        buffer.resize(length);
    SzArEx_GetFileNameUtf16(&db, index, buffer.data());
    static_assert(sizeof(wchar_t) == sizeof(UInt16), "the target's wide characters are UTF-16 units");
    return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data()), length ? length - 1 : 0);
}

// Names, sizes and the total unpacked size, from the archive's header only.
void summarize(const CSzArEx& db, ArchiveSummary* summary)
{
    std::vector<UInt16> buffer;
    summary->items.reserve(db.NumFiles);
    for (UInt32 i = 0; i < db.NumFiles; ++i)
    {
        const bool isDir = SzArEx_IsDir(&db, i);
        const uint64_t size = isDir ? 0 : SzArEx_GetFileSize(&db, i);
        summary->unpackedBytes += size;
        summary->items.push_back({fileName(db, i, buffer), size, isDir});
    }
}

struct OpenArchive
{
    std::vector<Byte> lookBuffer;
    CLookToRead2 look;
    CSzArEx db;

    explicit OpenArchive(MemArchiveStream* stream) : lookBuffer(kLookBufferSize)
    {
        LookToRead2_CreateVTable(&look, False);
        look.buf = lookBuffer.data();
        look.bufSize = lookBuffer.size();
        look.realStream = &stream->vt;
        LookToRead2_INIT(&look);
        CrcGenerateTable();
        SzArEx_Init(&db);
    }
    SRes open() { return SzArEx_Open(&db, &look.vt, &g_alloc, &g_alloc); }
    ~OpenArchive() { SzArEx_Free(&db, &g_alloc); }
};
} // namespace

bool readArchiveSummary(const void* data, uint32_t size, ArchiveSummary* summary)
{
    MemArchiveStream stream;
    memStreamInit(&stream, data, size);
    OpenArchive archive(&stream);
    if (archive.open() != SZ_OK)
        return false;
    summarize(archive.db, summary);
    return true;
}

bool extractArchive(MemArchiveStream* stream, IArchiveOutput* output, ICancelSource* cancel)
{
    OpenArchive archive(stream);
    CSzArEx& db = archive.db;
    CLookToRead2& look = archive.look;
    SRes res = archive.open();
    if (res == SZ_OK)
    {
        ArchiveSummary summary;
        summarize(db, &summary);
        if (!output->begin(summary))
            res = SZ_ERROR_FAIL;
    }

    UInt16* name = nullptr;
    size_t nameCapacity = 0;
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* outBuffer = nullptr;
    size_t outBufferSize = 0;
    if (res == SZ_OK)
    {
        const int32_t count = int32_t(db.NumFiles);
        for (UInt32 i = 0; i < db.NumFiles && output->keepGoing(); ++i)
        {
            size_t length = SzArEx_GetFileNameUtf16(&db, i, nullptr);
            if (length > nameCapacity)
            {
                ISzAlloc_Free(&g_alloc, name);
                nameCapacity = length;
                name = static_cast<UInt16*>(ISzAlloc_Alloc(&g_alloc, nameCapacity * sizeof(UInt16)));
                if (!name)
                {
                    nameCapacity = 0;
                    res = SZ_ERROR_MEM;
                    break;
                }
            }
            SzArEx_GetFileNameUtf16(&db, i, name);
            static_assert(sizeof(wchar_t) == sizeof(UInt16), "the target's wide characters are UTF-16 units");
            const wchar_t* wname = reinterpret_cast<const wchar_t*>(name);
            if (output->wantItem(wname))
            {
                const bool isDir = SzArEx_IsDir(&db, i);
                size_t offset = 0;
                size_t processed = 0;
                if (!isDir)
                {
                    res = SzArEx_Extract(&db, &look.vt, i, &blockIndex, &outBuffer, &outBufferSize, &offset,
                                         &processed, &g_alloc, &g_alloc);
                    if (res != SZ_OK)
                        break;
                }
                if (!output->output(wname, isDir, isDir ? nullptr : outBuffer + offset, &processed))
                {
                    res = SZ_ERROR_FAIL;
                    break;
                }
                output->progress(int32_t(i), count);
            }
            if (cancel && cancel->isCancelled())
            {
                res = SZ_ERROR_FAIL;
                break;
            }
        }
    }
    ISzAlloc_Free(&g_alloc, outBuffer);
    ISzAlloc_Free(&g_alloc, name);
    if (res == SZ_OK && !output->verify())
        res = SZ_ERROR_FAIL;
    // Whatever happened: a begin that failed half-way, and an archive whose header cannot be read, are undone
    // as well (the folders made for this run before the archive was opened go with the rest).
    output->finish(res == SZ_OK);
    return res == SZ_OK;
}

bool extract7zFromMemory(const void* data, uint32_t size, const std::wstring& baseFolder,
                         ISetupListener* listener, ICancelSource* cancel, const std::vector<std::wstring>& madeFolders,
                         const std::vector<std::wstring>& oldFolders)
{
    MemArchiveStream stream;
    memStreamInit(&stream, data, size);
    CDiskOutputer outputer(baseFolder, listener, cancel);
    outputer.adoptMadeFolders(madeFolders);
    outputer.replaceFolders(oldFolders);
    return extractArchive(&stream, &outputer, cancel);
}
