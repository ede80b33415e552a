#pragma once
// The process's address space, for tests that cap it a little above what they use.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

// The process's address space now, in bytes.
inline uint64_t AddressSpace()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    if (f) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}
