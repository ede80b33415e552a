#pragma once
// Race times as the game shows them: "MM:SS.hh".
#include <string>

// "%02d:%02d.%02d" of minutes, seconds and hundredths of ms. Negative and NaN times show as
// 00:00.00, times of 1000 minutes or more as 999:59.99.
std::u16string FormatRaceTime(float ms);
