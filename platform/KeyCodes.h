#pragma once
// The game's key codes: Windows virtual-key numbers, because "Users.dat" stores them. A letter or
// digit key is its upper-case character ('A' to 'Z', '0' to '9'). The window layer maps the keys
// it knows onto these; every other part names a key only through them.
#include <cstdint>

inline constexpr int32_t KEY_BACKSPACE = 8;
inline constexpr int32_t KEY_ENTER = 13; // Return and keypad Enter
inline constexpr int32_t KEY_SHIFT = 16;
inline constexpr int32_t KEY_CONTROL = 17;
inline constexpr int32_t KEY_FINAL = 24;
inline constexpr int32_t KEY_ESCAPE = 27;
inline constexpr int32_t KEY_SPACE = 32;
inline constexpr int32_t KEY_LEFT = 37;
inline constexpr int32_t KEY_UP = 38;
inline constexpr int32_t KEY_RIGHT = 39;
inline constexpr int32_t KEY_DOWN = 40;
inline constexpr int32_t KEY_INSERT = 45;
inline constexpr int32_t KEY_DELETE = 46;
inline constexpr int32_t KEY_LEFT_WINDOWS = 91;
inline constexpr int32_t KEY_KEYPAD_PLUS = 107;
inline constexpr int32_t KEY_KEYPAD_MINUS = 109;
inline constexpr int32_t KEY_BUTTON_1 = 193; // the handheld's application buttons, F1 to F4 here
inline constexpr int32_t KEY_BUTTON_2 = 194;
inline constexpr int32_t KEY_BUTTON_3 = 195;
inline constexpr int32_t KEY_BUTTON_4 = 196;
inline constexpr int32_t KEY_MINUS = 0xBD;
inline constexpr int32_t KEY_PERIOD = 0xBE;
