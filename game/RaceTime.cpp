/*
 * Formats a race time given in milliseconds as ASCII text, then widens each byte into one UTF-16
 * unit.
 */
#include "game/RaceTime.h"

#include <cstdio>

std::u16string FormatRaceTime(float ms)
{
    // The test is negated so that NaN, which fails every comparison, also becomes 0.
    if (!(ms > 0.0f))
        ms = 0.0f;
    // For example, 61234 ms gives minutes 1.02, seconds 61 % 60 = 1 and hundredths 6123 % 100 =
    // 23, which prints 01:01.23.
    const float minutes = ms * (1.0f / 60000.0f);
    const float seconds = ms * 0.001f;
    const float hundredths = ms * 0.1f;
    char text[16];
    if (!(minutes < 1000.0f))
        std::snprintf(text, sizeof text, "999:59.99");
    else
        std::snprintf(text, sizeof text, "%02u:%02u.%02u", unsigned(minutes), unsigned(seconds) % 60u,
                      unsigned(hundredths) % 100u);
    std::u16string out;
    for (const char* c = text; *c; c++)
        out.push_back(char16_t(*c));
    return out;
}
