#pragma once
// Failures made to order for the calls a written file makes, so that tests can crash-test every
// write: the nth call of a kind (or every one) fails with a chosen errno instead of reaching the
// system. Nothing is failed unless a test asks; the calls are counted all the same.
#include <cstdint>

enum class FileCall {
    CREATE,      // creating the temporary beside the target
    CHOWN,       // giving the temporary the old file's owner and group (its failure is no error)
    CHMOD,       // giving the temporary the old file's permission bits
    WRITE,       // handing bytes to the stream
    FLUSH,       // handing the stream's bytes to the system
    SYNC,        // putting the temporary's bytes on the disk
    CLOSE,       // closing the temporary
    RENAME,      // putting the temporary in the target's place
    FOLDER_OPEN, // opening the target's folder to sync it
    FOLDER_SYNC, // putting the rename on the disk
    COUNT
};

// The name of a kind of call, as tests print it.
const char* FileCallName(FileCall call);
// The nth call of the kind from now on (1: the next one; 0: every call) fails with error, until
// ResetFileFaults.
void InjectFileFault(FileCall call, uint32_t nth, int error);
// Forgets every fault asked for and sets every count to 0.
void ResetFileFaults();
// The calls of a kind made since the last ResetFileFaults.
uint32_t FileCallCount(FileCall call);
// The calls failed on purpose since the last ResetFileFaults.
uint32_t InjectedFileFailures();
// Counts a call of the kind: true, with errno set, when it is to fail.
bool FileCallFails(FileCall call);
