// A performance scope: records its begin and end through zubase's performance records while they are on.
//
//   TALVO_PERF_SCOPE("ZuAxHostTask::mergeCefPaintBuffer");
//
// Each scope site registers its name (and an empty tag) once per process.
#pragma once

#include <cstdint>

class PerfScope
{
public:
    PerfScope(uint16_t nameId, uint16_t tagId);
    ~PerfScope();
    PerfScope(const PerfScope&) = delete;
    PerfScope& operator=(const PerfScope&) = delete;

private:
    uint16_t m_level = 1;
    uint16_t m_nameId = 0;
    uint16_t m_tagId = 0;
};

uint16_t perfScopeRegister(const char* text);

#define TALVO_PERF_SCOPE(name)                                                                               \
    static const uint16_t s_perfNameId = perfScopeRegister(name);                                            \
    static const uint16_t s_perfTagId = perfScopeRegister("");                                               \
    PerfScope perfScope(s_perfNameId, s_perfTagId)
