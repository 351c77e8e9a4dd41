#include "zupropertytable.h"

ZuRealPropertyAccessor::~ZuRealPropertyAccessor()
{
    delete m_setter;
    delete m_getter;
}

ZuIntPropertyAccessor::~ZuIntPropertyAccessor()
{
    delete m_setter;
    delete m_getter;
}

ZuPropertyTable::~ZuPropertyTable()
{
    for (auto it = m_accessors.constBegin(); it != m_accessors.constEnd(); ++it)
        delete it->second;
    m_accessors.clear();
}

bool ZuPropertyTable::registerProperty(const ZuString& name, ZuPropertyAccessor* accessor)
{
    ZuPropertyAccessor*& slot = m_accessors[name];
    if (slot != accessor)
        delete slot;
    slot = accessor;
    return true;
}

ZuVariant ZuPropertyTable::getValue(ZuRttiObject* object, const ZuString& name) const
{
    const ZuPropertyAccessor* accessor = m_accessors.value(name, nullptr);
    return accessor ? accessor->get(object) : ZuVariant();
}

void ZuPropertyTable::setValue(ZuRttiObject* object, const ZuString& name, const ZuVariant& value) const
{
    if (const ZuPropertyAccessor* accessor = m_accessors.value(name, nullptr))
        accessor->set(object, value);
}

void ZuPropertyTable::setProperty(const ZuPropertyTable* table, ZuSharedMap<ZuString, ZuVariant>& own,
                                  ZuRttiObject* object, const ZuString& name, const ZuVariant& value)
{
    if (table && table->contains(name))
        table->setValue(object, name, value);
    else
        own[name] = value;
}

ZuVariant ZuPropertyTable::property(const ZuPropertyTable* table, const ZuSharedMap<ZuString, ZuVariant>& own,
                                    ZuRttiObject* object, const ZuString& name)
{
    if (table && table->contains(name))
        return table->getValue(object, name);
    return own.value(name);
}

bool ZuPropertyTable::hasProperty(const ZuPropertyTable* table, const ZuSharedMap<ZuString, ZuVariant>& own,
                                  const ZuString& name)
{
    return (table && table->contains(name)) || own.contains(name);
}
