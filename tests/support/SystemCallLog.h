#pragma once
// The system calls that make a save last, as the test program itself makes them: fsync,
// fdatasync, rename, renameat, renameat2, link, fchmod, chmod and mkdir are defined in the test program
// (so the code under test calls these), noted while a SystemCallLog lives, and handed on to the
// C library. A log can also have the system refuse a call, to show that its result is read.
#include <cstdint>
#include <string>
#include <vector>

struct SystemCall {
    enum class Kind { FileSync, FolderSync, Rename, Link, ModeChange, MakeFolder };
    Kind kind;
    std::string path; // absolute, the folder's links resolved; a rename's or link's source
    std::string to;   // a rename's or link's target
    uint32_t mode = 0; // a mode change's bits
    int64_t size = -1; // the file's size when synced or given its bits
    int result = 0;    // what the call returned
    uint32_t before = 0; // a mode change's: the bits the file had until then
};

const char* SystemCallName(SystemCall::Kind kind);

// Notes the calls of this process while it lives; one at a time.
class SystemCallLog {
public:
    SystemCallLog();
    ~SystemCallLog();
    SystemCallLog(const SystemCallLog&) = delete;
    SystemCallLog& operator=(const SystemCallLog&) = delete;

    // The calls noted so far, in the order made.
    std::vector<SystemCall> Calls() const;
    // The next call of the kind fails with error instead of reaching the system (it is noted).
    void Refuse(SystemCall::Kind kind, int error);

    // An absolute disk path as the log notes it (its folder's links resolved).
    static std::string Canonical(const std::string& path);
};
