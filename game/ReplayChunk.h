#pragma once
// The unit of a ".rep" file: a typed, growable byte buffer with a cursor, stored as a 12-byte
// header (type, raw size, stored size) and its data, zlib-compressed when the stored size is not
// 0. Chunks read from a file are outside data: ReadFrom refuses one that does not fit the bytes
// left or does not inflate to its raw size.
#include <cstdint>
#include <memory>

class StreamReader;
class StreamWriter;

enum ReplayChunkType : uint32_t {
    REPLAY_CHUNK_FRAMES = 0,  // ReplayFrame records
    REPLAY_CHUNK_TURN = 1,    // no data
    REPLAY_CHUNK_TAKE = 2,    // u32 object index
    REPLAY_CHUNK_END = 3,     // crash point: three floats
    REPLAY_CHUNK_SOUND = 4,   // u8 sound id
};

constexpr uint32_t REPLAY_CHUNK_HEADER_BYTES = 12;
constexpr uint32_t REPLAY_CHUNK_GROWTH = 96;
// Largest raw size a chunk read from a file may have.
constexpr uint32_t REPLAY_CHUNK_MAX_RAW_BYTES = 16u << 20;

class ReplayChunk {
public:
    // An empty chunk of a type with that capacity.
    ReplayChunk(uint32_t type, uint32_t capacity);
    // Free.
    ~ReplayChunk() { Free(); }
    ReplayChunk(const ReplayChunk&) = delete;
    ReplayChunk& operator=(const ReplayChunk&) = delete;

    // Releases the data; new data of that type and capacity, cursor at the start, stored size 0,
    // raw size = capacity.
    void Begin(uint32_t type, uint32_t capacity);
    // Releases the data; data, capacity, cursor, stored and raw size 0 (the type stays).
    void Free();
    // Copies bytes at the cursor and advances it, growing the capacity in steps of 96 (a chunk
    // without data begins with capacity 8 first).
    void Append(const void* bytes, uint32_t length);
    // Copies up to length bytes from the cursor and advances it; the count copied (0 at the end).
    uint32_t Read(void* buffer, uint32_t length);
    // True when the cursor is at or past the end of the data.
    bool AtEnd() const { return cursor >= capacity; }
    // The bytes before the cursor.
    uint32_t Used() const { return cursor; }
    // The bytes after the cursor.
    uint32_t Left() const { return cursor < capacity ? capacity - cursor : 0; }
    // Writes the header and the data (compressed when asked), then Free; false when a write fell
    // short.
    bool WriteTo(StreamWriter& writer, bool compress);
    // Free, then reads the next chunk, whose header and data must lie within the next bytesLeft
    // bytes; false (the chunk left empty) when it does not, or when its data does not inflate.
    bool ReadFrom(StreamReader& reader, uint32_t bytesLeft);
    // The data, or null.
    const uint8_t* Data() const { return data.get(); }

    uint32_t storedSize = 0;
    uint32_t rawSize = 0;
    uint32_t type = 0;
    std::unique_ptr<uint8_t[]> data;
    uint32_t capacity = 0;  // bytes allocated; while reading, the raw size
    uint32_t cursor = 0;    // offset of the write or read position
};
