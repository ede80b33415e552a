#include "platform/FileFaults.h"

#include <array>
#include <cerrno>
#include <cstddef>

namespace {

struct Fault {
    bool armed = false;
    uint32_t at = 0; // the count of the call that fails; 0: every call
    int error = 0;
};

struct Faults {
    std::array<Fault, size_t(FileCall::COUNT)> faults{};
    std::array<uint32_t, size_t(FileCall::COUNT)> calls{};
    uint32_t injected = 0;
};

Faults& State()
{
    static Faults state;
    return state;
}

} // namespace

const char* FileCallName(FileCall call)
{
    static const char* const names[] = {"create", "chown", "chmod", "write", "flush", "sync",
                                        "close", "rename", "folder open", "folder sync"};
    static_assert(sizeof names / sizeof names[0] == size_t(FileCall::COUNT));
    return call < FileCall::COUNT ? names[size_t(call)] : "?";
}

void InjectFileFault(FileCall call, uint32_t nth, int error)
{
    if (call < FileCall::COUNT)
        State().faults[size_t(call)] = {true, nth == 0 ? 0 : State().calls[size_t(call)] + nth, error};
}

void ResetFileFaults() { State() = Faults(); }

uint32_t FileCallCount(FileCall call) { return call < FileCall::COUNT ? State().calls[size_t(call)] : 0; }

uint32_t InjectedFileFailures() { return State().injected; }

bool FileCallFails(FileCall call)
{
    Faults& state = State();
    const uint32_t count = ++state.calls[size_t(call)];
    const Fault& fault = state.faults[size_t(call)];
    if (!fault.armed || (fault.at != 0 && fault.at != count))
        return false;
    state.injected++;
    errno = fault.error;
    return true;
}
