#pragma once
// The stored form of the online password in "Users.dat". A sealed field is the marker units
// U+FDD0 U+FDD1, then the protected bytes (platform data protection) two to a unit,
// little-endian, then a NUL unit. Any other field is a password in the clear, as older files
// hold it.
#include "game/CountedText.h"
#include "platform/DataProtection.h"

enum class PasswordField {
    Absent,    // no field
    Clear,     // a password in the clear
    Opened,    // a sealed password, opened
    Unopened,  // a sealed field that the key at hand does not open (missing key, other key, damage)
};

// Seals a password for storing; false when the platform has no key to seal with (why goes to
// problem, when given).
bool SealPassword(const CountedText& password, CountedText& field, KeyProblem* problem = nullptr);
// The password a stored field holds (none when it cannot be opened), and what kind of field it
// was; why a sealed field did not open goes to problem (when given).
PasswordField OpenPassword(const CountedText& field, CountedText& password, KeyProblem* problem = nullptr);
// True when the field has the sealed form's marker.
bool IsSealedPassword(const CountedText& field);
