#pragma once
// What the progress rules ask of the game session: the name of its current level pack and the
// length of that pack's level list. The session supplies it; tests supply their own.
#include <cstdint>

class PackLevels {
public:
    virtual ~PackLevels() = default;

    // The number of levels in the current pack's list; 0 while there is no list.
    virtual uint32_t LevelCount() const = 0;
    // The current pack's name, NUL-terminated (may be empty, never null).
    virtual const char16_t* CurrentPackName() const = 0;

    // True when the list exists and index, taken as unsigned, is below its count.
    bool IsLevelIndexValid(int32_t index) const { return uint32_t(index) < LevelCount(); }
    // The index of the pack's last level: count - 1 in unsigned arithmetic.
    uint32_t LastLevelIndex() const { return LevelCount() - 1u; }
};
