// Solution script reader: any text parses or is refused with a line number, and what parses
// formats to text that parses to the same changes.
#include "tools/SolutionRun.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<InputChange> script;
    std::string error;
    if (!ParseSolutionScript(std::string_view(reinterpret_cast<const char*>(data), size), script, error)) {
        if (error.rfind("line ", 0) != 0)
            abort();
        return 0;
    }
    std::vector<InputChange> again;
    if (!ParseSolutionScript(FormatSolutionScript(script), again, error) || again.size() != script.size())
        abort();
    for (size_t i = 0; i < script.size(); i++) {
        // Formatting keeps whole milliseconds.
        if (again[i].input != script[i].input || again[i].value != script[i].value ||
            again[i].raceTimeMs != float(int64_t(script[i].raceTimeMs)))
            abort();
    }
    return 0;
}
