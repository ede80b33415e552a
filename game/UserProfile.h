#pragma once
// One player: name, options, volume, control keys, image pack, online login and password, and
// per level pack a PackProgress. The progress rules ask the session's level list through
// PackLevels.
#include "game/CountedText.h"
#include "game/PackLevels.h"
#include "game/PackProgress.h"
#include "game/ProfileField.h"
#include "platform/DataProtection.h"
#include "platform/KeyCodes.h"

#include <cstdint>
#include <string>

class StreamReader;
class StreamWriter;

constexpr int32_t DEFAULT_CONTROL_KEYS[6] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ENTER, KEY_BUTTON_1};

class UserProfile {
public:
    // The defaults of a new player, index 0, no texts, no progress.
    UserProfile();
    // Destroys every progress entry.
    ~UserProfile();
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;

    // Destroys a profile with its texts and progress (the element destroyer of the user list).
    static void Destroy(UserProfile* profile, bool freeMembers);

    // Replaces the image pack with a copy.
    void SetImagePack(const char16_t* pack) { imagePack.Set(pack); }
    // Stores the volume clamped to [0, 1]; NaN gives 1.
    void SetVolume(float value);
    // The volume rule of SetVolume.
    static float ClampVolume(float value);

    // The number of progress entries.
    uint32_t ProgressCount() const { return progressCount; }
    // Position of the first progress entry whose pack name equals pack exactly; -1.
    int32_t FindProgressIndex(const char16_t* pack) const;
    // That entry, or null.
    PackProgress* FindProgress(const char16_t* pack) const;
    // The entry at index, or null out of range.
    PackProgress* ProgressAt(uint32_t at) const;
    // The entry's position in the progress array; -1 when absent.
    int32_t IndexOfProgress(const PackProgress* entry) const;
    // The progress of the session's current pack, or null.
    PackProgress* CurrentPackProgress(const PackLevels& levels) const;
    // Swaps the current pack's entry into position 0 (nothing when it has none).
    void MoveProgressFirst(const PackLevels& levels);
    // Appends an entry unless it is in the array already.
    void AddProgress(PackProgress* entry);
    // Removes and destroys an entry (the last one moves into its place).
    void RemoveProgress(PackProgress* entry);
    // A new entry for pack with everything else 0; not added.
    static PackProgress* NewProgress(const char16_t* pack);

    // Records a finished level of pack (see the rule table in the tests).
    void CompleteLevel(const PackLevels& levels, const char16_t* pack, int32_t level);
    // CompleteLevel for the session's current pack.
    void CompleteLevelInCurrentPack(const PackLevels& levels, int32_t level);
    // Records a skipped level of pack; true when the level was added to the skipped levels.
    bool SkipLevel(const PackLevels& levels, const char16_t* pack, int32_t level);
    // SkipLevel for the session's current pack.
    bool SkipLevelInCurrentPack(const PackLevels& levels, int32_t level);

    // Reads the progress part of a "Users.dat" record (count, then the entries), appending each
    // entry read whole; false when it is cut short or a count does not fit what is left.
    bool ReadProgress(StreamReader& reader);
    // Writes the progress part of a record; false when a write fell short.
    bool WriteProgress(StreamWriter& writer) const;

    // The stored fields; every change of one is counted (ProfileField).
    int32_t index = 0;  // position in the user list; -1 before it is added (changed by the list alone)
    ProfileField<float> volume = 1.0f;
    ProfileText password;  // online password in the clear, in memory only
    // The password field "Users.dat" holds: the seal of password; while the password is not sealed
    // (passwordUnsealed) or not opened (no password), the field sealed last or read; or none.
    ProfileText sealedPassword;
    // The list's own state of the password (changed by UserList alone): true while password is
    // set but sealedPassword is not its seal; why the key at hand did not open sealedPassword
    // while there is no password.
    bool passwordUnsealed = false;
    KeyProblem unopenedReason;
    ProfileText login;
    ProfileText name;
    ProfileText imagePack;
    ProfileField<int32_t> keys[6];
    ProfileField<uint8_t> showSky = 1;
    ProfileField<uint8_t> menuSounds = 1;
    ProfileField<uint8_t> gameSound = 1;
    ProfileField<uint8_t> thirtyDraws = 0;  // 1: 30 draws per second, 0: 40
    ProfileField<uint8_t> showPictures = 1;
    ProfileField<uint8_t> practiceMode = 0;

private:
    PackProgress* FindOrAddProgress(const char16_t* pack);

    // Changed only by the operations above, each of which counts its change.
    PackProgress** progress = nullptr;
    uint32_t progressCount = 0;
};
