/*
 * Reads and writes the player profiles of UserList as RecordFile records, one after another, and
 * keeps the list of owned profile pointers and the current profile. Loading opens each stored
 * password. Fields that stay unopened are kept as they are and reported as events. A name index,
 * filled only between BeginLoad and EndLoad, drops a second profile with the same name. Saving
 * seals pending passwords first (BeforeSave), so the file holds sealed fields. Each change to the
 * list or the current profile bumps the shared profile change count that Revision reports.
 */
#include "game/UserList.h"

#include "foundation/FileComplaint.h"
#include "foundation/PtrArray.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "game/GameSession.h"
#include "game/RecordFile.h"
#include "game/SealedPassword.h"

#include <memory>
#include <string>
#include <utility>

namespace {

// Bytes of a profile record before its texts.
constexpr uint64_t FIXED_RECORD_SIZE = 54;

// Reads one profile record; false when it is cut short or does not fit what is left.
bool ReadProfile(StreamReader& reader, UserProfile& profile)
{
    // The fixed part is 54 bytes: index and volume (4 each), six flag bytes, four 4-byte text
    // lengths and six 4-byte keys.
    if (!CountFits(reader, 1, FIXED_RECORD_SIZE))
        return false;
    uint32_t index, nameLength, packLength, loginLength, passwordLength;
    float volume;
    uint8_t gameSound, menuSounds, showSky, showPictures, practiceMode, thirtyDraws;
    int32_t keys[6];
    bool ok = ReadField(reader, index) && ReadField(reader, volume) && ReadField(reader, gameSound)
        && ReadField(reader, menuSounds) && ReadField(reader, showSky) && ReadField(reader, showPictures)
        && ReadField(reader, practiceMode) && ReadField(reader, thirtyDraws) && ReadField(reader, nameLength)
        && ReadField(reader, packLength) && ReadField(reader, loginLength) && ReadField(reader, passwordLength);
    for (int i = 0; ok && i < 6; i++)
        ok = ReadField(reader, keys[i]);
    if (!ok)
        return false;
    profile.volume = UserProfile::ClampVolume(volume);
    profile.gameSound = gameSound;
    profile.menuSounds = menuSounds;
    profile.showSky = showSky;
    profile.showPictures = showPictures;
    profile.practiceMode = practiceMode;
    profile.thirtyDraws = thirtyDraws;
    for (int i = 0; i < 6; i++)
        profile.keys[i] = keys[i];
    // Adding the lengths as 64-bit values keeps four lengths near UINT32_MAX from wrapping around.
    uint64_t textUnits = uint64_t(nameLength) + packLength + loginLength + passwordLength;
    CountedText name, pack, login, field;
    // Each text unit is 2 bytes, and the 4 covers the progress entry count that ReadProgress reads
    // next, so lengths that do not fit what is left fail before any text is read.
    if (!CountFits(reader, textUnits * 2 + 4, 1) || !ReadCountedText(reader, nameLength, name)
        || !ReadCountedText(reader, packLength, pack) || !ReadCountedText(reader, loginLength, login)
        || !ReadCountedText(reader, passwordLength, field))
        return false;
    profile.name = name;
    profile.imagePack = pack;
    profile.login = login;
    CountedText password;
    // Clear: the text is the password and no sealed field is set yet, so the next save seals it.
    // Opened: field and password are both kept. Unopened: only the field and the reason are kept.
    // Absent: neither is set.
    const PasswordField kind = OpenPassword(field, password, &profile.unopenedReason);
    // A field not opened is kept as it is, so that the right key still opens it later; one in the
    // clear is sealed at the next save.
    if (kind == PasswordField::Opened || kind == PasswordField::Unopened)
        profile.sealedPassword = field;
    if (kind != PasswordField::Unopened)
        profile.unopenedReason = {};
    profile.passwordUnsealed = kind == PasswordField::Clear;
    profile.password = password;
    return profile.ReadProgress(reader);
}

// Writes the record with its stored password field: the seal of the password, or while the
// password is not sealed the field sealed last or read, so that no password reaches the file in
// the clear. With clear (content for comparison only), a password not sealed is written in the
// clear instead, as what the file is to hold once it is.
bool WriteProfile(StreamWriter& writer, const UserProfile& profile, bool clear)
{
    // Only with clear and a pending seal does the clear password go out; otherwise the last sealed
    // or read field is written, which is empty for a password never sealed.
    const CountedText& field = clear && profile.passwordUnsealed ? profile.password.Get() : profile.sealedPassword.Get();
    const float volume = UserProfile::ClampVolume(profile.volume);
    bool ok = WriteField(writer, uint32_t(profile.index)) && WriteField(writer, volume)
        && WriteField(writer, profile.gameSound) && WriteField(writer, profile.menuSounds)
        && WriteField(writer, profile.showSky) && WriteField(writer, profile.showPictures)
        && WriteField(writer, profile.practiceMode) && WriteField(writer, profile.thirtyDraws)
        && WriteField(writer, profile.name.Length()) && WriteField(writer, profile.imagePack.Length())
        && WriteField(writer, profile.login.Length()) && WriteField(writer, field.Length());
    for (int i = 0; ok && i < 6; i++)
        ok = WriteField(writer, profile.keys[i]);
    return ok && WriteCountedText(writer, profile.name) && WriteCountedText(writer, profile.imagePack)
        && WriteCountedText(writer, profile.login) && WriteCountedText(writer, field) && profile.WriteProgress(writer);
}

}

UserList::~UserList() { Clear(); }

void UserList::Clear()
{
    // Only a list that held something counts as changed, so clearing an empty list leaves Revision
    // as it was.
    if (current || count)
        CountProfileChange();
    current = nullptr;
    PtrArrayClear(profiles, count, true, UserProfile::Destroy);
}

void UserList::Init()
{
    Clear();
    Load();
}

bool UserList::Shutdown()
{
    // Saves before Clear, because Save writes the profiles that Clear destroys.
    const bool saved = Save();
    Clear();
    return saved;
}

void UserList::BeginLoad()
{
    // The name index lives only during a load: it is emptied at both ends, so it neither carries
    // over nor keeps memory afterwards.
    loadedNames.Clear();
}

void UserList::EndLoad()
{
    loadedNames.Clear();
}

RecordRead UserList::ReadRecord(StreamReader& reader)
{
    // Owned until Add, so a bad or dropped record frees its profile on return.
    std::unique_ptr<UserProfile> profile(new UserProfile());
    if (!ReadProfile(reader, *profile))
        return RecordRead::Bad;
    const bool named = profile->name.IsSet();
    // A name longer than a player's could never play: it is cut to that length, and the file
    // counts as damaged, so the next save keeps the old one beside it.
    const std::u16string_view stored(named ? profile->name.Text() : u"");
    // The cut comes before the duplicate check, so two names that differ only past
    // SESSION_NAME_MAX count as the same name.
    const bool cut = stored.size() > SESSION_NAME_MAX;
    if (cut) {
        profile->name.Set(std::u16string(stored.substr(0, SESSION_NAME_MAX)).c_str());
        TellFileProblem("table", FileName(), ReadProblem(Reason::NameCut),
                        ReasonText(Reason::NameCut, std::to_string(stored.size()) + " " + std::to_string(SESSION_NAME_MAX)));
    }
    // The first profile with a name wins; profiles without a name are never indexed, so all of
    // them are kept.
    if (named && IsLoaded(profile->name.Text()))
        return RecordRead::Dropped;  // a second profile of one name
    // No password in memory together with a sealed field is the Unopened case of ReadProfile.
    if (!profile->password.IsSet() && profile->sealedPassword.IsSet())
        passwordEvents.push_back(
            {PasswordEvent::Kind::Unopened, std::u16string(named ? profile->name.Text() : u""), profile->unopenedReason});
    Add(profile.release());
    // count - 1 is the position Add just appended at; NameAt reads the name from that profile each
    // time the index compares.
    if (named)
        loadedNames.Add(NameAt(count - 1), count - 1);
    return cut ? RecordRead::Mended : RecordRead::Kept;
}

bool UserList::WriteRecord(StreamWriter& writer, uint32_t at) const { return WriteProfile(writer, *profiles[at], false); }

bool UserList::WriteContent(StreamWriter& writer) const
{
    for (uint32_t i = 0; i < count; i++) {
        // Passes clear as true, unlike WriteRecord, so pending passwords appear as their clear
        // text.
        if (!WriteProfile(writer, *profiles[i], true))
            return false;
    }
    return true;
}

void UserList::SealPasswords()
{
    for (uint32_t i = 0; i < count; i++) {
        if (profiles[i]->passwordUnsealed)
            Seal(*profiles[i]);
    }
}

void UserList::Seal(UserProfile& profile)
{
    // The event starts as Sealed with no reason; SealPassword fills the reason when it fails.
    PasswordEvent event{PasswordEvent::Kind::Sealed, std::u16string(profile.name.IsSet() ? profile.name.Text() : u""), {}};
    CountedText field;
    if (SealPassword(profile.password, field, &event.reason)) {
        profile.sealedPassword = field;
        profile.passwordUnsealed = false;
        // A freshly sealed field opens with the key at hand, so any earlier unopened reason no
        // longer holds.
        profile.unopenedReason = {};
    } else {
        // On failure the previous sealed field stays, so Save keeps writing it and the password
        // stays pending for the next SealPasswords.
        event.kind = PasswordEvent::Kind::Unsealed;
        profile.passwordUnsealed = true;
    }
    passwordEvents.push_back(std::move(event));
}

// Leaves an empty vector behind, so each event is handed out once.
std::vector<PasswordEvent> UserList::TakePasswordEvents() { return std::exchange(passwordEvents, {}); }

bool UserList::SetCurrent(UserProfile* profile)
{
    if (profile != current)
        CountProfileChange();
    current = profile;
    return profile != nullptr;
}

void UserList::MoveCurrentFirst()
{
    // Acts only when current sits at its own index and is not first yet; a profile outside the
    // list (index -1 becomes 4294967295 as uint32_t) is left alone.
    if (current && current->index > 0 && uint32_t(current->index) < count && profiles[current->index] == current) {
        PtrArraySwap(profiles, 0, uint32_t(current->index));
        CountProfileChange();
    }
}

UserProfile* UserList::FindByName(const char16_t* name) const
{
    for (uint32_t i = 0; i < count; i++) {
        if (profiles[i]->name.Equals(name))
            return profiles[i];
    }
    return nullptr;
}

UserProfile* UserList::At(uint32_t at) const { return PtrArrayGet(profiles, count, at); }

UserProfile* UserList::Add(UserProfile* profile)
{
    if (profile) {
        // A null profile neither changes the list nor counts a change.
        PtrArrayAppend(profiles, count, profile);
        CountProfileChange();
    }
    return profile;
}

void UserList::Remove(UserProfile* profile)
{
    // The pointer must be the one stored at its own index, so a profile from another list, or one
    // with index -1, is ignored.
    if (!profile || uint32_t(profile->index) >= count || profiles[profile->index] != profile)
        return;
    // Clears current before the profile is destroyed, so it never points at freed memory.
    if (current == profile)
        current = nullptr;
    PtrArrayRemove(profiles, count, profile, true, UserProfile::Destroy);
    CountProfileChange();
}

UserProfile* UserList::NewUser(const char16_t* name)
{
    UserProfile* profile = new UserProfile();
    // An index of -1 marks a profile that belongs to no list until Add appends it.
    profile->index = -1;
    profile->name.Set(name);
    profile->SetImagePack(u"default");
    return profile;
}

const char16_t* UserList::OnlineLogin() const { return current ? current->login.Text() : nullptr; }

// This is null while a stored field stays unopened, even though the profile has a password on
// file.
const char16_t* UserList::OnlinePassword() const { return current ? current->password.Text() : nullptr; }

void UserList::SetOnlineLogin(const char16_t* login)
{
    if (current)
        current->login.Set(login);
}

void UserList::SetOnlinePassword(const char16_t* password)
{
    if (!current)
        return;
    if (!password) {
        // Only a profile with a password in memory loses its field; with an unopened field the
        // password is unset, so that field survives.
        if (current->password.IsSet()) {
            current->password.Clear();
            current->sealedPassword.Clear();
            current->passwordUnsealed = false;
        }
        return;
    }
    // The same password again is sealed only while it is not: the key may serve now.
    const bool same = current->password.Equals(password);
    current->password.Set(password);
    // A different password is always sealed; the same one is sealed again only while pending.
    if (!same || current->passwordUnsealed)
        Seal(*current);
}

bool UserList::StoredPasswordUnopened(KeyProblem* reason)
{
    // Without a current profile, with a password already in memory, or with no stored field, there
    // is nothing unopened to report.
    if (!current || current->password.IsSet() || !current->sealedPassword.IsSet())
        return false;
    CountedText password;
    // Opening is retried with the key at hand; OpenPassword also refreshes the stored reason when
    // it fails again.
    if (OpenPassword(current->sealedPassword, password, &current->unopenedReason) == PasswordField::Opened) {
        current->password = password;
        current->unopenedReason = {};
        return false;
    }
    if (reason)
        *reason = current->unopenedReason;
    return true;
}
