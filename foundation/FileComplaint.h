#pragma once
// The one line on stderr that tells a player or a level maker about a file the program cannot
// use: "<program>: <what> <path> <problem>: <reason>", such as
// "brambleton: font images\font2.fnt cannot be read: it is empty".
#include "platform/Reason.h"

#include <string_view>

void TellFileProblem(std::string_view what, std::u16string_view path, std::string_view problem, std::string_view reason);
// The same for a path of the disk, in UTF-8.
void TellFileProblem(std::string_view what, std::string_view path, std::string_view problem, std::string_view reason);
// The same with the words of a reason.
void TellFileProblem(std::string_view what, std::u16string_view path, std::string_view problem, Reason reason);
