/*
 * Reads the password events the user list hands over and reports each one. A password that failed
 * to open is reported on every event. A password that could not be sealed is reported only until a
 * later seal clears the toldUnsealed record. FirstShownUnopened keeps a separate record per rider
 * for the riders page.
 */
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

bool PasswordNotices::FirstShownUnopened(std::u16string_view rider, const std::function<bool()>& unopened)
{
    // The rider check comes first, so unopened() is never called again once that rider has been
    // noted.
    if (shownUnopened.Knows(rider) || !unopened())
        return false;
    shownUnopened.First(rider);
    return true;
}

void PasswordNotices::Follow(UserList& users, SaveNotices* notices)
{
    const std::vector<PasswordEvent> events = users.TakePasswordEvents();
    // With no events, the key path is never computed.
    if (events.empty())
        return;
    const std::string key = KeyName();
    const WideString keyName = WideString::FromUtf8(key);
    for (const PasswordEvent& event : events) {
        const std::string reason = event.reason.Text();
        switch (event.kind) {
        case PasswordEvent::Kind::Unopened:
            TellFileProblem("key", std::string_view(key),
                            "cannot open the stored password of " + WideString(event.rider).ToUtf8(), reason);
            break;
        case PasswordEvent::Kind::Sealed:
            // Clearing the record after a successful seal means the next unsealed event is
            // reported again, on stderr and to the menu.
            toldUnsealed.Forget(keyName.View());
            break;
        case PasswordEvent::Kind::Unsealed:
            // When ToldOnce declines to record this key again, both the stderr report and the menu
            // note are skipped.
            if (!toldUnsealed.First(keyName.View(), reason))
                break;
            TellFileProblem("key", std::string_view(key), "cannot be used, the password is not stored", reason);
            // Without notices, the unsealed password goes to stderr only.
            if (notices)
                notices->NoteUnkeptPassword(keyName.View(), WideString::FromUtf8(reason).View());
            break;
        }
    }
}
