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
} // namespace

bool extractArchive(MemArchiveStream* stream, IArchiveOutput* output, ICancelSource* cancel)
{
    std::vector<Byte> lookBuffer(kLookBufferSize);
    CLookToRead2 look;
    LookToRead2_CreateVTable(&look, False);
    look.buf = lookBuffer.data();
    look.bufSize = lookBuffer.size();
    look.realStream = &stream->vt;
    LookToRead2_INIT(&look);
    CrcGenerateTable();

    CSzArEx db;
    SzArEx_Init(&db);
    SRes res = SzArEx_Open(&db, &look.vt, &g_alloc, &g_alloc);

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
    SzArEx_Free(&db, &g_alloc);
    ISzAlloc_Free(&g_alloc, name);
    return res == SZ_OK;
}

bool extract7zFromMemory(const void* data, uint32_t size, const std::wstring& baseFolder,
                         ISetupListener* listener, ICancelSource* cancel)
{
    MemArchiveStream stream;
    memStreamInit(&stream, data, size);
    CDiskOutputer outputer(baseFolder, listener, cancel);
    return extractArchive(&stream, &outputer, cancel);
}
