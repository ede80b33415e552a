#pragma once
// Typed little-endian reading over a stream that the reader owns or borrows.
#include "foundation/StreamHolder.h"

class StreamReader final : public StreamHolder {
public:
    // Reads stream (may be null); releases it when destroyed unless borrowed.
    StreamReader(Stream* stream, bool borrowed) : StreamHolder(stream, borrowed) {}

    // Up to n bytes into buffer: the count the stream returns, or IO_ERR_FAILED without a stream.
    int32_t Read(void* buffer, uint32_t n);
    // One byte.
    int32_t ReadByte(uint8_t* out);
    // Fixed-width values: 0, IO_ERR_SHORT_READ (the value is left unchanged) or IO_ERR_NO_STREAM.
    int32_t ReadI8(int8_t* out);
    int32_t ReadU8(uint8_t* out);
    int32_t ReadI16(int16_t* out);
    int32_t ReadU16(uint16_t* out);
    int32_t ReadI32(int32_t* out);
    int32_t ReadU32(uint32_t* out);
    // A zero-terminated UTF-16 string into capacity units, terminator included. A longer string
    // is cut to capacity - 1 units and the rest of it skipped up to its terminator.
    int32_t ReadString(char16_t* buffer, uint32_t capacity);
    // The stream's size, or -1 without a stream.
    int64_t GetSize();

private:
    int32_t ReadValue(void* bytes, uint32_t width);
};

// Destroys a reader made with new; null is allowed.
void DeleteStreamReader(StreamReader* reader);
