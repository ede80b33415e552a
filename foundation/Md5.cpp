/*
 * Computes MD5 digests incrementally: Md5Init sets the chaining values and zeroes the byte count,
 * Md5Update copies input into the 64-byte buffer and runs Md5Transform whenever the count reaches
 * a multiple of 64, and Md5Final pads the message and appends its bit length before writing the
 * four state words out. The count is in bytes, split over two 32-bit words with a carry, and its
 * low six bits give how full the buffer is.
 */
#include "foundation/Md5.h"

#include <cstring>

namespace {

constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int S[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// Every shift in S lies from 4 to 23, so neither shift here reaches 32.
uint32_t Rotl(uint32_t v, int s) { return (v << s) | (v >> (32 - s)); }

} // namespace

void Md5Init(Md5Context* context)
{
    context->countLow = 0;
    context->countHigh = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    std::memset(context->buffer, 0, sizeof context->buffer);
}

void Md5Transform(Md5Context* context, const uint8_t block[64])
{
    uint32_t m[16];
    // The block's bytes are read as sixteen little-endian words.
    for (int i = 0; i < 16; i++)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3];
    // Each of the 64 steps picks a mixing function and a message word by quarter, then rotates the
    // registers so the new value lands in b.
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = b + Rotl(a + f + K[i] + m[g], S[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
}

void Md5Update(Md5Context* context, const void* bytes, size_t length)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        uint32_t used = context->countLow & 63;
        size_t take = 64 - used;
        if (take > length)
            take = length;
        std::memcpy(context->buffer + used, in, take);
        uint32_t before = context->countLow;
        context->countLow += uint32_t(take);
        // A sum smaller than before means the low word wrapped, so the carry goes into the high
        // word.
        if (context->countLow < before)
            context->countHigh++;
        in += take;
        length -= take;
        if ((context->countLow & 63) == 0)
            Md5Transform(context, context->buffer);
    }
}

void Md5Final(Md5Context* context, uint8_t digest[16])
{
    // The bit length is taken before padding, since the padding updates change the count.
    uint64_t bits = ((uint64_t(context->countHigh) << 32) | context->countLow) * 8;
    uint32_t n = context->countLow & 63;
    static const uint8_t padding[64] = {0x80};
    // Padding brings the fill to 56 so that the 8 length bytes end a block: a fill of 10 gets 46
    // bytes, and a fill of 60 gets 60 bytes, spilling into a second block.
    Md5Update(context, padding, n <= 55 ? 56 - n : 120 - n);
    uint8_t length[8];
    for (int i = 0; i < 8; i++)
        length[i] = uint8_t(bits >> (8 * i));
    Md5Update(context, length, 8);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            digest[i * 4 + j] = uint8_t(context->state[i] >> (8 * j));
}
