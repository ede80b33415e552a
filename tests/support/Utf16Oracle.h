#pragma once
// UTF-16 texts at the edges of UTF-8's forms, and what Python's codecs make of them
// (tests/foundation/utf16_oracle.py).
#include "tests/support/Shell.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace utf16oracle {

// Units from U+0800 up (three bytes), pairs (four bytes) and unpaired surrogates in every place.
inline const std::vector<std::u16string>& Texts()
{
    static const std::vector<std::u16string> texts = {
        u"\u0800",                                 // the first of three bytes
        u"\u07ff\u0800",                           // two bytes, then three
        u"\u0fff\u1000\u65e5\u672c",               // the lead byte's low bits change
        u"\ud7ff",                                 // just below the surrogates
        u"\ue000\ufffd\uffff",                     // just above them, to the plane's end
        u"a\U00010000z",                           // the first pair
        u"\U0010ffff",                             // the last pair
        {char16_t(0xD800)},                        // a high surrogate alone
        {char16_t(0xDFFF)},                        // a low surrogate alone
        {u'a', char16_t(0xDBFF)},                  // a high surrogate at the end
        {char16_t(0xD800), u'x'},                  // a high surrogate before a letter
        {char16_t(0xDC00), char16_t(0xD800)},      // low before high
        {char16_t(0xDC00), char16_t(0xDFFF)},      // two lows, no high
        {char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},  // a high one before a pair
        {char16_t(0xD800), char16_t(0xDC00), char16_t(0xDC00)},  // a low one after a pair
        {char16_t(0x0800), char16_t(0xDFFF), char16_t(0xFFFF)},  // a lone one between three-byte units
    };
    return texts;
}

struct Expected {
    std::string replaced;  // unpaired surrogates as U+FFFD
    std::string strict;    // the bytes, or empty when refused
    bool refused = false;
};

inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    if (hex == "-")
        return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Python's answers for Texts(), one per text; empty when the oracle did not run.
inline std::vector<Expected> Oracle(const std::string& sourceDir)
{
    std::string input;
    for (const std::u16string& text : Texts()) {
        for (char16_t unit : text) {
            char word[8];
            snprintf(word, sizeof word, "%04x ", unsigned(unit));
            input += word;
        }
        input += "\\n";
    }
    int status = 0;
    std::istringstream lines(RunShell("printf '" + input + "' | /usr/bin/python3 '" + sourceDir + "/tests/foundation/utf16_oracle.py'", &status));
    std::vector<Expected> out;
    std::string replaced, strict;
    while (status == 0 && lines >> replaced >> strict)
        out.push_back({FromHex(replaced), strict == "refused" ? "" : FromHex(strict), strict == "refused"});
    return out;
}

} // namespace utf16oracle
