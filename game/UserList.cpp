#include "game/UserList.h"

#include "foundation/PtrArray.h"
#include "foundation/StreamReader.h"
#include "foundation/StreamWriter.h"
#include "foundation/FileComplaint.h"
#include "game/AppContext.h"
#include "game/GameSession.h"
#include "game/RecordFile.h"
#include "game/SealedPassword.h"
#include "platform/DataProtection.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Bytes of a profile record before its texts.
constexpr uint64_t FIXED_RECORD_SIZE = 54;

// Reads one profile record; false when it is cut short or does not fit what is left.
bool ReadProfile(StreamReader& reader, UserProfile& profile)
{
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
    uint64_t textUnits = uint64_t(nameLength) + packLength + loginLength + passwordLength;
    CountedText name, pack, login, field;
    if (!CountFits(reader, textUnits * 2 + 4, 1) || !ReadCountedText(reader, nameLength, name)
        || !ReadCountedText(reader, packLength, pack) || !ReadCountedText(reader, loginLength, login)
        || !ReadCountedText(reader, passwordLength, field))
        return false;
    profile.name = name;
    profile.imagePack = pack;
    profile.login = login;
    CountedText password;
    const PasswordField kind = OpenPassword(field, password);
    if (kind == PasswordField::Unopened)
        profile.sealedPassword = field;  // kept as it is, so that the right key still opens it later
    else if (kind == PasswordField::Opened)
        profile.lastSealed = field;
    profile.password = password;
    return profile.ReadProgress(reader);
}

// The password field to store: sealed anew when the password is known (or the clear password,
// when not sealed), else the field that could not be opened, else none. A password that cannot
// be sealed is never stored in the clear: why goes to problem, and the field sealed last stays.
CountedText PasswordFieldToStore(const UserProfile& profile, bool seal, std::string* problem)
{
    CountedText field;
    if (profile.password.IsSet() && !seal)
        return profile.password;
    if (profile.password.IsSet() && SealPassword(profile.password, field, problem)) {
        profile.lastSealed = field;
        return field;
    }
    if (profile.password.IsSet() && profile.lastSealed.IsSet())
        return profile.lastSealed;
    // A password sealed since has taken the place of a field the key could not open.
    return profile.lastSealed.IsSet() ? CountedText() : profile.sealedPassword;
}

bool WriteProfile(StreamWriter& writer, const UserProfile& profile, bool seal = true, std::string* problem = nullptr)
{
    CountedText field = PasswordFieldToStore(profile, seal, problem);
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
    const bool saved = Save();
    Clear();
    return saved;
}

void UserList::BeginLoad()
{
    loadedNames.Clear();
}

void UserList::EndLoad()
{
    loadedNames.Clear();
}

RecordRead UserList::ReadRecord(StreamReader& reader)
{
    std::unique_ptr<UserProfile> profile(new UserProfile());
    if (!ReadProfile(reader, *profile))
        return RecordRead::Bad;
    const bool named = profile->name.IsSet();
    // A name longer than a player's could never play: it is cut to that length, and the file
    // counts as damaged, so the next save keeps the old one beside it.
    const std::u16string_view stored(named ? profile->name.Text() : u"");
    const bool cut = stored.size() > SESSION_NAME_MAX;
    if (cut) {
        profile->name.Set(std::u16string(stored.substr(0, SESSION_NAME_MAX)).c_str());
        fprintf(stderr, "%s: a rider's name of %zu characters is cut to %u\n", WideString(FileName()).ToUtf8().c_str(),
                stored.size(), unsigned(SESSION_NAME_MAX));
    }
    if (named && IsLoaded(profile->name.Text()))
        return RecordRead::Dropped;  // a second profile of one name
    Add(profile.release());
    if (named)
        loadedNames.Add(NameAt(count - 1), count - 1);
    return cut ? RecordRead::Mended : RecordRead::Kept;
}

bool UserList::WriteRecord(StreamWriter& writer, uint32_t at) const
{
    std::string problem;
    const bool written = WriteProfile(writer, *profiles[at], true, &problem);
    if (problem.empty()) {
        if (profiles[at]->password.IsSet())
            toldKeyProblem.clear();
    } else if (problem != toldKeyProblem) {
        // Told once, until a password is sealed again.
        toldKeyProblem = problem;
        const std::string key = SecretKeyPath();
        TellFileProblem("key", std::string_view(key), "cannot be used, the password is not stored", problem);
        if (GameSession* session = AppContext::Instance()->session)
            session->saveNotices.NoteUnkeptPassword(WideString::FromUtf8(key).View(), WideString::FromUtf8(problem).View());
    }
    return written;
}

bool UserList::WriteContent(StreamWriter& writer) const
{
    for (uint32_t i = 0; i < count; i++) {
        if (!WriteProfile(writer, *profiles[i], false))
            return false;
    }
    return true;
}

bool UserList::SetCurrent(UserProfile* profile)
{
    if (profile != current)
        CountProfileChange();
    current = profile;
    return profile != nullptr;
}

void UserList::MoveCurrentFirst()
{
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
        PtrArrayAppend(profiles, count, profile);
        CountProfileChange();
    }
    return profile;
}

void UserList::Remove(UserProfile* profile)
{
    if (!profile || uint32_t(profile->index) >= count || profiles[profile->index] != profile)
        return;
    if (current == profile)
        current = nullptr;
    PtrArrayRemove(profiles, count, profile, true, UserProfile::Destroy);
    CountProfileChange();
}

UserProfile* UserList::NewUser(const char16_t* name)
{
    UserProfile* profile = new UserProfile();
    profile->index = -1;
    profile->name.Set(name);
    profile->SetImagePack(u"default");
    return profile;
}

const char16_t* UserList::OnlineLogin() const { return current ? current->login.Text() : nullptr; }

const char16_t* UserList::OnlinePassword() const { return current ? current->password.Text() : nullptr; }

void UserList::SetOnlineLogin(const char16_t* login)
{
    if (current)
        current->login.Set(login);
}

void UserList::SetOnlinePassword(const char16_t* password)
{
    // A stored field that could not be opened stays until the new password is sealed.
    if (current)
        current->password.Set(password);
}
