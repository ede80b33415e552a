#pragma once
// The start of every line the program under test says on stderr: its own name, then ": ".
#include <cerrno>
#include <string>
#include <string_view>

// rest as the program under test says it.
inline std::string Says(std::string_view rest) { return std::string(program_invocation_short_name) + ": " + std::string(rest); }
