#pragma once
// MD5 message digest (RFC 1321).
#include <cstddef>
#include <cstdint>

struct Md5Context {
    uint32_t countLow;
    uint32_t countHigh;
    uint32_t state[4];
    uint8_t buffer[64];
};

// Resets the count and the chaining values.
void Md5Init(Md5Context* context);
// Absorbs length bytes.
void Md5Update(Md5Context* context, const void* bytes, size_t length);
// Pads and writes the 16-byte digest; the context is not reset.
void Md5Final(Md5Context* context, uint8_t digest[16]);
// One compression of a 64-byte block into the state.
void Md5Transform(Md5Context* context, const uint8_t block[64]);
