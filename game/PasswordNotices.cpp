#include "game/PasswordNotices.h"

#include "foundation/FileComplaint.h"
#include "foundation/WideString.h"
#include "game/SaveNotices.h"
#include "game/UserList.h"
#include "platform/DataProtection.h"

std::string PasswordNotices::KeyName()
{
    const std::string key = SecretKeyPath();
    return key.empty() ? "$XDG_DATA_HOME/brambleton/secret.key" : key;
}

void PasswordNotices::Follow(UserList& users, SaveNotices* notices)
{
    for (const PasswordEvent& event : users.TakePasswordEvents()) {
        const std::string key = KeyName();
        switch (event.kind) {
        case PasswordEvent::Kind::Unopened:
            TellFileProblem("key", std::string_view(key),
                            "cannot open the stored password of " + WideString(event.rider).ToUtf8(), event.reason);
            break;
        case PasswordEvent::Kind::Sealed:
            toldUnsealed.clear();
            break;
        case PasswordEvent::Kind::Unsealed:
            if (event.reason == toldUnsealed)
                break;
            toldUnsealed = event.reason;
            TellFileProblem("key", std::string_view(key), "cannot be used, the password is not stored", event.reason);
            if (notices)
                notices->NoteUnkeptPassword(WideString::FromUtf8(key).View(), WideString::FromUtf8(event.reason).View());
            break;
        }
    }
}
