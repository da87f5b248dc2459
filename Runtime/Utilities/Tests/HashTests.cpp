/*
 * Checks CRC-32, SpookyHash, CityHash64 and XXH32, and the Hash128 value that carries SpookyHash's
 * seeds and results. Each hash is held to known values first. CRC-32 and SpookyHash are then fed
 * in pieces and must match the answer for the whole message, and CRC-32 is also compared with a
 * slow bitwise loop. Helpers at the top build the same bytes on every run, so a failing length or
 * offset can be reproduced. The tests share constants but no mutable state, so they may run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/Tests/CoreStringPrinter.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
const char kFox[] = "The quick brown fox jumps over the lazy dog";

uint32_t Crc32Of(const std::string& text)
{
    // The size comes from the std::string, so the terminating zero of a literal such as kFox is
    // not hashed: 43 bytes, not 44.
    return ComputeCrc32(text.data(), text.size());
}

// Bytes i + 128 (mod 256): the message SpookyHash's published test table uses.
std::vector<uint8_t> SpookyTestMessage(size_t length)
{
    std::vector<uint8_t> bytes(length);
    // Byte 0 is 128, byte 127 is 255, and byte 128 wraps round to 0.
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i + 128);
    return bytes;
}

// Deterministic bytes that are not a simple pattern.
std::vector<uint8_t> MixedBytes(size_t length)
{
    std::vector<uint8_t> bytes(length);
    // The start value is fixed, so a shorter result is a prefix of a longer one.
    uint32_t x = 0x12345678u;
    for (size_t i = 0; i < length; ++i)
    {
        // The 32-bit product wraps on purpose. The top byte is taken because the low bits of such
        // a generator repeat after very few steps.
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// The seeds are passed by value and double as the output: SpookyHash::Hash128 reads its two seeds
// from the words it then overwrites with the result. The caller's copy stays as it was, and
// leaving the argument out means both seeds are 0.
Hash128 SpookyOf(const void* bytes, size_t length, Hash128 seeds = Hash128())
{
    SpookyHash::Hash128(bytes, length, &seeds.u64[0], &seeds.u64[1]);
    return seeds;
}

// Lengths either side of every path boundary of the two 64-bit hashes.
const size_t kBoundaryLengths[] = {0,  1,   3,   4,   7,   8,   15,  16,  17,  31,  32,  33,  47,  48,  63,  64,  65,  95,  96,
                                   97, 127, 128, 129, 191, 192, 193, 287, 288, 289, 383, 384, 385, 400, 511, 512, 513, 1000};
} // namespace

// ---- CRC-32 ----

TEST(Crc32, MatchesStandardCheckValues)
{
    struct Case
    {
        std::string text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {kFox, 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc32Of(c.text), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, PiecesCutAnywhereGiveTheWholeResult)
{
    const std::string text = kFox;
    const uint32_t whole = Crc32Of(text);
    // The second cut starts at the first, so the pieces never overlap and may be empty. With cut1
    // = 1 it takes 1, 8, 15 and so on up to 43, where the last piece is empty too.
    for (size_t cut1 = 0; cut1 <= text.size(); ++cut1)
    {
        for (size_t cut2 = cut1; cut2 <= text.size(); cut2 += 7)
        {
            const char* p = text.data();
            uint32_t state = kCrc32Start;
            state = Crc32Update(state, p, p + cut1);
            state = Crc32Update(state, p + cut1, p + cut2);
            state = Crc32Update(state, p + cut2, p + text.size());
            // The final step is applied once, after the last piece. Finishing between pieces would
            // pass on a finished value instead of a running state.
            EXPECT_EQ(Crc32Finish(state), whole) << cut1 << ", " << cut2;
        }
    }
}

TEST(Crc32, EmptyOrReversedRangeLeavesTheStateUnchanged)
{
    const char* p = kFox;
    EXPECT_EQ(Crc32Update(0x12345678u, p, p), 0x12345678u);
    // Here the end lies five bytes before the start. Taking the difference as an unsigned size
    // would give a huge length, so the range form has to compare the pointers first.
    EXPECT_EQ(Crc32Update(0x12345678u, p + 5, p), 0x12345678u);
    // The cast picks the overload that takes a size, since a plain 0 could also convert to a null
    // end pointer.
    EXPECT_EQ(Crc32Update(0x12345678u, nullptr, size_t(0)), 0x12345678u);
}

// The byte-at-a-time form the faster paths replaced, kept as the oracle.
static uint32_t ReferenceCrc32Update(uint32_t state, const uint8_t* p, size_t size)
{
    for (size_t i = 0; i < size; ++i)
    {
        // The byte enters at the low end and bits leave from there, so the polynomial is in
        // reflected form. A state of 2 shifts to 1, and a state of 1 shifts to 0 and becomes
        // 0xEDB88320. There is no final step, so the result compares directly with Crc32Update.
        state ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            state = (state & 1u) ? (state >> 1) ^ 0xEDB88320u : state >> 1;
    }
    return state;
}

// Every length around the 8-, 16- and 64-byte steps, at every alignment, from
// random running states, over random bytes and runs of 0x00 and 0xFF; then
// 1 MiB cut at random places.
TEST(Crc32, BitExactWithTheByteAtATimeFormOverRandomAndEdgeInputs)
{
    // The standard fixes the output of mt19937 for a given seed, so a failure comes back on the
    // next run.
    std::mt19937 random(2024);
    // The furthest read is at byte 4096, from offset 0. The offset loop ends by byte 1015, since
    // its longest length is 1000 and its largest offset 15.
    std::vector<uint8_t> bytes(4096 + 64);
    for (int fill = 0; fill < 3; ++fill)
    {
        for (uint8_t& b : bytes)
            b = fill == 0 ? static_cast<uint8_t>(random()) : (fill == 1 ? 0x00 : 0xFF);
        for (size_t length : kBoundaryLengths)
        {
            for (size_t offset = 0; offset < 16; ++offset)
            {
                // The third state is drawn anew for each length and offset. State 0 matters with
                // the zero fill, where the bitwise form stays at 0 throughout.
                for (uint32_t state : {kCrc32Start, 0u, static_cast<uint32_t>(random())})
                {
                    const uint8_t* p = bytes.data() + offset;
                    ASSERT_EQ(Crc32Update(state, p, length), ReferenceCrc32Update(state, p, length))
                        << "length " << length << ", offset " << offset << ", fill " << fill;
                }
            }
        }
        // The step of 61 is odd, so these 51 lengths all leave different remainders modulo 64 and
        // exercise many different tails.
        for (size_t length = 1000; length <= 4096; length += 61)
            ASSERT_EQ(Crc32Update(kCrc32Start, bytes.data(), length), ReferenceCrc32Update(kCrc32Start, bytes.data(), length));
    }

    std::vector<uint8_t> large(1 << 20);
    for (uint8_t& b : large)
        b = static_cast<uint8_t>(random());
    const uint32_t whole = ReferenceCrc32Update(kCrc32Start, large.data(), large.size());
    EXPECT_EQ(Crc32Update(kCrc32Start, large.data(), large.size()), whole);
    for (int trial = 0; trial < 20; ++trial)
    {
        // The cut is at most size - 1, so the second piece has at least one byte, while the first
        // may be empty.
        const size_t cut = random() % large.size();
        const uint32_t state = Crc32Update(kCrc32Start, large.data(), cut);
        ASSERT_EQ(Crc32Update(state, large.data() + cut, large.size() - cut), whole) << cut;
    }
}

// ---- SpookyHash V2 ----

TEST(SpookyHash, Hash32MatchesPublishedVectorsForShortMessages)
{
    // Published SpookyHash V2 results of Hash32 (seed 0) over the first n bytes of
    // the message i + 128, for n = 0 .. 15.
    const uint32_t expected[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233,
                                 0xee193982, 0x54f86f29, 0xc8772d36, 0x9ed60886, 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9};
    const std::vector<uint8_t> message = SpookyTestMessage(16);
    // n is the message length as well as the table index, so the first entry is the hash of no
    // bytes at all.
    for (size_t n = 0; n < std::size(expected); ++n)
        EXPECT_EQ(SpookyHash::Hash32(message.data(), n, 0), expected[n]) << "length " << n;
}

TEST(SpookyHash, Hash64AndHash32AreTheFirstWordWithBothSeedsEqual)
{
    // The lengths fall on both sides of SpookyHash's 192-byte limit, below which it uses a
    // separate short-message routine.
    for (size_t length : {size_t(5), size_t(40), size_t(300)})
    {
        const std::vector<uint8_t> bytes = MixedBytes(length);
        // The narrower forms take one seed, so it has to stand in both words here. Hash32 is then
        // the low half of the first word.
        const Hash128 h = SpookyOf(bytes.data(), length, Hash128(77, 77));
        EXPECT_EQ(SpookyHash::Hash64(bytes.data(), length, 77), h.u64[0]);
        EXPECT_EQ(SpookyHash::Hash32(bytes.data(), length, 77), static_cast<uint32_t>(h.u64[0]));
    }
}

TEST(SpookyHash, IncrementalFormEqualsOneCallOverTheConcatenation)
{
    // 1000 bytes cover the largest entry of kBoundaryLengths.
    const std::vector<uint8_t> bytes = MixedBytes(1000);
    const Hash128 seeds(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
    for (size_t length : kBoundaryLengths)
    {
        const Hash128 whole = SpookyOf(bytes.data(), length, seeds);
        // Two and three pieces, cut so that held bytes cross the 96- and 192-byte marks.
        for (size_t cut : {size_t(0), size_t(1), size_t(15), size_t(95), size_t(96), size_t(100), size_t(191), size_t(192), size_t(250)})
        {
            // Without this check length - cut would wrap to a huge unsigned value. A cut equal to
            // the length is kept and makes both later updates empty.
            if (cut > length)
                continue;
            // Length 193 cut at 100 gives pieces of 100, 46 and 47 bytes, so the second update
            // still ends below 192 and the third crosses it.
            const size_t second = (length - cut) / 2;
            SpookyHash state;
            state.Init(seeds.u64[0], seeds.u64[1]);
            state.Update(bytes.data(), cut);
            state.Update(bytes.data() + cut, second);
            state.Update(bytes.data() + cut + second, length - cut - second);
            Hash128 pieces;
            state.Final(&pieces.u64[0], &pieces.u64[1]);
            EXPECT_EQ(pieces, whole) << "length " << length << " cut " << cut;
        }
    }
}

TEST(SpookyHash, ManySmallUpdatesEqualOneCall)
{
    const std::vector<uint8_t> bytes = MixedBytes(700);
    SpookyHash state;
    state.Init(3, 4);
    // 700 bytes make 53 updates of 13 and a last one of 11, which std::min keeps inside the
    // buffer.
    for (size_t i = 0; i < bytes.size(); i += 13)
        state.Update(bytes.data() + i, std::min<size_t>(13, bytes.size() - i));
    Hash128 pieces;
    state.Final(&pieces.u64[0], &pieces.u64[1]);
    EXPECT_EQ(pieces, SpookyOf(bytes.data(), bytes.size(), Hash128(3, 4)));
}

TEST(SpookyHash, EveryByteAndTheLengthChangeTheResult)
{
    const std::vector<uint8_t> zeros(1000, 0);
    std::set<Hash128> byLength;
    // The contents are all zeros, so the length alone can tell these messages apart. The set drops
    // equal hashes, which is why its size must be 601 for lengths 0 to 600.
    for (size_t length = 0; length <= 600; ++length)
        byLength.insert(SpookyOf(zeros.data(), length));
    EXPECT_EQ(byLength.size(), 601u) << "zero messages of different lengths collide";

    for (size_t length : kBoundaryLengths)
    {
        std::vector<uint8_t> bytes = MixedBytes(length);
        const Hash128 original = SpookyOf(bytes.data(), length);
        for (size_t i = 0; i < length; ++i)
        {
            bytes[i] ^= 0x01;
            EXPECT_NE(SpookyOf(bytes.data(), length), original) << "length " << length << " byte " << i;
            // Flipping the same bit again restores the byte, so each round differs from the
            // original in one place.
            bytes[i] ^= 0x01;
        }
    }
}

TEST(SpookyHash, SeedsAreUsedAndResultsChain)
{
    const std::vector<uint8_t> bytes = MixedBytes(300);
    for (size_t length : {size_t(10), size_t(300)})
    {
        const Hash128 zero = SpookyOf(bytes.data(), length);
        // Each seed word is changed alone, so a hash that ignored one of them would fail.
        EXPECT_NE(SpookyOf(bytes.data(), length, Hash128(1, 0)), zero);
        EXPECT_NE(SpookyOf(bytes.data(), length, Hash128(0, 1)), zero);
    }

    // Hashing field after field into one value: the result of each call seeds the next.
    const uint32_t fields[] = {7, 11, 13};
    // Starts at zero, which matches the default seeds of the first SpookyOf call below.
    Hash128 chained;
    for (uint32_t field : fields)
        SpookyHash::Hash128(&field, sizeof(field), &chained.u64[0], &chained.u64[1]);
    Hash128 expected = SpookyOf(&fields[0], 4);
    expected = SpookyOf(&fields[1], 4, expected);
    expected = SpookyOf(&fields[2], 4, expected);
    EXPECT_EQ(chained, expected);
    // Chaining three 4-byte calls is not the same as one call over the 12 bytes, so the two ways
    // of hashing must not be mixed for one key.
    EXPECT_NE(chained, SpookyOf(fields, sizeof(fields)));
}

TEST(SpookyHash, ResultDoesNotDependOnAlignment)
{
    const std::vector<uint8_t> bytes = MixedBytes(300);
    // Eight spare bytes leave room for the largest shift of 7.
    std::vector<uint8_t> shifted(bytes.size() + 8);
    for (size_t length : {size_t(13), size_t(45), size_t(250)})
    {
        const Hash128 aligned = SpookyOf(bytes.data(), length);
        for (size_t offset = 1; offset < 8; ++offset)
        {
            // The same bytes are copied to each odd address, so a difference can come only from
            // how the hash reads memory.
            std::memcpy(shifted.data() + offset, bytes.data(), length);
            EXPECT_EQ(SpookyOf(shifted.data() + offset, length), aligned) << length << " at +" << offset;
        }
    }
}

// ---- CityHash64 ----

TEST(CityHash64, EmptyInputGivesThePublishedValue)
{
    // With length 0 the pointer must not be read, so null is accepted.
    EXPECT_EQ(CityHash64(nullptr, 0), 0x9AE16A3B2F90404Full);
    EXPECT_EQ(ComputeCityHash64("", 0), 0x9AE16A3B2F90404Full);
}

TEST(CityHash64, EveryByteAndTheLengthChangeTheResult)
{
    // Holds exactly the longest length tested, 600.
    const std::vector<uint8_t> zeros(600, 0);
    std::set<uint64_t> byLength;
    for (size_t length = 0; length <= 600; ++length)
        byLength.insert(CityHash64(zeros.data(), length));
    EXPECT_EQ(byLength.size(), 601u) << "zero messages of different lengths collide";

    for (size_t length : kBoundaryLengths)
    {
        // Exactly sized, so that a sanitizer build catches a read past the end.
        std::vector<uint8_t> bytes = MixedBytes(length);
        const uint64_t original = CityHash64(bytes.data(), length);
        for (size_t i = 0; i < length; ++i)
        {
            // Flips the top bit, which a multiply carries nowhere but out of the byte or into
            // higher ones.
            bytes[i] ^= 0x80;
            EXPECT_NE(CityHash64(bytes.data(), length), original) << "length " << length << " byte " << i;
            bytes[i] ^= 0x80;
        }
    }
}

TEST(CityHash64, ResultDoesNotDependOnAlignment)
{
    const std::vector<uint8_t> bytes = MixedBytes(200);
    std::vector<uint8_t> shifted(bytes.size() + 8);
    // These lengths reach CityHash64's separate routines for up to 16, 17 to 32, 33 to 64 and more
    // than 64 bytes.
    for (size_t length : {size_t(3), size_t(12), size_t(16), size_t(30), size_t(60), size_t(200)})
    {
        const uint64_t aligned = CityHash64(bytes.data(), length);
        for (size_t offset = 1; offset < 8; ++offset)
        {
            std::memcpy(shifted.data() + offset, bytes.data(), length);
            EXPECT_EQ(CityHash64(shifted.data() + offset, length), aligned) << length << " at +" << offset;
        }
    }
}

// ---- XXH32 ----

TEST(XXHash32, MatchesTheLibrarysSanityValues)
{
    // The library's own sanity buffer: byte i is the top byte of 2654435761 * 11400714785074694797^i.
    std::vector<uint8_t> buffer(222);
    uint64_t generator = 2654435761u;
    for (uint8_t& b : buffer)
    {
        // The byte is taken before the multiply, so byte 0 comes from the start value. That fits
        // in 32 bits, which makes byte 0 zero.
        b = static_cast<uint8_t>(generator >> 56);
        generator *= 11400714785074694797ull;
    }
    const uint32_t prime = 2654435761u;
    struct Case
    {
        size_t length;
        uint32_t seed;
        uint32_t hash;
    };
    const Case cases[] = {
        {0, 0, 0x02CC5D05u},
        {0, prime, 0x36B78AE7u},
        {1, 0, 0xCF65B03Eu},
        {1, prime, 0xB4545AA4u},
        // Past the 16-byte stripe, as the linked library computes them.
        {14, 0, 0x1208E7E2u},
        {222, 0, 0x5BD11DBDu},
        {222, prime, 0x58803C5Fu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeXXHash32(buffer.data(), c.length, c.seed), c.hash) << c.length << ", " << c.seed;
    // No bytes and seed 0 must give the first table value even without a buffer.
    EXPECT_EQ(ComputeXXHash32(nullptr, 0, 0), 0x02CC5D05u);
}

TEST(XXHash32, DefaultSeedIsTheEngines)
{
    // Pins the constant, because changing it would change the hashes computed with it.
    EXPECT_EQ(kXXHashDefaultSeed, 0x8F37154Bu);
    EXPECT_NE(ComputeXXHash32("abc", 3, kXXHashDefaultSeed), ComputeXXHash32("abc", 3, 0));
}

// ---- Hash128 ----

TEST(Hash128, OrdersByFirstWordThenSecond)
{
    // Listed in strictly ascending order, so comparing two indices gives the expected answer for
    // each pair. The ~0ull entries would sort first if the words were compared as signed numbers.
    const Hash128 ascending[] = {
        Hash128(0, 0), Hash128(0, 1), Hash128(0, ~0ull), Hash128(1, 0), Hash128(1, 5), Hash128(~0ull, 0), Hash128(~0ull, ~0ull),
    };
    for (size_t i = 0; i < std::size(ascending); ++i)
    {
        for (size_t j = 0; j < std::size(ascending); ++j)
        {
            EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << " < " << j;
            EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << " == " << j;
        }
    }
    // Inserted out of order. (1, 9) must come first although its second word is the largest.
    std::map<Hash128, int> map = {{Hash128(2, 0), 2}, {Hash128(1, 9), 1}, {Hash128(2, 1), 3}};
    std::vector<int> order;
    for (const auto& entry : map)
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Hash128, IsZeroAtConstructionAndServesAsAHashMapKey)
{
    EXPECT_EQ(Hash128(), Hash128(0, 0));
    std::unordered_set<Hash128> set;
    for (uint64_t i = 0; i < 100; ++i)
    {
        set.insert(Hash128(0, i));
        set.insert(Hash128(i, 0));
    }
    // 200 inserts give 199 entries because (0, 0) is inserted twice when i is 0.
    EXPECT_EQ(set.size(), 199u);
    // Equal keys must hash alike, or the set could not find them again.
    EXPECT_EQ(std::hash<Hash128>()(Hash128(3, 4)), std::hash<Hash128>()(Hash128(3, 4)));
    EXPECT_TRUE(set.count(Hash128(0, 42)));
    EXPECT_FALSE(set.count(Hash128(42, 42)));
}

TEST(Hash128, ToStringWritesTheBytesInMemoryOrderAsLowerCaseHex)
{
    struct Case
    {
        Hash128 hash;
        const char* text;
    };
    // Each 64-bit word is written lowest byte first: 0x0123456789ABCDEF starts with "ef", and the
    // 8 in the second word shows up as "08" right after 16 zeros.
    const Case cases[] = {
        {Hash128(), "00000000000000000000000000000000"},
        {Hash128(0, 8), "00000000000000000800000000000000"},
        {Hash128(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull), "efcdab89674523011032547698badcfe"},
    };
    for (const Case& c : cases)
    {
        char text[kHash128StringLength + 1];
        // Filled with a non-hex character so that a digit or terminator left unwritten shows up in
        // the comparison.
        std::memset(text, 'x', sizeof(text));
        Hash128ToString(c.hash, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(Hash128ToString(c.hash), c.text);
    }
}
