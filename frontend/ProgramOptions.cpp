/*
 * Builds the game's online settings from the command line and the environment. The constructor
 * starts from the OnlineSettings defaults and scans the arguments into optional views of the
 * server and host values. It stops at help or at the first usage error. Only when no usage error
 * arose are the values applied, each option before its variable, through TakeServer and TakeHost.
 * These check each value with the validators of the anonymous namespace, then keep it or add a
 * complaint naming the setting kept. Online hands out pointers into the stored strings.
 */
#include "frontend/ProgramOptions.h"

#include "game/NetRequest.h"
#include "platform/Socket.h"

#include <cstdio>
#include <optional>

namespace {

constexpr std::string_view SERVER_OPTION = "--server";
constexpr std::string_view HOST_OPTION = "--host";
constexpr const char* SERVER_VARIABLE = "BRAMBLETON_SERVER";
constexpr const char* HOST_VARIABLE = "BRAMBLETON_HOST";

// The value in double quotes, every byte outside printable ASCII as \xNN, so that it stays on
// its line.
std::string Quoted(std::string_view value)
{
    std::string out = "\"";
    for (char c : value) {
        const auto byte = uint8_t(c);
        // Quotes and backslashes are escaped too, so the text between the outer quotes never holds
        // a bare quote; a tab, for example, comes out as the four characters \x09.
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// What the longest host name leaves room for.
std::string LoginRoom()
{
    const std::string units = std::to_string(LOGIN_ROOM_UNITS);
    return "a login of a name and a password of " + units + " letters or digits each still fits the 100-byte request";
}

// The decimal port 1..65535, without sign or leading zeros.
bool ParsePort(std::string_view text, uint16_t& port)
{
    // Five digits are the most 65535 needs; refusing a leading zero rejects both "0" and "080", so
    // each port has one spelling.
    if (text.empty() || text.size() > 5 || text[0] == '0')
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint32_t(c - '0');
    }
    // Five digits can still exceed the range, as "65536" does; value is 32-bit, so the sum cannot
    // wrap before this test.
    if (value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A registered name: letters, digits, "-._~", "!$&'()*+,;=" and %XX escapes, at least one.
bool IsRegisteredName(std::string_view text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '%') {
            // An escape needs two more characters: for "a%4" (size 3) at i = 1, i + 2 = 3 is not
            // below the size, so the name is refused; otherwise i += 2 skips the two hex digits.
            if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                       || std::string_view("-._~!$&'()*+,;=").find(c) != std::string_view::npos)) {
            return false;
        }
    }
    return true;
}

// An IPv6 address: eight groups of one to four hexadecimal digits split by ':', one "::"
// standing for one or more groups of zeros, the last two groups optionally a dotted IPv4
// address.
bool IsIPv6Address(std::string_view text)
{
    // Only one "::" may appear; searching again from gap + 1 also refuses ":::", whose second "::"
    // starts one place later.
    const size_t gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
        return false;
    // The groups of one side of the gap (or of the whole text); ipv4 allows a dotted address last.
    auto groups = [](std::string_view side, bool ipv4, int& count) {
        count = 0;
        if (side.empty())
            return true;
        for (;;) {
            const size_t colon = side.find(':');
            const std::string_view group = side.substr(0, colon);
            uint32_t address = 0;
            // Only the last group of a side that allows it is tried as a dotted IPv4 address, and
            // when ParseIPv4Address accepts it, it counts as two groups.
            if (colon == std::string_view::npos && ipv4 && ParseIPv4Address(group, address)) {
                count += 2;
                return true;
            }
            // An empty group comes from a single colon at either end or two colons outside the
            // gap, as in "1:".
            if (group.empty() || group.size() > 4)
                return false;
            for (char c : group) {
                if (!IsHexDigit(c))
                    return false;
            }
            count++;
            if (colon == std::string_view::npos)
                return true;
            side.remove_prefix(colon + 1);
        }
    };
    int before = 0, after = 0;
    // Without a gap exactly eight groups must be written.
    if (gap == std::string_view::npos)
        return groups(text, true, before) && before == 8;
    // With a gap the sides hold at most seven groups together, so the gap stands for at least one:
    // "1::2" counts 1 + 1 = 2 and passes, as does "::" with 0. Only the right side may end in a
    // dotted address.
    return groups(text.substr(0, gap), false, before) && groups(text.substr(gap + 2), true, after)
        && before + after <= 7;
}

// A host a "Host" header can carry: a registered name (an IPv4 address among them) or a
// bracketed IPv6 address, then optionally ':' and a port 1..65535.
bool IsHostHeaderValue(std::string_view text)
{
    std::string_view port;
    // The bracket form is tested first because an IPv6 address holds colons itself; what follows
    // ']' must be empty or ':' and a port.
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos || !IsIPv6Address(text.substr(1, close - 1)))
            return false;
        port = text.substr(close + 1);
    } else {
        // Outside brackets the first colon ends the name, so "host:80:90" offers the port "80:90",
        // which ParsePort refuses.
        const size_t colon = text.find(':');
        port = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
        if (!IsRegisteredName(text.substr(0, colon)))
            return false;
    }
    uint16_t number = 0;
    return port.empty() || (port[0] == ':' && ParsePort(port.substr(1), number));
}

} // namespace

bool ProgramOptions::ParseServer(std::string_view text, std::string& address, uint16_t& port)
{
    // The first colon splits the text. number starts as the caller's port, so text without a colon
    // keeps it. address and port are written only after both parts passed, which leaves them
    // untouched on failure and lets TakeServer name the setting kept.
    const size_t colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    uint32_t parsed = 0;
    uint16_t number = port;
    if (!ParseIPv4Address(host, parsed) || (colon != std::string_view::npos && !ParsePort(text.substr(colon + 1), number)))
        return false;
    address = host;
    port = number;
    return true;
}

ProgramOptions::ProgramOptions(std::span<const char* const> args, const Lookup& variable)
{
    // The defaults are copied into owned strings before any option is read, so a refused value
    // later leaves them in place.
    const OnlineSettings defaults;
    serverAddress = defaults.serverAddress;
    port = defaults.port;
    hostName = defaults.hostName;

    // Read in order up to the help option or the first argument that is not one of ours.
    std::optional<std::string_view> server, host;
    bool endOfOptions = false; // "--" came: what follows is no option
    for (size_t i = 0; i < args.size() && !help && usageError.empty(); i++) {
        // A null argument is read as an empty one, which ends up reported as an unexpected
        // argument.
        const std::string_view arg = args[i] ? args[i] : "";
        // Only the first "--" ends the options; a second one counts as an unexpected argument like
        // anything else after it.
        if (arg == "--" && !endOfOptions) {
            endOfOptions = true;
            continue;
        }
        if (endOfOptions) {
            usageError = "unexpected argument " + Quoted(arg);
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        bool known = false;
        // A repeated option overwrites the earlier value, so the last one given wins. A value from
        // "--server=" may be empty and is still applied, unlike an empty variable.
        for (auto [name, value] : {std::pair{SERVER_OPTION, &server}, std::pair{HOST_OPTION, &host}}) {
            if (arg == name) {
                known = true;
                // The next argument is consumed as the value even when it starts with '-', as in
                // "--host --help"; only a missing or null next argument is a usage error.
                if (i + 1 < args.size() && args[i + 1])
                    *value = args[++i];
                else
                    usageError = std::string(name) + " needs a value";
            } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
                known = true;
                *value = arg.substr(name.size() + 1);
            }
        }
        if (!known)
            usageError = (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + Quoted(arg);
    }
    // On a usage error no value is applied, so the settings stay at their defaults.
    if (!usageError.empty()) {
        usageError += " (--help lists the options)";
        return;
    }
    // An option wins over its variable; an empty variable counts as not set.
    auto take = [&](const std::optional<std::string_view>& option, std::string_view optionName, const char* name,
                    void (ProgramOptions::*use)(std::string_view, std::string_view)) {
        const char* set = variable ? variable(name) : nullptr;
        if (option)
            (this->*use)(optionName, *option);
        else if (set && *set)
            (this->*use)(name, set);
    };
    take(server, SERVER_OPTION, SERVER_VARIABLE, &ProgramOptions::TakeServer);
    take(host, HOST_OPTION, HOST_VARIABLE, &ProgramOptions::TakeHost);
}

void ProgramOptions::TakeServer(std::string_view where, std::string_view value)
{
    if (ParseServer(value, serverAddress, port))
        return;
    // The complaint names the value kept, the default, since ParseServer changed nothing on
    // failure.
    complaints.push_back(std::string(where) + ": " + Quoted(value) +
                         " is not ADDRESS or ADDRESS:PORT (a dotted IPv4 address, a port 1-65535); using " +
                         serverAddress + ":" + std::to_string(port));
}

void ProgramOptions::TakeHost(std::string_view where, std::string_view value)
{
    // Form and length are both required; a value failing either gets the same complaint, which
    // states both rules.
    if (IsHostHeaderValue(value) && HostNameFits(value)) {
        hostName = value;
        return;
    }
    complaints.push_back(std::string(where) + ": " + Quoted(value) +
                         " is not a host name the requests can carry (a name of letters, digits, -._~!$&'()*+,;= and %XX "
                         "escapes, an IPv4 address or a bracketed IPv6 address, each with an optional :PORT; at most " +
                         std::to_string(LongestHostName()) + " bytes: " + LoginRoom() + "); using " + hostName);
}

OnlineSettings ProgramOptions::Online() const
{
    OnlineSettings settings;
    settings.serverAddress = serverAddress.c_str();
    settings.port = port;
    settings.hostName = hostName.c_str();
    return settings;
}

std::string ProgramOptions::Usage(std::string_view program)
{
    const OnlineSettings defaults;
    const std::string server = std::string(defaults.serverAddress) + ":" + std::to_string(defaults.port);
    return "Usage: " + std::string(program) + " [--server ADDRESS[:PORT]] [--host NAME] [-h|--help]\n"
           "Brambleton, a motorbike trial game. The online service (log in, replay upload) is not part\n"
           "of the game; these settings say where one is:\n"
           "  --server ADDRESS[:PORT]  the service's dotted IPv4 address and TCP port (default " + server + ")\n"
           "  --host NAME              the name sent in the requests' Host header (default " +
           std::string(defaults.hostName) + "): a\n"
           "                           name, an IPv4 address or a bracketed IPv6 address, optionally\n"
           "                           with :PORT; at most " + std::to_string(LongestHostName()) + " bytes, so that a login of a name\n"
           "                           and a password of " + std::to_string(LOGIN_ROOM_UNITS) + " letters or digits each still fits\n"
           "                           the 100-byte request\n"
           "  -h, --help               this text\n"
           "  --                       ends the options\n"
           "A value may also follow its option after =, as in --server=ADDRESS[:PORT].\n"
           "Environment:\n"
           "  BRAMBLETON_SERVER        as --server; the option wins when both are given\n"
           "  BRAMBLETON_HOST          as --host; the option wins when both are given\n"
           "  BRAMBLETON_DISPLAY       how frames reach the window: surface (default) or renderer\n"
           "A bad value is reported and its default used. An unknown option, or one without its value,\n"
           "ends the program with status 2.\n";
}
