/*
 * Keeps one lock-protected xorshift128 state for the whole process and fills such states from
 * system entropy. The state sits in a RuntimeStatic whose object seeds itself on construction;
 * draws, copies and replacements fetch that object and then take its lock. Seeding tries the
 * random devices first and falls back to hashing clocks, a counter and identifiers, and both
 * routes end in the same copy of 16 bytes into the four state words.
 */
#include "Runtime/Math/GlobalRandom.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/time.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
// Seeds the hash fallback with the engine's name until the engine version text
// has a home of its own.
const char kEngineVersionText[] = "Velto";

struct GlobalRandomData
{
    GlobalRandomData() { SeedRandomFromEntropy(state); }

    // Locked: the scripting API, jobs and loaders draw from several threads.
    std::mutex lock;
    XorShift128State state;
};

RuntimeStatic<GlobalRandomData> s_GlobalRandom(kMemDefault, alignof(GlobalRandomData), "Math", "GlobalRandom",
                                               kRuntimeStaticCreateAtInitialize);

void StateFromBytes(const uint8_t bytes[16], XorShift128State& state)
{
    // The words take the bytes in the machine's own order; memcpy needs no alignment of the
    // source.
    std::memcpy(&state.x, bytes + 0, 4);
    std::memcpy(&state.y, bytes + 4, 4);
    std::memcpy(&state.z, bytes + 8, 4);
    std::memcpy(&state.w, bytes + 12, 4);
}

bool IsAllZero(const uint8_t bytes[16])
{
    for (int i = 0; i < 16; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The machine's id, else its host name; empty when neither is available.
size_t GetDeviceIdentifierText(char* out, size_t capacity)
{
    size_t length = 0;
    int fd = open("/etc/machine-id", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        // read adds no terminator, so one byte of capacity is held back for the one written at the
        // end.
        ssize_t got = read(fd, out, capacity - 1);
        close(fd);
        if (got > 0)
            length = static_cast<size_t>(got);
    }
    // A host name cut to fit may lack its terminator, hence the bounded strnlen.
    if (length == 0 && gethostname(out, capacity - 1) == 0)
        length = strnlen(out, capacity - 1);
    out[length] = '\0';
    return length;
}
} // namespace

bool random_detail::ReadEntropyFile(const char* path, bool nonBlocking, uint8_t out[16])
{
    int fd = open(path, O_RDONLY | O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0));
    if (fd < 0)
        return false;
    size_t done = 0;
    // Short reads add up until 16 bytes are in. An interrupted read is retried; end of file or
    // another error, such as a non-blocking device with nothing ready, ends the loop early and the
    // result is false.
    while (done < 16)
    {
        ssize_t got = read(fd, out + done, 16 - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done == 16;
}

void random_detail::HashEntropy(uint8_t out[16])
{
    // Keeps two calls within the same clock tick apart. Relaxed order is enough, since fetch_add
    // alone hands each caller a different number.
    static std::atomic<uint64_t> s_Counter{0};

    SpookyHash hash;
    hash.Init(0, 0);
    hash.Update(kEngineVersionText, sizeof(kEngineVersionText) - 1);

    timeval timeOfDay;
    gettimeofday(&timeOfDay, nullptr);
    const int64_t wallTime[2] = {static_cast<int64_t>(timeOfDay.tv_sec), static_cast<int64_t>(timeOfDay.tv_usec)};
    hash.Update(wallTime, sizeof(wallTime));

    timespec monotonic;
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const uint64_t absoluteTime = static_cast<uint64_t>(monotonic.tv_sec) * 1000000000ull + static_cast<uint64_t>(monotonic.tv_nsec);
    hash.Update(&absoluteTime, sizeof(absoluteTime));

    const uint64_t counter = s_Counter.fetch_add(1, std::memory_order_relaxed);
    hash.Update(&counter, sizeof(counter));

    const int64_t pid = static_cast<int64_t>(getpid());
    hash.Update(&pid, sizeof(pid));

    char device[256];
    const size_t deviceLength = GetDeviceIdentifierText(device, sizeof(device));
    hash.Update(device, deviceLength);

    uint64_t words[2];
    hash.Final(&words[0], &words[1]);
    std::memcpy(out, words, 16);
}

void SeedRandomFromEntropy(XorShift128State& state)
{
    uint8_t bytes[16];
    bool ok = random_detail::ReadEntropyFile("/dev/urandom", false, bytes) || random_detail::ReadEntropyFile("/dev/random", true, bytes);
    // An all-zero xorshift128 state would give nothing but zeros.
    while (!ok || IsAllZero(bytes))
    {
        // Each pass hashes a new counter value, so an all-zero result is not simply repeated. Once
        // ok is set, only the zero test decides whether to loop again.
        random_detail::HashEntropy(bytes);
        ok = true;
    }
    StateFromBytes(bytes, state);
}

uint32_t GlobalRandomNext()
{
    GlobalRandomData* data = s_GlobalRandom.Get();
    // The mutex lives inside the object, so the object must be fetched before it can be locked.
    std::lock_guard<std::mutex> guard(data->lock);
    return data->state.Next();
}

XorShift128State GetGlobalRandomState()
{
    GlobalRandomData* data = s_GlobalRandom.Get();
    std::lock_guard<std::mutex> guard(data->lock);
    return data->state;
}

void SetGlobalRandomStateForTests(const XorShift128State& state)
{
    GlobalRandomData* data = s_GlobalRandom.Get();
    std::lock_guard<std::mutex> guard(data->lock);
    data->state = state;
}
