#pragma once
// The level text format: a small, line-based source for ".lev" files that level designers
// and tests write by hand.
//
//   # a comment runs to the end of the line
//   title "Over the Hill"      ASCII, at most 51 bytes (shown in the level list)
//   name "hills"               optional, ASCII, at most 16 bytes
//   ground ground              ground texture: a pack image name, at most 10 bytes
//   sky sky                    sky texture, likewise
//   polygon [grass] [outer] [flags N]
//     0 0                      one "x y" pair per line, at least three
//     40 0
//     40 10
//   end
//                              The first polygon is the air, whatever its options: the ground
//                              lies outside it. Any other is solid ground inside, or with "outer"
//                              ground outside it (air inside). "grass" makes a polygon no ground
//                              at all: the bike passes through it and its edges are not drawn
//                              (with any other flag as well it is ground again). "flags N" adds
//                              the stored bits themselves (1 grass, 2 outer).
//   start 2 -1                 where the bike is built (the first start, if several)
//   exit 38 -1                 the run is won here once every food is taken
//   food 20 -3 gravity up      gravity after taking it: down, up, left, right or keep (default)
//   killer 30 -1
//   object KIND X Y            any stored kind by number (1 exit, 2 food, 3 killer, 4 start)
//   picture tree1 10 -5 [texture NAME] [mask NAME] [value N] [value2 N]
//
// Any object line may end with "param N" and "spare N". Coordinates are file units, y grows
// downward; the game shows one file unit as LEVEL_TEXT_GAME_SCALE world units, and a level
// whose extent at that scale leaves +-32767 is refused, as the game would refuse it.
// tools/LevelCheck.h judges a compiled level as the game would see it.
#include "tools/LevelWriter.h"

#include <string>
#include <string_view>
#include <vector>

// World units per file unit in the game (the bike scale 4/3 times 24).
inline constexpr double LEVEL_TEXT_GAME_SCALE = 32.0;

// The line (from 1) each part of a compiled level came from; 0 for a line the text lacks.
struct LevelTextLines {
    int ground = 0;
    int sky = 0;
    std::vector<int> polygons;               // each polygon's "polygon" line
    std::vector<std::vector<int>> vertices;  // each vertex's line, by polygon
    std::vector<int> objects;
    std::vector<int> pictures;
};

// Compiles level text; false with "line N: what" in error at the first fault. lines, when
// given, receives where each part stands.
bool CompileLevelText(std::string_view text, LevelSource* level, std::string* error, LevelTextLines* lines = nullptr);
// Compiles level text straight to ".lev" bytes.
bool CompileLevelTextToBytes(std::string_view text, std::vector<uint8_t>* bytes, std::string* error);
