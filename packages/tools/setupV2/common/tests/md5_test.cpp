// MD5 against the RFC 1321 test suite, fed whole and in uneven pieces.
#include "md5.h"

#include <gtest/gtest.h>

TEST(Md5, Rfc1321Vectors)
{
    const struct
    {
        const char* input;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors)
    {
        SCOPED_TRACE(v.input);
        std::string input = v.input;
        CMD5 whole;
        whole.update(input.data(), input.size());
        whole.final();
        EXPECT_EQ(whole.hex(), v.digest);
        // The same bytes in pieces of 1, 3, 7, ... bytes cross the 64-byte block edges differently.
        for (size_t piece : {1u, 3u, 7u, 63u, 65u})
        {
            CMD5 pieces;
            for (size_t at = 0; at < input.size(); at += piece)
                pieces.update(input.data() + at, std::min(piece, input.size() - at));
            pieces.final();
            EXPECT_EQ(pieces.hex(), v.digest) << "pieces of " << piece;
        }
        // md5Hex gives nothing for no bytes.
        EXPECT_EQ(md5Hex(input), input.empty() ? "" : v.digest);
    }
}

TEST(Md5, PaddingEdgesAndReuse)
{
    // 55, 56 and 64 bytes: the length field fits, just misses, and needs a block of its own.
    const struct
    {
        size_t length;
        const char* digest;
    } edges[] = {{55, "ef1772b6dff9a122358552954ad0df65"},
                 {56, "3b0c8ac703f828b04c6c197006d17218"},
                 {64, "014842d480b571495a4a0363793f7367"}};
    for (const auto& e : edges)
        EXPECT_EQ(md5Hex(std::string(e.length, 'a')), e.digest) << e.length;

    CMD5 md5;
    md5.update("x", 1);
    md5.final();
    md5.init(); // starts over
    md5.update("abc", 3);
    md5.final();
    EXPECT_EQ(md5.hex(), "900150983cd24fb0d6963f7d28e17f72");
}
