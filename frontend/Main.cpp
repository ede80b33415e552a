// The game's entry: one application object, run until its window closes.
#include "frontend/GameApplication.h"

int main()
{
    int exitCode;
    {
        GameApplication app;
        app.instanceId = APP_INSTANCE_ID;
        app.Run();
        exitCode = app.ExitCode();
    }
    return exitCode;
}
