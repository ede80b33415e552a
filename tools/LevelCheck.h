#pragma once
// A compiled level judged as the game would see it, for its maker: what the game would refuse
// to start, and the mistakes that would show as a broken level (ground that is not drawn or
// not met from the air side, objects that cannot be reached, a start in the ground or outside
// the level, a killer that a run with no input meets in its first half second, no start, no
// exit).
#include "tools/LevelText.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LevelWarning {
    int line = 0; // 0 for something the text lacks
    std::string what;
};

// "line N: warning: what", or "warning: what" without a line.
std::string WarningText(const LevelWarning& warning);

// The game's own reason (ReasonText, with the place where admission tells one) for not
// starting a level of these ".lev" bytes, from its loading and admission at the game's scale;
// none when the game would start it.
std::optional<std::string> GameRefusalOf(const std::vector<uint8_t>& bytes);

// The mistakes of a level the game would start but show broken, in the order of their lines
// (those without a line last). Textures and pictures are known when the game has an object
// image of that name (OBJECT_IMAGE_NAMES, all of which the default image pack holds). The run
// with no input applies the game's rules through the application context: one is made for it
// when there is none and destroyed after, and one that lives is left without a bike.
std::vector<LevelWarning> LevelWarnings(const LevelSource& level, const LevelTextLines& lines);

// Compiles level text to ".lev" bytes as mklevel does: false with "line N: what" in error at
// a fault of the text, or with the game's reason when the game would refuse the level; the
// warnings of a level that compiles.
bool BuildLevelText(std::string_view text, std::vector<uint8_t>* bytes, std::vector<LevelWarning>* warnings,
                    std::string* error);
