#pragma once
// SVG art rendered to PNG by rsvg-convert, run as child processes (no shell between), at the
// size each SVG gives itself. A few run at once, since starting one costs more than most
// renders.
#include <cstdint>
#include <string>
#include <vector>

// The PNG of every SVG file, in order; false with a message when rsvg-convert cannot be run or
// fails on a file.
bool RenderSvgsToPng(const std::vector<std::string>& svgPaths, std::vector<std::vector<uint8_t>>& pngs,
                     std::string& error);
