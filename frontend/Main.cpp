// The game's entry: the settings given on the command line and in the environment, then one
// application object, run until its window closes.
#include "frontend/GameApplication.h"
#include "frontend/ProgramOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <span>

int main(int argc, char** argv)
{
    const ProgramOptions options(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? size_t(argc - 1) : 0),
                                 [](const char* name) -> const char* { return std::getenv(name); });
    if (!options.UsageError().empty()) {
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, options.UsageError().c_str());
        return 2;
    }
    for (const std::string& complaint : options.Complaints())
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, complaint.c_str());
    if (options.HelpAsked()) {
        fputs(ProgramOptions::Usage(program_invocation_short_name).c_str(), stdout);
        return 0;
    }
    int exitCode;
    {
        GameApplication app;
        app.instanceId = APP_INSTANCE_ID;
        app.online = options.Online();
        app.Run();
        exitCode = app.ExitCode();
    }
    return exitCode;
}
