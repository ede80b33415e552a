/*
 * Converts between UTF-16 and UTF-8, appending to the output and returning false at the first
 * ill-formed unit or byte. A third function rewrites UTF-8 in place so that its byte order matches
 * UTF-16 order.
 */
#include "platform/Utf8.h"

#include <cstdint>

bool Utf16ToUtf8(const char16_t* text, size_t n, std::string& out)
{
    for (size_t i = 0; i < n; i++) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone trail surrogate, or a lead surrogate without a following trail, fails.
            if (c >= 0xDC00 || i + 1 >= n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as
            // F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            i++;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

bool Utf8ToUtf16(const char* text, size_t n, std::u16string& out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < n;) {
        uint32_t c = s[i];
        size_t extra;
        uint32_t minimum;
        if (c < 0x80) {
            extra = 0, minimum = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, c &= 0x07;
        } else {
            return false;
        }
        // Written as the bytes left after the lead, so the check cannot overflow near the end.
        if (n - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; k++) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += extra + 1;
    }
    return true;
}

void Utf8ToUtf16OrderKey(char* text, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // Continuation bytes (80..BF) and ASCII never equal EE or EF, so only lead bytes change,
        // to F5 and F6.
        if (text[i] == char(0xEE) || text[i] == char(0xEF))
            text[i] = char(uint8_t(text[i]) + 7);
    }
}
