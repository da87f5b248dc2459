/*
 * Computes a 128-bit hash from a byte range and two 64-bit seeds, in one call or piece by piece.
 * Short messages go through ShortHash on four words of state; long ones spread the seeds over
 * twelve words with SeedState, run Mix on each whole block and close with EndWithTail. The
 * incremental form holds bytes back in m_Data until it has two blocks' worth, because only then is
 * it known that the long path applies. Init has to come before the first Update, while Final
 * changes no member and can be called between updates. A change to a rotation, an index or the
 * order of steps changes the hashes.
 */
#include "Runtime/Utilities/SpookyHash.h"

#include <bit>
#include <cstring>

// Load64, Load32 and Mix copy bytes straight into integers, so the byte order of the machine
// decides the value. With the other order the same message would hash differently.
static_assert(std::endian::native == std::endian::little, "SpookyHash reads its input as little-endian words");

namespace
{
constexpr size_t kNumVars = SpookyHash::kNumVars;
constexpr size_t kBlockSize = SpookyHash::kBlockSize;
constexpr size_t kBufferSize = SpookyHash::kBufferSize;
// Odd, with irregular bits; used where a seed-independent constant is needed.
constexpr uint64_t kConst = 0xDEADBEEFDEADBEEFull;

inline uint64_t Rot64(uint64_t x, int k)
{
    return std::rotl(x, k);
}

// Goes through memcpy so that p needs no alignment; callers pass arbitrary byte addresses.
inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The mixing steps are laid out one round a line, as the algorithm is published.
// clang-format off

// One 96-byte block into the 12-word state.
void Mix(const uint8_t* block, uint64_t* s)
{
    // A local copy lets the block start at any address, including the middle of the caller's
    // message.
    uint64_t d[kNumVars];
    std::memcpy(d, block, sizeof(d));
    // Round i follows one pattern, with indices modulo 12: add input word i to s[i], xor s[i+10]
    // into s[i+2], xor s[i] into s[i+11], rotate s[i], then add s[i+1] to s[i+11]. Each round
    // reads what earlier ones wrote, so the lines can't be reordered.
    s[0] += d[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = Rot64(s[0], 11);   s[11] += s[1];
    s[1] += d[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = Rot64(s[1], 32);   s[0] += s[2];
    s[2] += d[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = Rot64(s[2], 43);   s[1] += s[3];
    s[3] += d[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = Rot64(s[3], 31);   s[2] += s[4];
    s[4] += d[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = Rot64(s[4], 17);   s[3] += s[5];
    s[5] += d[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = Rot64(s[5], 28);   s[4] += s[6];
    s[6] += d[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = Rot64(s[6], 39);   s[5] += s[7];
    s[7] += d[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = Rot64(s[7], 57);   s[6] += s[8];
    s[8] += d[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = Rot64(s[8], 55);   s[7] += s[9];
    s[9] += d[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = Rot64(s[9], 54);   s[8] += s[10];
    s[10] += d[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = Rot64(s[10], 22); s[9] += s[11];
    s[11] += d[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = Rot64(s[11], 46); s[10] += s[0];
}

// Stirs the twelve words among themselves without taking input. One pass isn't the whole finish:
// End runs it three times.
void EndPartial(uint64_t* h)
{
    h[11] += h[1]; h[2] ^= h[11];  h[1] = Rot64(h[1], 44);
    h[0] += h[2];  h[3] ^= h[0];   h[2] = Rot64(h[2], 15);
    h[1] += h[3];  h[4] ^= h[1];   h[3] = Rot64(h[3], 34);
    h[2] += h[4];  h[5] ^= h[2];   h[4] = Rot64(h[4], 21);
    h[3] += h[5];  h[6] ^= h[3];   h[5] = Rot64(h[5], 38);
    h[4] += h[6];  h[7] ^= h[4];   h[6] = Rot64(h[6], 33);
    h[5] += h[7];  h[8] ^= h[5];   h[7] = Rot64(h[7], 10);
    h[6] += h[8];  h[9] ^= h[6];   h[8] = Rot64(h[8], 13);
    h[7] += h[9];  h[10] ^= h[7];  h[9] = Rot64(h[9], 38);
    h[8] += h[10]; h[11] ^= h[8];  h[10] = Rot64(h[10], 53);
    h[9] += h[11]; h[0] ^= h[9];   h[11] = Rot64(h[11], 42);
    h[10] += h[0]; h[1] ^= h[10];  h[0] = Rot64(h[0], 54);
}

// Mixes the short path's four words in place, between two additions of input. The reference
// parameters are both input and output.
void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

// Closes the short path after the last bytes and the length have been added; ShortHash returns its
// first two words.
void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

// clang-format on

// The last, zero-padded block (its final byte holds the count of real bytes) and the final mixing.
void End(const uint8_t* block, uint64_t* h)
{
    uint64_t d[kNumVars];
    std::memcpy(d, block, sizeof(d));
    for (size_t i = 0; i < kNumVars; ++i)
        h[i] += d[i];
    // Three passes are part of the hash's definition, so dropping or adding one changes the
    // results of long messages.
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

// Messages under kBufferSize bytes: 32-byte steps on four words of state.
void ShortHash(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    // For 50 bytes the remainder is 18: one 32-byte step, then the 16-byte step, which leaves 2
    // bytes for the switch. Below 16 bytes both steps are skipped and the switch sees the whole
    // message.
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            // The first 16 bytes go into c and d before the mix and the other 16 into a and b
            // after it, so these last two words are stirred in by the next ShortMix or by
            // ShortEnd.
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The last 0..15 bytes, and the length in the top byte of d.
    d += static_cast<uint64_t>(length) << 56;
    // Each case adds its highest byte and falls through to the lower ones, so nothing past the
    // message is read. In d, bytes 8 to 14 take bits 0 to 55, which leaves the top byte to the
    // length; that is below 192 here and fits.
    switch (remainder)
    {
    case 15:
        d += static_cast<uint64_t>(p[14]) << 48;
        [[fallthrough]];
    case 14:
        d += static_cast<uint64_t>(p[13]) << 40;
        [[fallthrough]];
    case 13:
        d += static_cast<uint64_t>(p[12]) << 32;
        [[fallthrough]];
    // Takes bytes 8 to 11 in one load and bytes 0 to 7 in another, then breaks, as the cases below
    // would add the same bytes again.
    case 12:
        d += Load32(p + 8);
        c += Load64(p);
        break;
    case 11:
        d += static_cast<uint64_t>(p[10]) << 16;
        [[fallthrough]];
    case 10:
        d += static_cast<uint64_t>(p[9]) << 8;
        [[fallthrough]];
    case 9:
        d += static_cast<uint64_t>(p[8]);
        [[fallthrough]];
    case 8:
        c += Load64(p);
        break;
    case 7:
        c += static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        c += static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        c += static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        c += Load32(p);
        break;
    case 3:
        c += static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        c += static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        c += static_cast<uint64_t>(p[0]);
        break;
    // No bytes are left, so p isn't read; an empty message therefore never touches its pointer.
    case 0:
        c += kConst;
        d += kConst;
        break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

// Fills the twelve words in groups of three: seed1, seed2, constant.
void SeedState(uint64_t seed1, uint64_t seed2, uint64_t* h)
{
    h[0] = h[3] = h[6] = h[9] = seed1;
    h[1] = h[4] = h[7] = h[10] = seed2;
    h[2] = h[5] = h[8] = h[11] = kConst;
}

// Pads the last partial block (fewer than kBlockSize bytes) and finishes the state.
void EndWithTail(const uint8_t* tail, size_t tailLength, uint64_t* h)
{
    uint8_t block[kBlockSize];
    std::memcpy(block, tail, tailLength);
    // tailLength is at most 95, so at least one byte is cleared and the count stored in the last
    // byte never overwrites data. A tail of 8 bytes gives 8 data bytes, 87 zeros and the value 8.
    std::memset(block + tailLength, 0, kBlockSize - tailLength);
    block[kBlockSize - 1] = static_cast<uint8_t>(tailLength);
    End(block, h);
}
} // namespace

void SpookyHash::Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    if (length < kBufferSize)
    {
        ShortHash(p, length, hash1, hash2);
        return;
    }

    uint64_t h[kNumVars];
    SeedState(*hash1, *hash2, h);
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);
    // Runs even when the length is a multiple of the block size: 192 bytes give two mixed blocks
    // and then an all-zero closing block.
    EndWithTail(end, length % kBlockSize, h);
    *hash1 = h[0];
    *hash2 = h[1];
}

uint64_t SpookyHash::Hash64(const void* message, size_t length, uint64_t seed)
{
    uint64_t hash1 = seed;
    uint64_t hash2 = seed;
    Hash128(message, length, &hash1, &hash2);
    return hash1;
}

uint32_t SpookyHash::Hash32(const void* message, size_t length, uint32_t seed)
{
    uint64_t hash1 = seed;
    uint64_t hash2 = seed;
    Hash128(message, length, &hash1, &hash2);
    return static_cast<uint32_t>(hash1);
}

// Sets just the first two state words. They hold the bare seeds until 192 bytes have arrived;
// after that m_State holds all twelve mixed words.
void SpookyHash::Init(uint64_t seed1, uint64_t seed2)
{
    m_Length = 0;
    m_Remainder = 0;
    m_State[0] = seed1;
    m_State[1] = seed2;
}

void SpookyHash::Update(const void* message, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    uint8_t* held = reinterpret_cast<uint8_t*>(m_Data);
    size_t newLength = length + m_Remainder;

    // Too little for two blocks yet: keep it for later.
    if (newLength < kBufferSize)
    {
        // With a zero length the message pointer may be null, which memcpy doesn't allow.
        if (length != 0)
            std::memcpy(held + m_Remainder, p, length);
        m_Length += length;
        m_Remainder = newLength;
        return;
    }

    uint64_t h[kNumVars];
    // m_Length still excludes this call's bytes. Below 192 no block has been mixed and the state
    // is just the seeds, so this test has to come before the addition below.
    if (m_Length < kBufferSize)
        SeedState(m_State[0], m_State[1], h);
    else
        std::memcpy(h, m_State, sizeof(h));
    m_Length += length;

    if (m_Remainder != 0)
    {
        // Fills the held bytes up to exactly two blocks. With 100 held and 150 new bytes, 92
        // complete the pair and 58 remain, which are then held from the start of m_Data. The early
        // return above guarantees that enough new bytes exist.
        size_t prefix = kBufferSize - m_Remainder;
        std::memcpy(held + m_Remainder, p, prefix);
        Mix(held, h);
        Mix(held + kBlockSize, h);
        p += prefix;
        length -= prefix;
    }

    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);

    m_Remainder = length % kBlockSize;
    if (m_Remainder != 0)
        std::memcpy(held, end, m_Remainder);
    std::memcpy(m_State, h, sizeof(h));
}

void SpookyHash::Final(uint64_t* hash1, uint64_t* hash2) const
{
    const uint8_t* held = reinterpret_cast<const uint8_t*>(m_Data);
    // Nothing has been mixed yet, so m_Data holds the entire message and the short path gives the
    // one-call result.
    if (m_Length < kBufferSize)
    {
        *hash1 = m_State[0];
        *hash2 = m_State[1];
        ShortHash(held, m_Length, hash1, hash2);
        return;
    }

    // Works on a copy, which keeps m_State ready for further updates.
    uint64_t h[kNumVars];
    std::memcpy(h, m_State, sizeof(h));
    size_t remainder = m_Remainder;
    // Short updates after the first two blocks can leave more than one block held.
    if (remainder >= kBlockSize)
    {
        // With 118 bytes held, one block is mixed here and 22 bytes go to EndWithTail, which takes
        // less than a full block.
        Mix(held, h);
        held += kBlockSize;
        remainder -= kBlockSize;
    }
    EndWithTail(held, remainder, h);
    *hash1 = h[0];
    *hash2 = h[1];
}
