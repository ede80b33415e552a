#pragma once
// Builds the default program folder from the sources in data/:
//   sounds            the effects of tools/SoundEffects, as "music\*.wav"
//   *.svg             art below images/ and _menu/, rendered by rsvg-convert, stored as ".pzi"
//   fonts.txt         one font a line: program path, DejaVu file, pixel size, RRGGBB colour
//   Maps/**.txt       levels in the level text format, compiled to ".lev"; "need.index" copied
//   localizations/*.txt  localisation sources (tools/LocalizationFile.h), compiled to ".loc"
//   archive.txt       one path prefix a line: the files below it go into the archive
// Lines of the two lists that are empty or start with '#' are skipped.
#include "tools/FolderBuild.h"

#include <filesystem>
#include <string>
#include <vector>

// Builds every file; false with a message at the first source that cannot be built.
bool BuildProgramFolder(const std::filesystem::path& dataDir, FolderBuild& folder, std::string& error);
// The digest of everything a build reads: the builder's own bytes and every source file.
std::string BuildInputDigest(const std::filesystem::path& dataDir, const std::vector<uint8_t>& builder);
