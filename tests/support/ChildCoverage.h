#pragma once
// A forked test child ends with _exit, which skips the coverage runtime's write at exit: in a
// build with clang's coverage the child writes its counts first; in any other build this does
// nothing.
extern "C" int __llvm_profile_write_file(void) __attribute__((weak));

// Call just before _exit in a child that ran product code.
inline void WriteChildCoverage()
{
    if (__llvm_profile_write_file)
        __llvm_profile_write_file();
}
