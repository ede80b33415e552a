/*
 * Keeps one replay chunk's bytes in a growable buffer. Its cursor is the write position while a
 * chunk is built and the read position after ReadFrom. WriteTo takes the bytes before the cursor
 * as the raw size and may pass the chunk to GameSession::CompressBuffer. A nonzero storedSize then
 * selects the stored bytes, and the chunk is freed after writing. ReadFrom checks sizes before
 * allocating and inflates through GameSession. It sets capacity to the raw size so that Read and
 * Left walk the raw bytes.
 */
#include "game/ReplayChunk.h"

#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "game/GameSession.h"

#include <cstring>
#include <new>

// zlib never inflates one byte to more than 1032.
constexpr uint64_t ZLIB_MAX_EXPANSION = 1032;

ReplayChunk::ReplayChunk(uint32_t chunkType, uint32_t chunkCapacity) { Begin(chunkType, chunkCapacity); }

void ReplayChunk::Begin(uint32_t chunkType, uint32_t chunkCapacity)
{
    Free();
    type = chunkType;
    // The buffer is zero-filled, and a capacity of 0 leaves data null.
    data.reset(chunkCapacity ? new uint8_t[chunkCapacity]() : nullptr);
    capacity = chunkCapacity;
    cursor = 0;
    storedSize = 0;
    rawSize = chunkCapacity;
}

void ReplayChunk::Free()
{
    data.reset();
    capacity = 0;
    cursor = 0;
    storedSize = 0;
    rawSize = 0;
}

void ReplayChunk::Append(const void* bytes, uint32_t length)
{
    // A freed or zero-capacity chunk restarts at 8 bytes and keeps its type.
    if (!data)
        Begin(type, 8);
    uint32_t grown = capacity;
    // For example, capacity 8, cursor 8 and length 100 grow the buffer to 104, then to 200, where
    // the 192 free bytes fit.
    while (grown - cursor < length)
        grown += REPLAY_CHUNK_GROWTH;
    if (grown != capacity) {
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]());
        // Only the bytes before the cursor are carried into the bigger buffer.
        std::memcpy(bigger.get(), data.get(), cursor);
        data = std::move(bigger);
        capacity = grown;
    }
    std::memcpy(data.get() + cursor, bytes, length);
    cursor += length;
}

uint32_t ReplayChunk::Read(void* buffer, uint32_t length)
{
    if (AtEnd())
        return 0;
    uint32_t n = length < Left() ? length : Left();
    std::memcpy(buffer, data.get() + cursor, n);
    cursor += n;
    return n;
}

bool ReplayChunk::WriteTo(StreamWriter& writer, bool compress)
{
    rawSize = Used();
    bool ok = writer.WriteU32(type) == 0 && writer.WriteU32(rawSize) == 0;
    if (compress && rawSize)
        GameSession::CompressBuffer(*this);
    ok = ok && writer.WriteU32(storedSize) == 0;
    // An uncompressed chunk writes stored size 0 and then its raw bytes.
    const uint32_t n = storedSize ? storedSize : rawSize;
    if (ok && n)
        ok = writer.Write(data.get(), n) == int32_t(n);
    Free();
    return ok;
}

bool ReplayChunk::ReadFrom(StreamReader& reader, uint32_t bytesLeft)
{
    Free();
    uint32_t newType = 0, raw = 0, stored = 0;
    if (bytesLeft < REPLAY_CHUNK_HEADER_BYTES || reader.ReadU32(&newType) != 0 || reader.ReadU32(&raw) != 0 ||
        reader.ReadU32(&stored) != 0)
        return false;
    type = newType;
    const uint32_t n = stored ? stored : raw;
    // These checks come before any allocation. bytesLeft is at least 12 here, so the subtraction
    // cannot wrap. A compressed chunk may claim at most 1032 raw bytes per stored byte, so 10
    // stored bytes allow 10320.
    if (n > bytesLeft - REPLAY_CHUNK_HEADER_BYTES || raw > REPLAY_CHUNK_MAX_RAW_BYTES ||
        (stored && uint64_t(raw) > uint64_t(stored) * ZLIB_MAX_EXPANSION))
        return false;
    // With nothrow, a failed allocation returns false instead of throwing.
    std::unique_ptr<uint8_t[]> bytes(n ? new (std::nothrow) uint8_t[n] : nullptr);
    if (n && (!bytes || reader.Read(bytes.get(), n) != int32_t(n)))
        return false;
    // bytes is passed by reference, and on success its contents become the chunk's data, with
    // capacity set to raw.
    if (stored && !GameSession::DecompressBuffer(bytes, stored, raw))
        return false;
    data = std::move(bytes);
    rawSize = raw;
    storedSize = stored;
    capacity = raw;
    cursor = 0;
    return true;
}
