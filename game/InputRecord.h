#pragma once
// The 12 bytes of player input the game screen writes and the session tick reads at every step,
// and the replay event record of the same layout. A non-zero byte means the input is active or
// the event happened; bytes 8 to 11 carry a level object's index.
#include <cstdint>
#include <cstring>

constexpr uint32_t INPUT_RECORD_BYTES = 12;

// Player inputs.
enum InputByte : uint32_t {
    INPUT_LEAN_LEFT = 0,
    INPUT_LEAN_RIGHT = 1,
    INPUT_BRAKE = 2,
    INPUT_THROTTLE = 3,
    INPUT_TURN = 4,
    INPUT_JUMP = 5,
};

// Replay events, in the same bytes.
enum ReplayEventByte : uint32_t {
    REPLAY_EVENT_SPRING = 0,  // SOUND_SPRING_1
    REPLAY_EVENT_BUTTON = 1,  // SOUND_BUTTON
    REPLAY_EVENT_TIRE = 2,    // SOUND_TIRE
    REPLAY_EVENT_TAKE = 3,    // an object was taken; its index at byte 8
    REPLAY_EVENT_TURN = 4,    // the bike was turned around
    REPLAY_EVENT_START = 5,   // SOUND_START
};
constexpr uint32_t REPLAY_EVENT_COUNT = 6;
constexpr uint32_t INPUT_OBJECT_INDEX_OFFSET = 8;

struct InputRecord {
    uint8_t bytes[INPUT_RECORD_BYTES] = {};

    uint8_t& operator[](uint32_t at) { return bytes[at]; }
    uint8_t operator[](uint32_t at) const { return bytes[at]; }
    // Every byte 0.
    void Clear() { std::memset(bytes, 0, sizeof bytes); }
    // The i32 at byte 8.
    int32_t ObjectIndex() const
    {
        int32_t value;
        std::memcpy(&value, bytes + INPUT_OBJECT_INDEX_OFFSET, 4);
        return value;
    }
    void SetObjectIndex(int32_t value) { std::memcpy(bytes + INPUT_OBJECT_INDEX_OFFSET, &value, 4); }
    // True when any of the six event bytes is set.
    bool HasEvent() const
    {
        for (uint32_t i = 0; i < REPLAY_EVENT_COUNT; i++)
            if (bytes[i])
                return true;
        return false;
    }
    // A zeroed record with one event byte set.
    static InputRecord Event(uint32_t byte)
    {
        InputRecord record;
        record.bytes[byte] = 1;
        return record;
    }
};

using ReplayEvents = InputRecord;
