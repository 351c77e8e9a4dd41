#include "zuresourcelib.h"

#include "zudevice.h"
#include "zusingleton.h"

ZU_IMPLEMENT_CLASS(ZuResourceMapping, ZuRttiObject, 'RMNG')
ZU_IMPLEMENT_CLASS(ZuResourceMappingDLL, ZuResourceMapping, 'RMLL')
ZU_IMPLEMENT_CLASS(ZuResourceMappingFile, ZuResourceMapping, 'RMFE')
ZU_IMPLEMENT_CLASS(ZuResourceLib, ZuRttiObject, 'RLIB')

// Generated from ui/theme/gui by the build (cmake/TalvoEmbed.cmake).
bool zuRegisterThemeTable();

namespace
{
bool g_themeRegistered = false;
} // namespace

// ---- ZuResourceMapping ----------------------------------------------------------------------------

ZuResourceMapping::ZuResourceMapping() = default;
ZuResourceMapping::~ZuResourceMapping() = default;

bool ZuResourceMapping::exists(const ZuUrl& url)
{
    return m_entries.contains(url.toString());
}

ZuByteArray ZuResourceMapping::read(const ZuUrl& url)
{
    return m_entries.value(url.toString());
}

bool ZuResourceMapping::add(const ZuUrl& url, const ZuByteArray& bytes)
{
    const ZuString key = url.toString();
    m_entries.remove(key);
    m_entries.insert(key, bytes);
    return true;
}

ZuByteArray& ZuResourceMapping::lookup(const ZuUrl& url)
{
    return m_entries[url.toString()];
}

bool ZuResourceMapping::reserved(const ZuUrl&)
{
    return false;
}

// ---- ZuResourceMappingDLL -------------------------------------------------------------------------

bool ZuResourceMappingDLL::registerTable(int count, const char* const* names, const unsigned char* blob,
                                         const int* sizes)
{
    ZuResourceLib* lib = ZuResourceLib::instance();
    if (!lib)
        return true;
    const ZuString scheme(L"dll");
    if (!lib->mappingFor(scheme))
        lib->registerMapping(scheme, ZuResourceMappingDLL::staticRttiClass());
    ZuResourceMapping* mapping = lib->mappingFor(scheme);
    if (!zuIsKindOf<ZuResourceMappingDLL>(mapping))
        return true;
    int64_t offset = 0;
    for (int i = 0; i < count; ++i)
    {
        const ZuByteArray bytes(reinterpret_cast<const char*>(blob) + offset, sizes[i]);
        if (!bytes.isEmpty())
            mapping->add(ZuUrl(ZuString(L"dll:///") + names[i]), bytes);
        offset += sizes[i];
    }
    return true;
}

// ---- ZuResourceMappingFile ------------------------------------------------------------------------

bool ZuResourceMappingFile::exists(const ZuUrl& url)
{
    return ZuFile::exists(url.path());
}

ZuByteArray ZuResourceMappingFile::read(const ZuUrl& url)
{
    auto it = m_entries.constFind(url.toString());
    if (it != m_entries.constEnd())
        return it->second;
    ZuFile file(url.path());
    if (!file.open(ZuDevice::ReadOnly))
        return ZuByteArray();
    ZuByteArray bytes = file.readAll();
    file.close();
    return bytes;
}

// ---- ZuResourceLib --------------------------------------------------------------------------------

ZuResourceLib::ZuResourceLib()
{
    registerMapping(ZuString(L"dll"), ZuResourceMappingDLL::staticRttiClass());
    registerMapping(ZuString(L"file"), ZuResourceMappingFile::staticRttiClass());
}

ZuResourceLib::~ZuResourceLib()
{
    for (auto it = m_mappings.constBegin(); it != m_mappings.constEnd(); ++it)
        delete it->second;
    m_mappings.clear();
}

ZuResourceLib* ZuResourceLib::instance()
{
    return ZuSingleton<ZuResourceLib>::instance();
}

bool ZuResourceLib::registerMapping(const ZuString& scheme, const ZuRttiClass* mappingClass)
{
    if (m_mappings.contains(scheme))
        return false;
    if (!mappingClass || !mappingClass->derivesFrom(ZuResourceMapping::staticRttiClass()))
        return false;
    ZuRttiObject* object = mappingClass->newObject();
    ZuResourceMapping* mapping = zuCast<ZuResourceMapping>(object);
    if (!mapping)
        delete object;
    m_mappings.insert(scheme, mapping);
    return true;
}

ZuResourceMapping* ZuResourceLib::mappingFor(const ZuString& scheme) const
{
    return m_mappings.value(scheme, nullptr);
}

ZuByteArray ZuResourceLib::read(const ZuUrl& url) const
{
    ZuResourceMapping* mapping = mappingFor(url.scheme());
    return mapping ? mapping->read(url) : ZuByteArray();
}

void zuEnsureThemeTable()
{
    if (g_themeRegistered)
        return;
    g_themeRegistered = true;
    zuRegisterThemeTable();
}

ZuByteArray zuLoadResourceBytes(const ZuUrl& url)
{
    zuEnsureThemeTable();
    ZuResourceLib* lib = ZuResourceLib::instance();
    return lib ? lib->read(url) : ZuByteArray();
}
