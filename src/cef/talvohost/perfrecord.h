// A performance record the host exports for the client's tools; nothing in the host uses it.
#pragma once

namespace Perf
{
class __declspec(dllexport) CPerfRecord
{
public:
    CPerfRecord();
    CPerfRecord& operator=(const CPerfRecord& other);
    // A process-wide record, created on first use.
    static CPerfRecord* GetInstance();

private:
    static CPerfRecord* s_pImpl;
    unsigned char m_data[544];
};
} // namespace Perf
