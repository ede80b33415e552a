#pragma once
// Every player profile and the current one, kept in "Users.dat" in the program folder: read once
// at start-up, written back whole at shut-down. Profile records follow one another to the end of
// the file, with no header and no count. Saving replaces the file atomically; a file that did not
// load whole is first kept beside itself as a backup copy.
#include "game/RecordFile.h"
#include "game/TextIndex.h"
#include "game/UserProfile.h"

#include <cstdint>
#include <string>

// Load, Save, LoadFrom and SaveTo (RecordFile) read and write the profiles in list order; a
// profile whose name is in the list already is dropped.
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
    // Stores a copy of the password in the current profile; nothing without one.
    void SetOnlinePassword(const char16_t* password);

    // The records as Save writes them, but with each password in the clear instead of sealed
    // anew: equal lists give equal bytes. Never for a file.
    bool WriteContent(StreamWriter& writer) const override;
    // Changes with every change of a profile, its progress, the list's order or the current
    // profile (counted for every profile table alike: a change of another table is looked at
    // and found to be none).
    uint64_t Revision() const override { return ProfileChangeCount(); }

private:
    void BeginLoad() override;
    void EndLoad() override;
    RecordRead ReadRecord(StreamReader& reader) override;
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
    mutable std::string toldKeyProblem;  // why the last password could not be sealed, once told
};
