/*
 * Writes a begin record (1) on construction and an end record (2) on destruction, each only if the
 * log level allows it then.
 */
#include "perfscope.h"

#include "zubase.h"

uint16_t perfScopeRegister(const char* text)
{
    return Perf::AddToStrTable(text);
}

PerfScope::PerfScope(uint16_t nameId, uint16_t tagId)
{
    if (Perf::GetPerfLogLevel() >= 1)
    {
        m_nameId = nameId;
        m_tagId = tagId;
        Perf::Record(1, m_level, m_nameId, m_tagId);
    }
}

PerfScope::~PerfScope()
{
    if (Perf::GetPerfLogLevel() >= m_level)
        Perf::Record(2, m_level, m_nameId, m_tagId);
}
