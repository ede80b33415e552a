#pragma once
// Fuzz input read as a script, one byte at a time; every byte past the end reads 0.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct ByteScript {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // A coordinate a little past the edges of a small tree.
    int32_t Coordinate() { return int32_t(Byte()) * 2 - 16; }
    // The next sizeof(T) bytes as a T.
    template <class T>
    T Raw()
    {
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        T v;
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
};
