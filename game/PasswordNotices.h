#pragma once
// Tells the player what became of the online passwords the key could not open or seal (the user
// list says what happened, this tells it): each "told once" of them is kept here.
#include "foundation/ToldOnce.h"

#include <functional>
#include <string>
#include <string_view>

class SaveNotices;
class UserList;

class PasswordNotices {
public:
    // Tells what the list's key did since the last call. A stored password not opened at load:
    // on stderr, with the key's path, why and whose. A password that could not be sealed: on
    // stderr and to the menu (notices, when given), once until a password is sealed again.
    void Follow(UserList& users, SaveNotices* notices);
    // True, and noted, when the riders page is to tell now that this rider's stored password is
    // not opened: unopened() says so, and it was not told yet (unopened is asked only then).
    bool FirstShownUnopened(std::u16string_view rider, const std::function<bool()>& unopened);
    // The key's path as it is told; where it would be when no data folder is known.
    static std::string KeyName();

private:
    ToldOnce toldUnsealed;  // the key, with why the last password could not be sealed
    ToldOnce shownUnopened; // riders whose password not opened the riders page told
};
