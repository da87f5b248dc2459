#include "Runtime/Math/Half.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

// Array conversions. Every form gives the scalar conversion's bits for every
// input; the tests hold each form against the scalar one over every half and
// over floats around every rounding point.

namespace
{
void FloatsToHalvesScalar(const float* source, uint16_t* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = FloatToHalf(source[i]);
}

void HalvesToFloatsScalar(const uint16_t* source, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = HalfToFloat(source[i]);
}

constexpr HalfArrayConverters kScalarHalfConverters = {FloatsToHalvesScalar, HalvesToFloatsScalar};

#if defined(__x86_64__)
// Four floats to four halves in 32-bit lanes, with the scalar rounding and no
// branch. A normal result is the magnitude rebiased plus half of the dropped
// bits, shifted (ties go up in magnitude, a carry moves into the exponent) and
// capped at infinity. A result in the subnormal range is |x| x 2^24 rounded
// half up through its integer part and its exact fraction; every step there is
// exact, so neither the rounding mode nor flushed denormals change it. NaNs
// keep their top payload bits and get 0x100. The lanes come back sign-extended
// from 16 bits, so that a signed saturating pack keeps every pattern.
inline __m128i FloatsToHalvesFourSSE2(__m128 values)
{
    const __m128i bits = _mm_castps_si128(values);
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i sign = _mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0x8000));

    __m128i normal = _mm_srli_epi32(_mm_add_epi32(magnitude, _mm_set1_epi32(0x1000 - 0x38000000)), 13);
    const __m128i overflow = _mm_cmpgt_epi32(normal, _mm_set1_epi32(0x7C00));
    normal = _mm_or_si128(_mm_andnot_si128(overflow, normal), _mm_and_si128(overflow, _mm_set1_epi32(0x7C00)));

    const __m128 scaled = _mm_mul_ps(_mm_castsi128_ps(magnitude), _mm_set1_ps(0x1p24f));
    const __m128i whole = _mm_cvttps_epi32(scaled);
    const __m128 fraction = _mm_sub_ps(scaled, _mm_cvtepi32_ps(whole));
    const __m128i roundUp = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)));
    const __m128i subnormal = _mm_sub_epi32(whole, roundUp);

    const __m128i isSubnormal = _mm_cmpgt_epi32(_mm_set1_epi32(0x38800000), magnitude);
    __m128i result = _mm_or_si128(_mm_andnot_si128(isSubnormal, normal), _mm_and_si128(isSubnormal, subnormal));
    const __m128i isNaN = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7F800000));
    const __m128i payload = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(magnitude, 13), _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0x100));
    result = _mm_or_si128(result, _mm_and_si128(isNaN, payload));
    result = _mm_or_si128(result, sign);
    return _mm_srai_epi32(_mm_slli_epi32(result, 16), 16);
}

// Four halves (in the low 16 bits of 32-bit lanes) to four floats, exactly:
// the exponent rebiased by 112, or moved to 255 for infinities and NaNs with
// their payload; zero and subnormals as mantissa x 2^-24, exact in any
// rounding mode.
inline __m128 HalvesToFloatsFourSSE2(__m128i halves)
{
    const __m128i sign = _mm_slli_epi32(_mm_and_si128(halves, _mm_set1_epi32(0x8000)), 16);
    const __m128i shifted = _mm_slli_epi32(_mm_and_si128(halves, _mm_set1_epi32(0x7FFF)), 13);
    const __m128i exponent = _mm_and_si128(shifted, _mm_set1_epi32(0x0F800000));
    const __m128i isSpecial = _mm_cmpeq_epi32(exponent, _mm_set1_epi32(0x0F800000));
    const __m128i rebias = _mm_add_epi32(_mm_set1_epi32(0x38000000), _mm_and_si128(isSpecial, _mm_set1_epi32(0x38000000)));
    const __m128i normal = _mm_add_epi32(shifted, rebias);
    const __m128 small = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(halves, _mm_set1_epi32(0x3FF))), _mm_set1_ps(0x1p-24f));
    const __m128i isSmall = _mm_cmpeq_epi32(exponent, _mm_setzero_si128());
    const __m128i bits = _mm_or_si128(_mm_andnot_si128(isSmall, normal), _mm_and_si128(isSmall, _mm_castps_si128(small)));
    return _mm_castsi128_ps(_mm_or_si128(bits, sign));
}

void FloatsToHalvesSSE2(const float* source, uint16_t* destination, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i low = FloatsToHalvesFourSSE2(_mm_loadu_ps(source + i));
        const __m128i high = FloatsToHalvesFourSSE2(_mm_loadu_ps(source + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm_packs_epi32(low, high));
    }
    FloatsToHalvesScalar(source + i, destination + i, count - i);
}

void HalvesToFloatsSSE2(const uint16_t* source, float* destination, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i halves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_ps(destination + i, HalvesToFloatsFourSSE2(_mm_unpacklo_epi16(halves, _mm_setzero_si128())));
        _mm_storeu_ps(destination + i + 4, HalvesToFloatsFourSSE2(_mm_unpackhi_epi16(halves, _mm_setzero_si128())));
    }
    HalvesToFloatsScalar(source + i, destination + i, count - i);
}

constexpr HalfArrayConverters kSSE2HalfConverters = {FloatsToHalvesSSE2, HalvesToFloatsSSE2};

// The F16C instructions round ties to even and quieten NaNs. Setting the
// lowest mantissa bit of every finite input turns an exact tie into a value
// just above it and moves no other value across a rounding point (at least 13
// bits are dropped), so ties go away from zero as in the scalar conversion.
// Infinities are left alone; a group of eight that holds a NaN goes through
// the scalar conversion, which keeps the payload its own way.
[[gnu::target("avx,f16c")]] void FloatsToHalvesF16C(const float* source, uint16_t* destination, size_t count)
{
    const __m256 magnitudeMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 infinity = _mm256_castsi256_ps(_mm256_set1_epi32(0x7F800000));
    const __m256 lowestBit = _mm256_castsi256_ps(_mm256_set1_epi32(1));
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 values = _mm256_loadu_ps(source + i);
        const __m256 finite = _mm256_cmp_ps(_mm256_and_ps(values, magnitudeMask), infinity, _CMP_LT_OQ);
        if (_mm256_movemask_ps(_mm256_cmp_ps(values, values, _CMP_UNORD_Q)) != 0) [[unlikely]]
        {
            FloatsToHalvesScalar(source + i, destination + i, 8);
            continue;
        }
        const __m256 sticky = _mm256_or_ps(values, _mm256_and_ps(finite, lowestBit));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), _mm256_cvtps_ph(sticky, _MM_FROUND_TO_NEAREST_INT));
    }
    FloatsToHalvesScalar(source + i, destination + i, count - i);
}

// Exact for every half but NaNs, which the instruction quietens; a group of
// eight that holds a NaN goes through the scalar conversion.
[[gnu::target("avx,f16c")]] void HalvesToFloatsF16C(const uint16_t* source, float* destination, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i halves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i magnitude = _mm_and_si128(halves, _mm_set1_epi16(0x7FFF));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(magnitude, _mm_set1_epi16(0x7C00))) != 0) [[unlikely]]
        {
            HalvesToFloatsScalar(source + i, destination + i, 8);
            continue;
        }
        _mm256_storeu_ps(destination + i, _mm256_cvtph_ps(halves));
    }
    HalvesToFloatsScalar(source + i, destination + i, count - i);
}

constexpr HalfArrayConverters kF16CHalfConverters = {FloatsToHalvesF16C, HalvesToFloatsF16C};

// Asked through cpuid, which every compiler offers (clang's builtin does not
// know "f16c"): AVX and F16C present, and the system saves the AVX registers.
bool HasF16C()
{
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    const unsigned int osxsave = 1u << 27;
    const unsigned int avx = 1u << 28;
    const unsigned int f16c = 1u << 29;
    if ((ecx & (osxsave | avx | f16c)) != (osxsave | avx | f16c))
        return false;
    unsigned int xcr0Low = 0;
    unsigned int xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    return (xcr0Low & 0x6u) == 0x6u;
}
#endif
} // namespace

const HalfArrayConverters& GetScalarHalfArrayConverters()
{
    return kScalarHalfConverters;
}

const HalfArrayConverters* GetSSE2HalfArrayConverters()
{
#if defined(__x86_64__)
    return &kSSE2HalfConverters;
#else
    return nullptr;
#endif
}

const HalfArrayConverters* GetF16CHalfArrayConverters()
{
#if defined(__x86_64__)
    static const bool s_HasF16C = HasF16C();
    return s_HasF16C ? &kF16CHalfConverters : nullptr;
#else
    return nullptr;
#endif
}

const HalfArrayConverters& GetHalfArrayConverters()
{
    static const HalfArrayConverters& s_Converters = []() -> const HalfArrayConverters&
    {
        if (const HalfArrayConverters* f16c = GetF16CHalfArrayConverters())
            return *f16c;
        if (const HalfArrayConverters* sse2 = GetSSE2HalfArrayConverters())
            return *sse2;
        return kScalarHalfConverters;
    }();
    return s_Converters;
}
