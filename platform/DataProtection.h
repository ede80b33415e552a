#pragma once
// The platform's data protection: small secrets sealed with a key that belongs to the user and
// never lies in the program's own files. The key is 32 random bytes in
// $XDG_DATA_HOME/brambleton/secret.key (default ~/.local/share/brambleton/secret.key), created
// with mode 0600 the first time something is sealed.
#include "platform/Reason.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Bytes a sealed form adds to the data: a 24-byte nonce and a 16-byte authenticator.
constexpr size_t PROTECTED_OVERHEAD = 40;

// Why the key could not seal or open: the reason, and beside it the detail its code names (the
// part of the key's path that is no folder, the bytes a key file of the wrong size holds).
struct KeyProblem {
    KeyProblem() = default;
    KeyProblem(Reason why, std::string what = {}) : reason(why), detail(std::move(what)) {}

    Reason reason;
    std::string detail;

    // True when there is a problem.
    explicit operator bool() const { return bool(reason); }
    friend bool operator==(const KeyProblem&, const KeyProblem&) = default;
    // The reason's text with its detail, as the player is told it.
    std::string Text() const { return ReasonText(reason, detail); }
};

// Seals n bytes with the user's key, creating the key when there is none: nonce, then the
// authenticated cipher text. False when no key can be read or made; why goes to problem (when
// given). A key file that is there but no key is never replaced.
bool ProtectData(const void* data, size_t n, std::vector<uint8_t>& sealed, KeyProblem* problem = nullptr);
// Opens what ProtectData sealed. False when the key is missing or not the one it was sealed with,
// or the sealed bytes were changed; why goes to problem (when given).
bool UnprotectData(const void* sealed, size_t n, std::vector<uint8_t>& data, KeyProblem* problem = nullptr);
// The path of the key file; empty when neither XDG_DATA_HOME nor a home folder is known.
std::string SecretKeyPath();
