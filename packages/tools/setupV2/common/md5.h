// MD5 message digest (RFC 1321): the path keys of per-install folders and the statistics signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Incremental digest: init() (also done by the constructor), any number of update() calls, then final()
// once; hex() gives the digest of the last final() as 32 lower-case hexadecimal digits.
class CMD5
{
public:
    CMD5();
    void init();
    void update(const void* data, size_t length);
    void final();
    const uint8_t* digest() const { return m_digest; }
    std::string hex() const;

private:
    void transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount;
    uint8_t m_buffer[64];
    uint8_t m_digest[16];
};

// The MD5 of `length` bytes as 32 lower-case hexadecimal digits; empty when there are no bytes.
std::string md5Hex(const void* data, size_t length);
inline std::string md5Hex(const std::string& bytes)
{
    return md5Hex(bytes.data(), bytes.size());
}
