#pragma once
// Every player profile and the current one, kept in "Users.dat" in the program folder: read once
// at start-up, written back whole at shut-down. Profile records follow one another to the end of
// the file, with no header and no count. Saving replaces the file atomically; a file that did not
// load whole is first kept beside itself as a backup copy.
#include "game/RecordFile.h"
#include "game/TextIndex.h"
#include "game/UserProfile.h"
#include "platform/DataProtection.h"

#include <cstdint>
#include <string>
#include <vector>

// What the key did to a rider's password, for the list's caller to tell.
struct PasswordEvent {
    enum class Kind {
        Unopened,  // the stored password was not opened at load
        Sealed,    // a password was sealed
        Unsealed,  // a password could not be sealed: it is kept in memory alone
    };
    Kind kind;
    std::u16string rider;
    KeyProblem reason;  // why, when not opened or not sealed
};

// Load, Save, LoadFrom and SaveTo (RecordFile) read and write the profiles in list order; a
// profile whose name is in the list already is dropped. A password is sealed when it is stored
// (SetOnlinePassword) and, while it could not be, again before each save; one the key could not
// seal or open leaves the stored field as it was.
class UserList final : public RecordFile {
public:
    static constexpr const char16_t* FILE_NAME = u"Users.dat";

    // An empty list.
    UserList() : RecordFile(FILE_NAME) {}
    // Destroys every profile (nothing is saved).
    ~UserList();

    // Empties the list, then loads "Users.dat" of the program folder.
    void Init() override;
    // Saves, then destroys every profile: true when the file was written.
    bool Shutdown() override;

    // The current profile, or null.
    UserProfile* Current() const { return current; }
    // Makes profile (or none) current; true when one was given.
    bool SetCurrent(UserProfile* profile);
    // Swaps the current profile into position 0.
    void MoveCurrentFirst();
    // The first profile whose name equals name exactly; a profile without a name never matches.
    UserProfile* FindByName(const char16_t* name) const;
    // The profile at index, or null.
    UserProfile* At(uint32_t at) const;
    // Appends a profile and sets its index (null is ignored); returns it.
    UserProfile* Add(UserProfile* profile);
    // Removes and destroys a profile of the list; the last one moves into its place. Removing the
    // current profile leaves none current.
    void Remove(UserProfile* profile);
    // A new profile (not added): the defaults, index -1, a copy of name, image pack "default".
    static UserProfile* NewUser(const char16_t* name);
    // The number of profiles.
    uint32_t Count() const { return count; }
    // Destroys every profile; none is current.
    void Clear() override;

    // The current profile's login, or null when it has none (or there is no current profile).
    const char16_t* OnlineLogin() const;
    // The current profile's password in the clear, or null for no password.
    const char16_t* OnlinePassword() const;
    // Stores a copy of the login in the current profile; nothing without one.
    void SetOnlineLogin(const char16_t* login);
    // Stores a copy of the password in the current profile and seals it; nothing without one.
    // Null forgets the password and its field (a field not opened stays).
    void SetOnlinePassword(const char16_t* password);
    // True while the current profile has a stored password that the key at hand does not open
    // (why in reason, when given); it is tried again first, and one that opens now is the
    // profile's password.
    bool StoredPasswordUnopened(KeyProblem* reason = nullptr);
    // Seals every password that is not sealed yet (one read in the clear, or one the key could
    // not seal before); Save does so first, SaveTo writes the fields as they are.
    void SealPasswords();
    // What the key did to the passwords since the last call, oldest first: each stored password
    // not opened at load, each password sealed and each that could not be.
    std::vector<PasswordEvent> TakePasswordEvents();

    // The records as Save writes them, but with each password not sealed yet in the clear in
    // place of its stored field: what the file is to hold, as bytes equal for equal lists. Never
    // for a file.
    bool WriteContent(StreamWriter& writer) const override;
    // Changes with every change of a profile, its progress, the list's order or the current
    // profile (counted for every profile table alike: a change of another table is looked at
    // and found to be none).
    uint64_t Revision() const override { return ProfileChangeCount(); }

private:
    void BeginLoad() override;
    void EndLoad() override;
    RecordRead ReadRecord(StreamReader& reader) override;
    // SealPasswords, before Save writes the records.
    void BeforeSave() override { SealPasswords(); }
    // Seals the profile's password into its field; its event is noted.
    void Seal(UserProfile& profile);
    uint32_t RecordCount() const override { return count; }
    bool WriteRecord(StreamWriter& writer, uint32_t at) const override;
    // The name of the profile at a position, as FindByName compares it: up to the first NUL.
    std::u16string_view NameAt(uint32_t at) const { return profiles[at]->name.Text(); }
    // While loading: true when a profile of the list has this name.
    bool IsLoaded(std::u16string_view name) const
    {
        return loadedNames.Find(name, [this](uint32_t at) { return NameAt(at); }) != TextIndex::NONE;
    }

    UserProfile* current = nullptr;
    uint32_t count = 0;
    UserProfile** profiles = nullptr;
    TextIndex loadedNames;  // while loading: the position of each name in the list
    std::vector<PasswordEvent> passwordEvents;  // not yet taken
};
