/*
 * Keeps passwords sealed. SealPassword encrypts the password's UTF-16 units through ProtectData
 * and stores the result as units behind a two-unit mark. OpenPassword checks for that mark,
 * unseals through UnprotectData and rebuilds the NUL-terminated text. A field without the mark is
 * used as the password as it stands. Each plaintext byte buffer is zeroed once it has been used.
 */
#include "game/SealedPassword.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A field counts as sealed only when it starts with both marks and has at least one unit after
// them.
constexpr char16_t MARK_FIRST = u'\xFDD0';
constexpr char16_t MARK_SECOND = u'\xFDD1';
constexpr size_t MARK_UNITS = 2;

// Units [first, last) as little-endian bytes.
std::vector<uint8_t> UnitBytes(const std::u16string& units, size_t first, size_t last)
{
    std::vector<uint8_t> bytes;
    for (size_t i = first; i < last; i++) {
        bytes.push_back(uint8_t(units[i] & 0xFF));
        bytes.push_back(uint8_t(units[i] >> 8));
    }
    return bytes;
}

// Appends an even number of little-endian bytes as units.
void AppendUnits(std::u16string& units, const std::vector<uint8_t>& bytes)
{
    // A trailing odd byte would be dropped, so callers pass an even count.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
}

// Zeroes the plaintext copy before the vector is freed.
void Wipe(std::vector<uint8_t>& bytes) { std::fill(bytes.begin(), bytes.end(), uint8_t(0)); }

}

bool IsSealedPassword(const CountedText& field)
{
    const std::u16string& units = field.Units();
    return units.size() > MARK_UNITS && units[0] == MARK_FIRST && units[1] == MARK_SECOND;
}

bool SealPassword(const CountedText& password, CountedText& field, KeyProblem* problem)
{
    // The field is cleared first, so a failed seal leaves it empty rather than holding an earlier
    // value.
    field.Clear();
    if (!password.IsSet())
        return true;
    // Length() - 1 drops the terminator. Sealing "ab" gives four bytes: two units, each low byte
    // first.
    std::vector<uint8_t> clear = UnitBytes(password.Units(), 0, password.Length() - 1);  // without the NUL
    std::vector<uint8_t> sealed;
    bool ok = ProtectData(clear.data(), clear.size(), sealed, problem);
    Wipe(clear);
    if (!ok)
        return false;
    std::u16string stored = {MARK_FIRST, MARK_SECOND};
    AppendUnits(stored, sealed);  // nonce, authenticator and units: an even count of bytes
    stored.push_back(u'\0');
    field.SetUnits(std::move(stored));
    return true;
}

PasswordField OpenPassword(const CountedText& field, CountedText& password, KeyProblem* problem)
{
    password.Clear();
    if (!field.IsSet())
        return PasswordField::Absent;
    // An unmarked field is copied as it is and reported as Clear.
    if (!IsSealedPassword(field)) {
        password = field;
        return PasswordField::Clear;
    }
    // Takes the units between the two marks and the terminator.
    std::vector<uint8_t> sealed = UnitBytes(field.Units(), MARK_UNITS, field.Length() - 1);
    std::vector<uint8_t> clear;
    if (!UnprotectData(sealed.data(), sealed.size(), clear, problem))
        return PasswordField::Unopened;
    // An odd byte count cannot form whole units, so it is refused as NotAPassword.
    if (clear.size() % 2 != 0) {
        Wipe(clear);
        if (problem)
            *problem = {Reason::NotAPassword};
        return PasswordField::Unopened;
    }
    std::u16string text;
    AppendUnits(text, clear);
    Wipe(clear);
    text.push_back(u'\0');
    password.SetUnits(std::move(text));
    return PasswordField::Opened;
}
