/*
 * Makes random 16-byte GUIDs and prints them as hex. Generation asks getrandom first, then
 * /dev/urandom for whatever bytes are still missing, and last a mix of clock, process id and
 * counter. The version and variant bits are stamped afterwards, whichever source filled the
 * buffer. Printing goes by little-endian words, so the text does not follow byte order.
 */
#include "Runtime/Utilities/Guid.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

void GuidToHexString(const uint8_t guid[16], char out[33])
{
    static const char kHex[] = "0123456789abcdef";
    for (int word = 0; word < 4; ++word)
    {
        const uint8_t* bytes = guid + word * 4;
        uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
                         static_cast<uint32_t>(bytes[3]) << 24;
        // Top nibble first: bytes 78 56 34 12 make 0x12345678 and print as "12345678".
        for (int digit = 0; digit < 8; ++digit)
            out[word * 8 + digit] = kHex[(value >> (28 - 4 * digit)) & 0xF];
    }
    out[32] = '\0';
}

core::string GUIDToString(const uint8_t guid[16])
{
    char text[33];
    GuidToHexString(guid, text);
    return core::string(text, 32);
}

static bool ReadRandomBytes(uint8_t* out, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        ssize_t got = getrandom(out + done, count - done, 0);
        // An interrupted call delivered nothing but is no failure, so it is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    if (done == count)
        return true;

    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (done < count)
    {
        ssize_t got = read(fd, out + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done == count;
}

static uint64_t SplitMix64(uint64_t& state)
{
    // Advances the caller's state, so FillFromClock's second call yields a different word.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Without a readable random source the bytes still differ from call to call.
static void FillFromClock(uint8_t out[16])
{
    static uint64_t counter = 0;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t state = static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    state ^= static_cast<uint64_t>(getpid()) << 32;
    // The atomic counter separates calls, even on different threads, that read the same time.
    state += __atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED) * 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 2; ++i)
    {
        uint64_t value = SplitMix64(state);
        for (int b = 0; b < 8; ++b)
            out[i * 8 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
}

void CreatePlatformUUIDBytes(uint8_t out[16])
{
    // After a partial read, FillFromClock overwrites all 16 bytes.
    if (!ReadRandomBytes(out, 16))
        FillFromClock(out);
    // Version 4 goes in the high nibble: 0xAB becomes 0x4B.
    out[6] = static_cast<uint8_t>((out[6] & 0x0F) | 0x40);
    // The top two bits become binary 10: 0xFF becomes 0xBF.
    out[8] = static_cast<uint8_t>((out[8] & 0x3F) | 0x80);
}

void NewRandomGuid(uint8_t out[16])
{
    CreatePlatformUUIDBytes(out);
}
