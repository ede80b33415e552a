#pragma once
// What a typed reader and writer share: the stream, whether it is borrowed, closing and seeking.
#include "foundation/Stream.h"

class StreamHolder {
public:
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;

    // Closes an owned stream (the object stays until destruction); forgets a borrowed one.
    void Close();
    // Moves the stream's position; IO_ERR_NO_STREAM without a stream.
    int32_t Seek(int32_t offset, int32_t origin);
    // The stream, or null.
    Stream* GetStream() const { return stream; }

    Stream* stream = nullptr;
    uint8_t borrowed = 0;

protected:
    StreamHolder(Stream* s, bool isBorrowed) : stream(s), borrowed(isBorrowed) {}
    // Closes, then releases an owned stream.
    ~StreamHolder();
};
