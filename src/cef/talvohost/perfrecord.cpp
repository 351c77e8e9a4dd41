/*
 * Copies and hands out a record that is one fixed block of raw bytes, so assignment is a plain
 * memory copy of the whole block.
 */
#include "perfrecord.h"

#include <cstring>

namespace Perf
{
static_assert(sizeof(CPerfRecord) == 544, "the exported record keeps its size");

CPerfRecord* CPerfRecord::s_pImpl = nullptr;

CPerfRecord::CPerfRecord()
{
    memset(m_data, 0, 22);
}

CPerfRecord& CPerfRecord::operator=(const CPerfRecord& other)
{
    memcpy(m_data, other.m_data, sizeof m_data);
    return *this;
}

CPerfRecord* CPerfRecord::GetInstance()
{
    if (!s_pImpl)
        s_pImpl = new CPerfRecord;
    return s_pImpl;
}
} // namespace Perf
