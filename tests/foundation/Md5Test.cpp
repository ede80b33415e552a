/*
 * Checks the MD5 functions against fixed digests and against Python's hashlib, always feeding the
 * data through Md5Update in random pieces so that piece boundaries fall at arbitrary offsets
 * within the 64-byte blocks.
 */
#include "foundation/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Lower-case hex of the 16 digest bytes, high nibble first: a byte 0xa5 gives "a5".
std::string Hex(const uint8_t d[16])
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; i++) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

std::string Digest(const std::vector<uint8_t>& data, std::mt19937& rng)
{
    Md5Context ctx;
    Md5Init(&ctx);
    size_t at = 0;
    while (at < data.size()) {
        // Pieces of 0 to 130 bytes, so empty updates and pieces spanning more than one 64-byte
        // block both occur; the last piece is cut to what remains.
        size_t piece = std::uniform_int_distribution<size_t>(0, 130)(rng);
        if (piece > data.size() - at)
            piece = data.size() - at;
        Md5Update(&ctx, data.data() + at, piece);
        at += piece;
    }
    uint8_t out[16];
    Md5Final(&ctx, out);
    return Hex(out);
}

TEST(Md5, Rfc1321Vectors)
{
    struct Case {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One seeded generator runs through all cases, so the piece splits are the same on every run.
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        std::string s = c.input;
        EXPECT_EQ(Digest(std::vector<uint8_t>(s.begin(), s.end()), rng), c.digest) << c.input;
    }
}

// Random data of lengths around the padding boundaries, in random pieces, against hashlib.
TEST(Md5, MatchesHashlibInRandomPieces)
{
    // Lengths at and around 56, 64, 120 and 128 bytes cover the padding edges; the larger ones
    // span many blocks.
    const size_t lengths[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, 70001};
    std::mt19937 rng(2024);
    std::string script = "import hashlib,sys\n";
    std::vector<std::string> ours;
    std::string hexData;
    for (size_t n : lengths) {
        std::vector<uint8_t> data(n);
        for (auto& b : data)
            b = uint8_t(rng());
        ours.push_back(Digest(data, rng));
        std::string hex;
        char buf[3];
        for (uint8_t b : data) {
            snprintf(buf, sizeof buf, "%02x", b);
            hex += buf;
        }
        hexData += hex + "\n";
    }
    // The random data goes to a temporary file as one hex line per length, and python3 prints one
    // digest per line in the same order.
    char path[] = "/tmp/md5dataXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    fputs(hexData.c_str(), f);
    fclose(f);
    std::string cmd = std::string("/usr/bin/python3 -c \"import hashlib\nfor l in open('") + path +
                      "'): print(hashlib.md5(bytes.fromhex(l.strip())).hexdigest())\"";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64];
    size_t i = 0;
    while (fgets(line, sizeof line, p)) {
        ASSERT_LT(i, ours.size());
        // Only the first 32 characters are compared, which leaves out the newline.
        EXPECT_EQ(std::string(line, 32), ours[i]) << "length " << lengths[i];
        i++;
    }
    pclose(p);
    remove(path);
    // Also fails if Python printed fewer digests than there are lengths.
    EXPECT_EQ(i, ours.size());
}

} // namespace
