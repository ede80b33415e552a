// A later instance reads the kernel's list of Unix sockets to learn who holds the instance name:
// any bytes, taken as one datagram of that list.
#include "platform/SingleInstance.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string name = std::string(1, '\0') + "BRAMBLETON_FRAMEWORK_FUZZ";
    NameHolder holder;
    holder.state = NameHolder::NONE;
    ReadUnixDiagReply(data, size, name, holder);
    return 0;
}
