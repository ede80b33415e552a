#pragma once
// For the system calls a test program defines itself: the C library's own function of the name,
// to hand each call on to (the program ends when there is none).
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

template <class Function>
Function NextCall(const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        fprintf(stderr, "no %s to hand on to\n", name);
        abort();
    }
    return reinterpret_cast<Function>(found);
}
