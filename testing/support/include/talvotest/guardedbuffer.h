// A copy of a parser's input placed so that its last byte is the last byte before an inaccessible page: a
// read one byte past the input faults at once (an access violation) instead of reading stale memory.
#pragma once

#include <cstddef>
#include <string>

namespace talvotest
{

class GuardedBuffer
{
public:
    GuardedBuffer(const void* data, size_t size);
    explicit GuardedBuffer(const std::string& bytes) : GuardedBuffer(bytes.data(), bytes.size()) {}
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // The input (writable), ending right before the guard page; never null, even for empty input.
    char* data() const { return m_data; }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(m_data); }
    size_t size() const { return m_size; }
    // The first inaccessible byte: data() + size().
    const char* guard() const { return m_data + m_size; }

private:
    char* m_base = nullptr;
    char* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace talvotest
