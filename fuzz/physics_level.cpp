// A ".lev" file of any content: loaded, built into static bodies and the collision grid, and
// ridden by the bike for a few steps with the throttle and a lean.
#include "tools/Scenario.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Scenario scenario(data, uint32_t(size));
    if (scenario.loaded) {
        for (int step = 0; step < 24; step++) {
            ScenarioInput in;
            in.throttle = true;
            in.leanRight = step > 12;
            scenario.Step(in);
        }
    }
    return 0;
}
