#ifndef ZURESOURCELIB_H
#define ZURESOURCELIB_H

// ZuResourceLib: the one door through which the framework reads pictures and texts. A URL's scheme picks
// a resource mapping, which delivers the bytes:
//
//   "dll"  ZuResourceMappingDLL   files compiled into the program as embedded file tables, published under
//                                 "dll:///" + the file's name (registerTable)
//   "file" ZuResourceMappingFile  files on disk, read on every call (unless bytes were added under the URL)
//
// Keys are composed URL texts (ZuUrl::toString), compared unit by unit: schemes and names are
// case-sensitive. Stored bytes are copied once, at registration, and shared by every copy handed out.
// The framework's theme table ("theme/gui/...", reached as "zugui:...") is registered on the first
// zuLoadResourceBytes or ZuImage::load of the process.
//
// Owning thread: the GUI thread. The library is created on first use (interlocked), destroyed at exit with
// every mapping and all stored bytes, and never rebuilt: instance() then returns null.

#include "zubytearray.h"
#include "zurtti.h"
#include "zumap.h"
#include "zustring.h"
#include "zuurl.h"

class ZuResourceMapping : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuResourceMapping)

public:
    ZuResourceMapping();
    ~ZuResourceMapping() override;

    virtual bool exists(const ZuUrl& url);
    /// The stored bytes, or a null byte array.
    virtual ZuByteArray read(const ZuUrl& url);
    /// Stores bytes under the URL's composed text, replacing earlier bytes; always true.
    virtual bool add(const ZuUrl& url, const ZuByteArray& bytes);
    /// The stored entry, made private first (copy-on-write); only for a URL that is stored.
    virtual ZuByteArray& lookup(const ZuUrl& url);
    /// Reserved; answers false.
    virtual bool reserved(const ZuUrl& url);

protected:
    ZuSharedMap<ZuString, ZuByteArray> m_entries;
};

class ZuResourceMappingDLL : public ZuResourceMapping
{
    ZU_DECLARE_CLASS(ZuResourceMappingDLL)

public:
    /// Publishes an embedded file table in the "dll" mapping: file i, of sizes[i] bytes, starts in blob at
    /// the sum of the sizes before it and is stored under "dll:///" + names[i]; empty files are skipped.
    /// Registering a name again replaces its bytes. Always true.
    static bool registerTable(int count, const char* const* names, const unsigned char* blob,
                              const int* sizes);
};

class ZuResourceMappingFile : public ZuResourceMapping
{
    ZU_DECLARE_CLASS(ZuResourceMappingFile)

public:
    /// Whether a file exists at the URL's path (stored bytes are not consulted).
    bool exists(const ZuUrl& url) override;
    /// Stored bytes when the URL is a key; otherwise the whole file at the URL's path, read now.
    ZuByteArray read(const ZuUrl& url) override;
};

class ZuResourceLib : public ZuRttiObject
{
    ZU_DECLARE_CLASS(ZuResourceLib)

public:
    ZuResourceLib();
    ~ZuResourceLib() override;

    static ZuResourceLib* instance();

    /// Creates and keeps a mapping of the given class for scheme; false when the scheme has one already,
    /// or the class is null or no ZuResourceMapping.
    bool registerMapping(const ZuString& scheme, const ZuRttiClass* mappingClass);
    ZuResourceMapping* mappingFor(const ZuString& scheme) const;
    /// The bytes the URL names; a null byte array when its scheme has no mapping or nothing is there.
    ZuByteArray read(const ZuUrl& url) const;

private:
    ZuSharedMap<ZuString, ZuResourceMapping*> m_mappings;
};

/// The bytes a URL names (the theme table is registered first when this is the process's first load).
ZuByteArray zuLoadResourceBytes(const ZuUrl& url);
/// Registers the framework's theme table once per process; ZuImage::load and zuLoadResourceBytes call it.
void zuEnsureThemeTable();

#endif // ZURESOURCELIB_H
