/*
 * Tests the random number code: the xorshift step, the four-lane generator, the shared global
 * generator, seeding from entropy and the reduction of a word to an integer range. Seeded
 * generators are held to exact words, and Rand4 is also checked lane by lane against
 * XorShift128State. The global generator starts from an unknown state, so its test takes a
 * snapshot and replays the sequence from there. Entropy has no fixed expected value, so those
 * tests ask for success, failure, or results that differ.
 */
#include <algorithm>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Math/GlobalRandom.h"
#include "Runtime/Math/Random.h"

TEST(XorShift128, StepFollowsTheShiftRule)
{
    // By hand from (1, 2, 3, 4): t = 1 ^ (1 << 11) = 2049;
    // w = 4 ^ (4 >> 19) ^ 2049 ^ (2049 >> 8) = 4 ^ 2049 ^ 8 = 2061.
    XorShift128State state{1, 2, 3, 4};
    EXPECT_EQ(state.Next(), 2061u);
    // The older words move down one place and the new word becomes w, so it is both the output and
    // part of the state.
    EXPECT_EQ(state, (XorShift128State{2, 3, 4, 2061}));
    EXPECT_EQ(state.Next(), 6175u);
    EXPECT_EQ(state.Next(), 4u);
    EXPECT_EQ(state.Next(), 8224u);
}

// With seed 0, y is 0 * 1812433253 + 1 = 1 and z is 1 * 1812433253 + 1 = 1812433254, so no lane is
// all zero.
TEST(Rand4, DefaultSeedsEveryLaneWithZero)
{
    Rand4 random;
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(random.x[lane], 0u);
        EXPECT_EQ(random.y[lane], 1u);
        EXPECT_EQ(random.z[lane], 1812433254u);
        EXPECT_EQ(random.w[lane], 1900727103u);
    }
}

TEST(Rand4, SetSeedOffsetsEachLaneBy367)
{
    Rand4 random;
    random.SetSeed(12345);
    // Lane k from s = 12345 + 367k: x = s, y = x * 1812433253 + 1, ... mod 2^32.
    const uint32_t expected[4][4] = {
        {12345u, 2003863422u, 878305975u, 684417332u},
        {12712u, 1446936393u, 3217377486u, 577632071u},
        {13079u, 890009364u, 1261481701u, 470846810u},
        {13446u, 333082335u, 3600553212u, 364061549u},
    };
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(random.x[lane], expected[lane][0]);
        EXPECT_EQ(random.y[lane], expected[lane][1]);
        EXPECT_EQ(random.z[lane], expected[lane][2]);
        EXPECT_EQ(random.w[lane], expected[lane][3]);
    }

    const uint32_t outputs[3][4] = {
        {692788716u, 601952211u, 495557956u, 337019225u},
        {3673367756u, 2256599249u, 1265368374u, 3564812690u},
        {558115199u, 328618999u, 2246194488u, 3799477269u},
    };
    for (const auto& row : outputs)
    {
        uint32_t lanes[4];
        random.Get(lanes);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(lanes[lane], row[lane]) << "lane " << lane;
    }
}

TEST(Rand4, LanesMatchSingleGenerators)
{
    Rand4 random;
    random.SetSeed(0xFFFFFF00u); // seeds wrap past 2^32 in the upper lanes
    XorShift128State single[4];
    // The lane's state is copied before the first draw. Afterwards both sides advance alone, and
    // any mixing between lanes shows up as a mismatch.
    for (int lane = 0; lane < 4; ++lane)
        single[lane] = XorShift128State{random.x[lane], random.y[lane], random.z[lane], random.w[lane]};
    // The unsigned sum wraps as the seeding does: 0xFFFFFF00 + 1101 leaves 845.
    EXPECT_EQ(random.x[3], 0xFFFFFF00u + 3u * 367u);
    for (int step = 0; step < 100; ++step)
    {
        uint32_t lanes[4];
        random.Get(lanes);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ(lanes[lane], single[lane].Next());
    }
}

TEST(GlobalRandom, ConcurrentDrawsTakeEachWordOfTheSequenceOnce)
{
    constexpr int kThreads = 4;
    constexpr int kDrawsPerThread = 20000;
    // The snapshot has to come before the threads start. The test counts on nothing else drawing
    // from the global generator until the final comparison.
    const XorShift128State start = GetGlobalRandomState();

    std::vector<uint32_t> drawn[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread appends to its own vector, so no lock is needed. The index is captured by
        // value because the loop changes it while threads run.
        threads.emplace_back(
            [&drawn, t]
            {
                drawn[t].reserve(kDrawsPerThread);
                for (int i = 0; i < kDrawsPerThread; ++i)
                    drawn[t].push_back(GlobalRandomNext());
            });
    }
    // The vectors may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();

    std::vector<uint32_t> all;
    for (const auto& words : drawn)
        all.insert(all.end(), words.begin(), words.end());
    XorShift128State reference = start;
    std::vector<uint32_t> expected;
    for (int i = 0; i < kThreads * kDrawsPerThread; ++i)
        expected.push_back(reference.Next());
    // The order in which threads get their words is not fixed, so both lists are sorted. A word
    // handed out twice or lost still makes them differ.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(GetGlobalRandomState(), reference);
}

TEST(GlobalRandom, StateIsSeededAndNotZero)
{
    // From an all-zero state the xorshift step yields zero for ever.
    const XorShift128State state = GetGlobalRandomState();
    EXPECT_NE(state, (XorShift128State{0, 0, 0, 0}));
}

TEST(SeedRandomFromEntropy, GivesDifferentNonZeroStates)
{
    XorShift128State a{0, 0, 0, 0};
    XorShift128State b{0, 0, 0, 0};
    SeedRandomFromEntropy(a);
    SeedRandomFromEntropy(b);
    EXPECT_NE(a, (XorShift128State{0, 0, 0, 0}));
    EXPECT_NE(a, b);
}

TEST(SeedRandomFromEntropy, ReadsSixteenBytesOrFails)
{
    uint8_t bytes[16];
    EXPECT_TRUE(random_detail::ReadEntropyFile("/dev/urandom", false, bytes));
    EXPECT_FALSE(random_detail::ReadEntropyFile("/nonexistent/velto-random", false, bytes));

    char path[] = "/tmp/velto-random-XXXXXX";
    // mkstemp replaces the X characters in place, so the path has to be a writable array, and the
    // later calls use the changed name.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "short", 5), 5);
    close(fd);
    EXPECT_FALSE(random_detail::ReadEntropyFile(path, true, bytes)); // fewer than 16 bytes
    unlink(path);
}

TEST(SeedRandomFromEntropy, HashFallbackDiffersFromCallToCall)
{
    uint8_t first[16];
    uint8_t second[16];
    random_detail::HashEntropy(first);
    random_detail::HashEntropy(second);
    EXPECT_FALSE(std::equal(first, first + 16, second));
}

namespace
{
// Hands out the given words in turn.
struct ScriptedWords
{
    const uint32_t* words;
    int drawn = 0;
    uint32_t Next() { return words[drawn++]; }
};

struct RangeIntCase
{
    int32_t min, max;
    uint32_t word;
    int32_t expected;
    int drawn;
};

// The widest ranges wrap in unsigned arithmetic with the result bits of the
// narrow ones; equal ends draw nothing.
TEST(RandomRangeIntTest, ReducesTheWordIntoTheRangeWithoutSignedOverflow)
{
    // The word is taken modulo the width and counted from min towards max, which is excluded: 2061
    // % 10 = 1 gives 1 for 0..10 and 10 - 1 = 9 for 10..0. For the full range the width is
    // 0xFFFFFFFF, so the word 0xFFFFFFFF reduces to 0 and gives INT32_MIN.
    const RangeIntCase cases[] = {
        {0, 10, 2061u, 1, 1},
        {10, 0, 2061u, 9, 1},
        {10, 0, 9u, 1, 1},
        {-5, 5, 7u, 2, 1},
        {5, 5, 123u, 5, 0},
        {INT32_MIN, INT32_MAX, 0xFFFFFFFEu, INT32_MAX - 1, 1},
        {INT32_MIN, INT32_MAX, 0xFFFFFFFFu, INT32_MIN, 1},
        {INT32_MAX, INT32_MIN, 5u, INT32_MAX - 5, 1},
        {INT32_MAX, INT32_MIN, 0xFFFFFFFEu, INT32_MIN + 1, 1},
    };
    for (const RangeIntCase& c : cases)
    {
        // The script is the case's single word, which is enough because a range draws at most
        // once.
        ScriptedWords generator{&c.word};
        EXPECT_EQ(RandomRangeIntFromGenerator(generator, c.min, c.max), c.expected) << c.min << ".." << c.max << " word " << c.word;
        EXPECT_EQ(generator.drawn, c.drawn);
    }
}
} // namespace
