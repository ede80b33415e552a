#pragma once
// The calls a written file makes, and the open of a file to read, each behind a seam that fails
// it to order, so that tests can crash-test every write and refuse a read as root never is: the
// nth call of a kind (or every one) fails with a chosen errno instead of reaching the system.
// Nothing is failed unless a test asks; the calls are counted all the same, from any thread.
// Each call is made only through its wrapper below, so the seam and the call go together.
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

enum class FileCall {
    Create,     // creating the temporary beside the target
    Chown,      // giving the temporary the old file's owner and group (its failure is no error)
    Chmod,      // giving the temporary its permission bits
    Write,      // handing bytes to the stream (or to the file)
    Flush,      // handing the stream's bytes to the system
    Sync,       // putting the temporary's bytes on the disk
    Close,      // closing the temporary
    ReadClose,  // closing a file that was only read (its failure is no error)
    Rename,     // putting the temporary in the target's place
    FolderOpen, // opening the target's folder to sync it
    FolderSync, // putting the rename (or the link, or a new folder) on the disk
    FolderClose, // closing the folder once it is synced (its failure is no error)
    Link,       // giving the temporary the target's name as well, where none may be replaced
    Unlink,     // taking a name away: a temporary's once it is linked or given up, a deleted file's
    MakeFolder, // making a missing folder on the way to the target
    RemoveFolder, // taking a new folder away again when its parent could not be synced
    Read,       // reading a file that is only read (the key)
    ReadOpen,   // opening a file to read it (a refused permission, which root never meets)
    Count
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
bool CountCallMayFail(FileCall call);

// The calls themselves: each is counted and perhaps failed first, else made; the results are
// the system call's.
// Creates path, which must not exist yet, for reading and writing: a descriptor or -1.
int CreateNewFile(const char* path, mode_t mode);
// Opens path to read it: a descriptor or -1.
int OpenReadFile(const char* path);
// Gives the file an owner and group.
int ChownFile(int fd, uid_t owner, gid_t group);
// Gives the file its permission bits.
int ChmodFile(int fd, mode_t mode);
// Hands bytes to the stream: how many it took (fewer when it fails).
size_t WriteStream(const void* bytes, size_t n, FILE* stream);
// Hands bytes to the file: how many it took, or -1.
ssize_t WriteDescriptor(int fd, const void* bytes, size_t n);
// Takes up to n bytes of the file: how many it gave, 0 at its end, or -1.
ssize_t ReadDescriptor(int fd, void* bytes, size_t n);
// Hands the stream's bytes to the system.
int FlushStream(FILE* stream);
// Puts the file's bytes on the disk.
int SyncFile(int fd);
// Closes the stream whatever happens; EOF when the close or its seam failed. A stream that was
// only read is closed as a ReadClose.
int CloseStream(FILE* stream, FileCall call = FileCall::Close);
// Closes the file whatever happens; -1 when the close or its seam failed. A file that was only
// read is closed as a ReadClose.
int CloseDescriptor(int fd, FileCall call = FileCall::Close);
// Puts from in to's place.
int RenameFile(const char* from, const char* to);
// Gives the file at from the name to as well; fails (EEXIST) when to exists in any form.
int LinkFile(const char* from, const char* to);
// Takes a file's name away.
int UnlinkFile(const char* path);
// Makes a folder, which must not exist yet.
int MakeFolderAt(const char* path, mode_t mode);
// Removes an empty folder.
int RemoveFolderAt(const char* path);
// Opens a folder ("" is the current one) and puts its entries on the disk: 0, or -1 with errno
// set when the open or the sync fails (the folder's close after it changes nothing).
int SyncFolder(const char* path);
