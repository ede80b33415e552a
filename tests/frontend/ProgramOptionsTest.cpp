// The settings a player gives at start-up: the online service's address, port and host name from
// the command line and the environment, the complaints about bad values and the usage text.
#include "frontend/ProgramOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Gathers everything Read takes from one ProgramOptions, so that each case can be compared field
// by field. The complaints keep the order in which the options produced them.
struct Outcome {
    std::string address;
    uint16_t port;
    std::string host;
    std::vector<std::string> complaints;
};

// Builds the options from args and from a lookup that answers only from variables, so no real
// environment is read. help and usageError are filled only when a pointer is given.
Outcome Read(const std::vector<const char*>& args, const std::map<std::string, std::string>& variables,
             bool* help = nullptr, std::string* usageError = nullptr)
{
    // The lambda returns nullptr for a name the map lacks, which is how an unset variable looks.
    // Any other pointer it returns points into the map, which outlives options.
    const ProgramOptions options(args, [&](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
    const OnlineSettings online = options.Online();
    if (help)
        *help = options.HelpAsked();
    if (usageError)
        *usageError = options.UsageError();
    return {online.serverAddress, online.port, online.hostName, options.Complaints()};
}

} // namespace

TEST(ProgramOptions, OptionsAndVariablesSetTheServiceAndTheOptionWins)
{
    struct Case {
        const char* name;
        std::vector<const char*> args;
        std::map<std::string, std::string> variables;
        Outcome expected;
    };
    const std::string badServer = " is not ADDRESS or ADDRESS:PORT (a dotted IPv4 address, a port 1-65535); using ";
    // The host complaint is built the same way, ending in "localhost"; the 33-byte bound it states
    // is checked against the request's arithmetic at the end of this test.
    const std::string badHost =
        " is not a host name the requests can carry (a name of letters, digits, -._~!$&'()*+,;= and %XX escapes, an "
        "IPv4 address or a bracketed IPv6 address, each with an optional :PORT; at most 33 bytes: a login of a name "
        "and a password of 8 letters or digits each still fits the 100-byte request); using ";
    // At 34 bytes this is one byte past the bound, so it is refused even though every character in
    // it is allowed.
    const std::string longHost(34, 'h');
    // An option beats its variable even when the option is bad: the default is then kept, and the
    // variable is not fallen back to. An empty variable counts as unset. Server and host are
    // judged apart, so a bad one leaves the other alone. Control bytes come back in a complaint as
    // \xHH, as "x\ny" shows.
    const Case cases[] = {
        {"nothing given", {}, {}, {"127.0.0.1", 80, "localhost", {}}},
        {"variables", {}, {{"BRAMBLETON_SERVER", "10.0.0.2:8080"}, {"BRAMBLETON_HOST", "trial.example"}},
            {"10.0.0.2", 8080, "trial.example", {}}},
        {"an address alone keeps the port", {}, {{"BRAMBLETON_SERVER", "192.168.1.9"}}, {"192.168.1.9", 80, "localhost", {}}},
        {"options", {"--server", "10.1.2.3:81", "--host", "a.b"}, {}, {"10.1.2.3", 81, "a.b", {}}},
        {"options with =", {"--server=10.1.2.3", "--host=a.b:81"}, {}, {"10.1.2.3", 80, "a.b:81", {}}},
        {"the option wins", {"--server", "10.1.2.3:81", "--host", "option.test"},
            {{"BRAMBLETON_SERVER", "10.0.0.2:8080"}, {"BRAMBLETON_HOST", "variable.test"}},
            {"10.1.2.3", 81, "option.test", {}}},
        {"the option wins, even when bad", {"--server", "10.1.2", "--host", "a b"},
            {{"BRAMBLETON_SERVER", "10.0.0.2:8080"}, {"BRAMBLETON_HOST", "variable.test"}},
            {"127.0.0.1", 80, "localhost",
                {"--server: \"10.1.2\"" + badServer + "127.0.0.1:80", "--host: \"a b\"" + badHost + "localhost"}}},
        {"an empty variable is not set", {}, {{"BRAMBLETON_SERVER", ""}, {"BRAMBLETON_HOST", ""}},
            {"127.0.0.1", 80, "localhost", {}}},
        {"bad variables", {}, {{"BRAMBLETON_SERVER", "localhost:80"}, {"BRAMBLETON_HOST", "x\ny"}},
            {"127.0.0.1", 80, "localhost",
                {"BRAMBLETON_SERVER: \"localhost:80\"" + badServer + "127.0.0.1:80",
                    "BRAMBLETON_HOST: \"x\\x0Ay\"" + badHost + "localhost"}}},
        {"a bad server keeps a good host", {"--host", "h.test"}, {{"BRAMBLETON_SERVER", "1.2.3.4:"}},
            {"127.0.0.1", 80, "h.test", {"BRAMBLETON_SERVER: \"1.2.3.4:\"" + badServer + "127.0.0.1:80"}}},
        {"a host too long for the login", {"--host", longHost.c_str()}, {},
            {"127.0.0.1", 80, "localhost", {"--host: \"" + longHost + "\"" + badHost + "localhost"}}},
    };
    for (const Case& c : cases) {
        // Labels any failed expectation with the case's name, since all cases share the four
        // checks below.
        SCOPED_TRACE(c.name);
        const Outcome got = Read(c.args, c.variables);
        EXPECT_EQ(got.address, c.expected.address);
        EXPECT_EQ(got.port, c.expected.port);
        EXPECT_EQ(got.host, c.expected.host);
        EXPECT_EQ(got.complaints, c.expected.complaints);
    }
    // Hosts as a URI has them: a registered name, an IPv4 address or a bracketed IPv6 address,
    // each with an optional port. Anything else is named and the default kept.
    struct HostCase {
        const char* host;
        bool taken;
    };
    const HostCase hosts[] = {
        {"trial.example", true}, {"trial.example:8080", true}, {"10.0.0.2", true}, {"10.0.0.2:81", true},
        {"[::1]", true}, {"[::1]:8080", true}, {"[2001:db8::7]", true}, {"[1:2:3:4:5:6:7:8]", true},
        {"[::ffff:10.0.0.1]", true}, {"[1::]", true}, {"[1::3:4:5:6:7:8]", true}, {"[1:2:3:4:5:6::1.2.3.4]", false}, {"caf%C3%A9.test", true}, {"a-b_c~d", true},
        {"x!$&'()*+,;=y", true}, {"UPPER.Test", true},
        {"a\"b", false}, {"x@y", false}, {"a/b", false}, {"a\\b", false}, {"a<b", false}, {"a>b", false},
        {"a?b", false}, {"a#b", false}, {"a[b", false}, {"a{b}", false}, {"a^b", false}, {"a`b", false}, {"a|b", false},
        {"a%4", false}, {"a%zz", false}, {"%", false}, {":80", false}, {"a:", false}, {"a:0", false},
        {"a:080", false}, {"a:65536", false}, {"a:8:9", false}, {"a:x", false}, {"::1", false}, {"[::1", false},
        {"[]", false}, {"[::1]x", false}, {"[::1]x80", false}, {"[::1]:", false}, {"[a.b]", false}, {"[1:2:3:4:5:6:7:8:9]", false},
        {"[1::2::3]", false}, {"[1:2:3:4::5:6:7:8]", false}, {"[12345::]", false}, {"[1:2:3:4:5:6:7]", false}, {"[::1.2.3]", false},
        {"[1.2.3.4::]", false}, {"[1:::2]", false}, {"[:1::2]", false},
    };
    for (const HostCase& c : hosts) {
        SCOPED_TRACE(c.host);
        // Each host goes through both --host and BRAMBLETON_HOST, so both paths are held to one
        // rule. Only the complaint's prefix tells them apart.
        for (bool option : {true, false}) {
            const Outcome got = option ? Read({"--host", c.host}, {}) : Read({}, {{"BRAMBLETON_HOST", c.host}});
            EXPECT_EQ(got.host, c.taken ? c.host : "localhost");
            EXPECT_EQ(got.complaints.size(), c.taken ? 0u : 1u);
            // Indexing waits on a non-empty list, so a wrong complaint count fails the size check
            // above instead of reading past the end.
            if (!c.taken && !got.complaints.empty()) {
                EXPECT_THAT(got.complaints[0], ::testing::StartsWith(option ? "--host: \"" : "BRAMBLETON_HOST: \""));
                EXPECT_THAT(got.complaints[0], ::testing::EndsWith(badHost + "localhost"));
            }
        }
    }
    // The longest host name that fits is taken: beside it a login of 8 letters and a password of
    // 8 letters fill the 99 bytes of text in the 100-byte request.
    const std::string longest(33, 'h');
    // 33 bytes, the stated limit, is accepted whole.
    EXPECT_EQ(Read({"--host", longest.c_str()}, {}).host, longest);
    // The request with 8-byte login and password and an empty Host measures 66 bytes: 4 + 15 + 7 +
    // 8 + 6 + 8 + 9 + 1 + 6 + 2. Adding the 33-byte host gives 99, leaving room in the 100-byte
    // request.
    EXPECT_EQ(std::string("GET /LoginTest.ashx?MUser=abcdefgh&Pass=abcdefgh HTTP/1.1\nHost: \n\n").size() + 33, 99u);
}

// An unknown option, or one without its value, ends the reading at once: one line names it and
// hints at --help; what came before is not taken. Help ends it too.
TEST(ProgramOptions, UnknownOptionsAndMissingValuesAreUsageErrors)
{
    struct Case {
        std::vector<const char*> args;
        std::string usageError; // empty: none
        bool help;
    };
    // Every usage error ends with this hint. Help, which is no error, carries none.
    const std::string hint = " (--help lists the options)";
    // The first bad argument decides the outcome, so --help after it is never seen, while --help
    // before it wins. Names match only whole, which makes "--hosts=a" and "--help=yes" unknown. A
    // value is taken even if it looks like an option, and an unprintable byte is shown as \xHH.
    const Case cases[] = {
        {{"--verbose", "--host"}, "unknown option \"--verbose\"" + hint, false},
        {{"--host"}, "--host needs a value" + hint, false},
        {{"--host", "a.b", "--server"}, "--server needs a value" + hint, false},
        {{"-x"}, "unknown option \"-x\"" + hint, false},
        {{"--hosts=a"}, "unknown option \"--hosts=a\"" + hint, false},
        {{"--help=yes"}, "unknown option \"--help=yes\"" + hint, false},
        {{"level.lev"}, "unexpected argument \"level.lev\"" + hint, false},
        {{"--server", "10.0.0.1", "-\x01"}, "unknown option \"-\\x01\"" + hint, false},
        {{"-h"}, "", true},
        {{"--help", "--verbose"}, "", true},
        {{"--verbose", "--help"}, "unknown option \"--verbose\"" + hint, false},
        {{"--server", "--help"}, "", false}, // "--help" is the value, a bad one
        // "--" ends the options: nothing after it is one, and the game takes no other argument.
        {{"--"}, "", false},
        {{"--host", "a.b", "--"}, "", false},
        {{"--", "--help"}, "unexpected argument \"--help\"" + hint, false},
        {{"--", "--"}, "unexpected argument \"--\"" + hint, false},
        {{"--", "level.lev"}, "unexpected argument \"level.lev\"" + hint, false},
        {{"--host", "--"}, "", false}, // "--" is the value, a bad one
    };
    for (const Case& c : cases) {
        // A case with no arguments is labelled "", because args[0] does not exist there.
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        bool help = false;
        std::string usageError;
        // A bad host is set in every case. On a usage error no complaint about it may appear,
        // which shows the variables were not read at all.
        const Outcome got = Read(c.args, {{"BRAMBLETON_HOST", "bad host"}}, &help, &usageError);
        EXPECT_EQ(usageError, c.usageError);
        EXPECT_EQ(help, c.help);
        // After a usage error the defaults must hold; other cases check only the error and the
        // help flag.
        if (!c.usageError.empty()) {
            // Nothing is taken, not even the variables.
            EXPECT_EQ(got.address, "127.0.0.1");
            EXPECT_EQ(got.host, "localhost");
            EXPECT_TRUE(got.complaints.empty());
        }
    }
}

TEST(ProgramOptions, ServersAreADottedAddressAndAPortFrom1To65535)
{
    struct Case {
        const char* text;
        bool good;
        const char* address;
        uint16_t port;
    };
    // Leading zeros, a sign, a space, a second colon, the short form "127.1", an octet above 255,
    // an empty text and an empty port are all refused. An address alone leaves the port as it was
    // passed in.
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 7},     {"127.0.0.1:1", true, "127.0.0.1", 1},
        {"8.8.8.8:65535", true, "8.8.8.8", 65535}, {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},        {"127.0.0.1:080", false, "", 0},
        {"127.0.0.1:+80", false, "", 0},          {"127.0.0.1:80:81", false, "", 0},
        {"127.0.0.1: 80", false, "", 0},          {":80", false, "", 0},
        {"127.1:80", false, "", 0},               {"256.0.0.1", false, "", 0},
        {"", false, "", 0},                       {"127.0.0.1:", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // "unchanged" and 7 are sentinels. A refused text must write neither output, and a good
        // one without a port must keep 7.
        std::string address = "unchanged";
        uint16_t port = 7;
        EXPECT_EQ(ProgramOptions::ParseServer(c.text, address, port), c.good);
        EXPECT_EQ(address, c.good ? c.address : "unchanged");
        EXPECT_EQ(port, c.good ? c.port : 7);
    }
}

TEST(ProgramOptions, HelpListsTheOptionsAndTheVariables)
{
    bool help = false;
    // The complaints are checked empty because no variable is given, so help adds nothing of its
    // own.
    EXPECT_TRUE(Read({"--help"}, {}, &help).complaints.empty());
    EXPECT_TRUE(help);
    EXPECT_TRUE(Read({"-h"}, {}, &help).complaints.empty());
    EXPECT_TRUE(help);
    // The same flag is passed again with no arguments. Its going back to false shows that each
    // Read writes it anew.
    Read({}, {}, &help);
    EXPECT_FALSE(help);
    // The program name given here appears right after "Usage: ".
    const std::string usage = ProgramOptions::Usage("brambleton");
    // Several pieces include exact line breaks and column padding, so rewrapping or realigning the
    // usage text breaks this check. The << names the missing piece in the failure message.
    for (const char* word : {"Usage: brambleton", "--server ADDRESS[:PORT]", "--host NAME", "-h, --help", "BRAMBLETON_SERVER",
             "BRAMBLETON_HOST", "BRAMBLETON_DISPLAY", "127.0.0.1:80", "localhost", "the option wins",
             "at most 33 bytes, so that a login of a name\n", "8 letters or digits each", "bracketed IPv6 address",
             "optionally\n                           with :PORT", "  --                       ends the options\n",
             "after =, as in --server=ADDRESS[:PORT]",
             "status 2"})
        EXPECT_THAT(usage, ::testing::HasSubstr(word)) << word;
}
