#include "Runtime/Utilities/Crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;
constexpr int kCrc32Slices = 8;

using Crc32Tables = std::array<std::array<uint32_t, 256>, kCrc32Slices>;

// Table 0 is the byte-at-a-time table; table k advances a byte's CRC through
// k further zero bytes, so eight bytes combine with eight independent lookups.
constexpr Crc32Tables MakeCrc32Tables()
{
    Crc32Tables tables{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
        tables[0][i] = value;
    }
    for (int k = 1; k < kCrc32Slices; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFFu];
    return tables;
}

// Built by the compiler, so the CRC is usable from static initialisers of other
// translation units before any start-up code has run.
constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();
} // namespace

// Eight bytes a step, read as two little-endian words.
static uint32_t Crc32Sliced(uint32_t state, const uint8_t* p, const uint8_t* stop)
{
    const auto& t = kCrc32Tables;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the sliced loop reads little-endian words");
    for (; stop - p >= 8; p += 8)
    {
        uint32_t low;
        uint32_t high;
        memcpy(&low, p, 4);
        memcpy(&high, p + 4, 4);
        low ^= state;
        state = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^ t[3][high & 0xFFu] ^
                t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; p != stop; ++p)
        state = t[0][(state ^ *p) & 0xFFu] ^ (state >> 8);
    return state;
}

#if defined(__x86_64__)
namespace
{
// Folding by carry-less multiplication: the data's 128-bit blocks are
// multiplied forward by x^n mod P (n = 512 or 128 bits, plus and minus the
// CRC's 32) and added into later blocks, which leaves the CRC unchanged; the
// last 16 bytes left and the tail then go through the tables. Constants are
// the bit-reflected x^n mod P shifted left by one, as pclmulqdq wants them.
constexpr uint64_t kFold512Low = 0x154442BD4ull;  // x^(512 + 32)
constexpr uint64_t kFold512High = 0x1C6E41596ull; // x^(512 - 32)
constexpr uint64_t kFold128Low = 0x1751997D0ull;  // x^(128 + 32)
constexpr uint64_t kFold128High = 0x0CCAA009Eull; // x^(128 - 32)

[[gnu::target("pclmul,sse2")]] inline __m128i Crc32Fold(__m128i value, __m128i constants, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x00), _mm_clmulepi64_si128(value, constants, 0x11)),
                         next);
}

[[gnu::target("pclmul,sse2")]] uint32_t Crc32Folded(uint32_t state, const uint8_t* p, const uint8_t* stop)
{
    const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    // The running state enters as the first four bytes of the data, added in.
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    const __m128i fold512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    for (; stop - p >= 64; p += 64)
    {
        x0 = Crc32Fold(x0, fold512, load(p));
        x1 = Crc32Fold(x1, fold512, load(p + 16));
        x2 = Crc32Fold(x2, fold512, load(p + 32));
        x3 = Crc32Fold(x3, fold512, load(p + 48));
    }
    const __m128i fold128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
    __m128i x = Crc32Fold(x0, fold128, x1);
    x = Crc32Fold(x, fold128, x2);
    x = Crc32Fold(x, fold128, x3);
    for (; stop - p >= 16; p += 16)
        x = Crc32Fold(x, fold128, load(p));

    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    return Crc32Sliced(Crc32Sliced(0, rest, rest + 16), p, stop);
}

bool HasCarrylessMultiply()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul");
}
} // namespace
#endif

uint32_t Crc32Update(uint32_t state, const void* first, const void* end)
{
    const uint8_t* p = static_cast<const uint8_t*>(first);
    const uint8_t* stop = static_cast<const uint8_t*>(end);
    // A reversed range hashes nothing rather than walking off through memory.
    if (p == nullptr || stop <= p)
        return state;
#if defined(__x86_64__)
    static const bool s_Folding = HasCarrylessMultiply();
    if (stop - p >= 64 && s_Folding)
        return Crc32Folded(state, p, stop);
#endif
    return Crc32Sliced(state, p, stop);
}
