// The running instance reads whatever a local peer sends to its socket: any bytes, any length.
#include "platform/SingleInstance.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char CLASS_NAME[] = "BRAMBLETON_FRAMEWORK_FUZZ";

std::string Folder() { return "/nonexistent/brambleton-fuzz-" + std::to_string(getpid()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SingleInstance instance;
    static std::string name;
    if (!instance.Claimed()) {
        if (!instance.Acquire(CLASS_NAME, Folder()) || !instance.Claimed())
            return 0;
        name = SingleInstance::SocketName(CLASS_NAME, uint32_t(getuid()), Folder());
    }
    int before = instance.RaiseRequests();

    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, name.data(), name.size());
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        // Sent in two parts, so that a request may arrive over two reads.
        size_t first = size > 0 ? data[0] % (size + 1) : 0;
        send(fd, data, first, MSG_NOSIGNAL);
        instance.Poll();
        send(fd, data + first, size - first, MSG_NOSIGNAL);
    }
    close(fd);
    instance.Poll();
    int raised = instance.RaiseRequests() - before;
    if (raised != (IsRaiseRequest(data, size) ? 1 : 0))
        __builtin_trap();
    return 0;
}
