#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <vector>

namespace {

constexpr int THREADS = 4;
constexpr uint32_t CALLS = 200000; // each thread's

// Runs calls(thread) on THREADS threads at once and waits for them all.
template <class Calls>
void OnEveryThread(Calls&& calls)
{
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            ready++;
            while (ready < THREADS) // all start together, so that their calls meet
                std::this_thread::yield();
            calls(t);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

// Calls counted from several threads at once are all counted, and a fault asked for fails exactly
// one of them, with its errno, on whichever thread makes that call.
TEST(FileFaults, CallsFromManyThreadsAreEachCountedAndOneFaultFailsOneCall)
{
    struct Case {
        const char* name;
        uint32_t nth; // 0: no fault
    } cases[] = {{"no fault", 0}, {"the middle call fails", THREADS * CALLS / 2}, {"the last call fails", THREADS * CALLS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFileFaults();
        if (c.nth)
            InjectFileFault(FileCall::Write, c.nth, ENOSPC);
        std::atomic<uint32_t> failed{0}, wrongReason{0};
        OnEveryThread([&](int) {
            for (uint32_t i = 0; i < CALLS; i++) {
                if (CountCallMayFail(FileCall::Write)) {
                    failed++;
                    wrongReason += errno != ENOSPC;
                }
                (void)CountCallMayFail(FileCall::Flush);
            }
        });
        EXPECT_EQ(FileCallCount(FileCall::Write), THREADS * CALLS);
        EXPECT_EQ(FileCallCount(FileCall::Flush), THREADS * CALLS);
        EXPECT_EQ(failed.load(), c.nth ? 1u : 0u);
        EXPECT_EQ(wrongReason.load(), 0u);
        EXPECT_EQ(InjectedFileFailures(), c.nth ? 1u : 0u);
    }
    ResetFileFaults();
}

// A fault asked for every call (nth 0) fails each call of its kind, with its errno, until the
// faults are reset; the other kinds go through.
TEST(FileFaults, AFaultOfEveryCallFailsEachCallOfItsKindUntilReset)
{
    ResetFileFaults();
    InjectFileFault(FileCall::Sync, 0, EIO);
    uint32_t failed = 0;
    for (int i = 0; i < 5; i++) {
        errno = 0;
        if (CountCallMayFail(FileCall::Sync)) {
            failed++;
            EXPECT_EQ(errno, EIO);
        }
        EXPECT_FALSE(CountCallMayFail(FileCall::Write));
    }
    EXPECT_EQ(failed, 5u);
    EXPECT_EQ(InjectedFileFailures(), 5u);
    ResetFileFaults();
    EXPECT_FALSE(CountCallMayFail(FileCall::Sync));
    EXPECT_EQ(InjectedFileFailures(), 0u);
}

// A refused close still lets the file go, and fails with the seam's errno even where the close
// itself fails for a reason of its own: bytes left for a full device (/dev/full takes none).
TEST(FileFaults, ARefusedCloseLetsTheFileGoAndGivesTheRefusalsReason)
{
    struct Case {
        const char* name;
        bool stream;
        bool refused;
        int reason; // the errno the close leaves
    } cases[] = {
        {"a stream, refused", true, true, EFBIG},
        {"a stream, not refused", true, false, ENOSPC},
        {"a descriptor, refused", false, true, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFileFaults();
        if (c.refused)
            InjectFileFault(FileCall::Close, 1, EFBIG);
        int fd = -1;
        errno = 0;
        if (c.stream) {
            FILE* full = fopen("/dev/full", "wb");
            ASSERT_NE(full, nullptr);
            ASSERT_EQ(fwrite("bytes", 1, 5, full), 5u); // buffered: the close has them to write
            fd = fileno(full);
            EXPECT_EQ(CloseStream(full), EOF);
        } else {
            fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(CloseDescriptor(fd), -1);
        }
        EXPECT_EQ(errno, c.reason);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor was kept";
        EXPECT_EQ(InjectedFileFailures(), c.refused ? 1u : 0u);
    }
    ResetFileFaults();
}

// Every kind has a name of its own, as the tables of refused calls print them.
TEST(FileFaults, EveryKindOfCallHasItsOwnName)
{
    std::vector<std::string> names;
    for (size_t k = 0; k < size_t(FileCall::Count); k++) {
        const std::string name = FileCallName(FileCall(k));
        EXPECT_NE(name, "?");
        for (const std::string& before : names)
            EXPECT_NE(name, before);
        names.push_back(name);
    }
    EXPECT_STREQ(FileCallName(FileCall::Count), "?");
}
