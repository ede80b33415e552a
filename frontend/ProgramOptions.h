#pragma once
// What a player can set when starting the game without rebuilding it: where the online service
// is, from the command line and the environment. An option wins over its variable. A bad value
// is reported in one line naming it, and its setting keeps its default. An unknown option or an
// option without its value is a usage error: one line names it, and the game does not start.
// "--" ends the options; the game takes no other arguments. Nothing here is stored.
//   --server ADDRESS[:PORT]  BRAMBLETON_SERVER  a dotted IPv4 address, a port 1..65535 (default 80)
//   --host NAME              BRAMBLETON_HOST    the name sent in the requests' "Host" header: a
//                                               registered name (an IPv4 address among them) or
//                                               a bracketed IPv6 address, with an optional port,
//                                               short enough to leave room for a login (HostNameFits)
//   -h, --help                                  the usage text, and the game does not start
#include "game/AppContext.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ProgramOptions {
public:
    // Looks up an environment variable by name; null when it is not set.
    using Lookup = std::function<const char*(const char*)>;

    // Reads the options of args (without the program's name) and the variables of variable.
    ProgramOptions(std::span<const char* const> args, const Lookup& variable);
    // The settings point into this object's texts.
    ProgramOptions(const ProgramOptions&) = delete;
    ProgramOptions& operator=(const ProgramOptions&) = delete;

    // The online settings with the values given, the defaults elsewhere; they point into this
    // object, which must outlive them.
    OnlineSettings Online() const;
    // True when the usage text was asked for.
    bool HelpAsked() const { return help; }
    // One line per bad value, without the program's name.
    const std::vector<std::string>& Complaints() const { return complaints; }
    // The line naming the first unknown option or option without its value, with a hint to
    // --help, without the program's name; empty when there is none. Arguments after it, or
    // after the help option, are not read.
    const std::string& UsageError() const { return usageError; }

    // The usage text, lines ended by LF.
    static std::string Usage(std::string_view program);
    // Parses "ADDRESS" or "ADDRESS:PORT" (dotted IPv4, port 1..65535 without leading zeros);
    // port is left as it is when the text gives none. False for anything else.
    static bool ParseServer(std::string_view text, std::string& address, uint16_t& port);

private:
    // Takes a server or host value from where (the option or the variable's name).
    void TakeServer(std::string_view where, std::string_view value);
    void TakeHost(std::string_view where, std::string_view value);

    std::string serverAddress;
    uint16_t port = 0;
    std::string hostName;
    bool help = false;
    std::vector<std::string> complaints;
    std::string usageError;
};
