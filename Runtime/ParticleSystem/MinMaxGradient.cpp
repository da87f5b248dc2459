/*
 * Owns the storage of a colour parameter and evaluates it to four 8-bit colours per call. The mode
 * decides which colours or gradients are read, and gradients are allocated when a mode or an edit
 * first needs them, then kept until assignment or destruction. Evaluation first derives from the
 * gradients' own modes which template instance to run, then switches on the parameter's mode. A
 * gradient that is needed but absent reads as white.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"

// Placement new into a labelled block, so the result must go back through DeleteGradient with the
// same label, not through delete. A null source gives a default gradient.
static Gradient* NewGradient(MemLabelId label, const Gradient* source)
{
    void* block = VELTO_MALLOC_ALIGNED(label, sizeof(Gradient), 16);
    return source != nullptr ? new (block) Gradient(*source) : new (block) Gradient();
}

// Takes the pointer by reference to null it, which makes a second call harmless.
static void DeleteGradient(Gradient*& gradient, MemLabelId label)
{
    if (gradient == nullptr)
        return;
    gradient->~Gradient();
    VELTO_FREE(label, gradient);
    gradient = nullptr;
}

MinMaxGradient::MinMaxGradient(MemLabelId label, uint16_t mode)
    : m_Label(label), m_MinGradient(nullptr), m_MaxGradient(nullptr), minColor(1.0f, 1.0f, 1.0f, 1.0f), maxColor(1.0f, 1.0f, 1.0f, 1.0f),
      minMaxState(mode)
{
    // Reset tests both gradient pointers, so they must already be null here.
    Reset(mode);
}

// A deep copy: each value owns its gradients, allocated under the label it takes from the source.
MinMaxGradient::MinMaxGradient(const MinMaxGradient& other)
    : m_Label(other.m_Label), m_MinGradient(other.m_MinGradient != nullptr ? NewGradient(other.m_Label, other.m_MinGradient) : nullptr),
      m_MaxGradient(other.m_MaxGradient != nullptr ? NewGradient(other.m_Label, other.m_MaxGradient) : nullptr), minColor(other.minColor),
      maxColor(other.maxColor), minMaxState(other.minMaxState)
{
}

MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this == &other)
        return *this;
    // The order matters. The copy is made first, then the old gradients are freed while m_Label is
    // still the label they were allocated under, and only then is the label replaced. After the
    // swap the copy holds null pointers, so its destructor frees nothing.
    MinMaxGradient copy(other);
    FreeGradients();
    minColor = copy.minColor;
    maxColor = copy.maxColor;
    minMaxState = copy.minMaxState;
    m_Label = copy.m_Label;
    std::swap(m_MinGradient, copy.m_MinGradient);
    std::swap(m_MaxGradient, copy.m_MaxGradient);
    return *this;
}

MinMaxGradient::~MinMaxGradient()
{
    FreeGradients();
}

void MinMaxGradient::FreeGradients()
{
    DeleteGradient(m_MaxGradient, m_Label);
    DeleteGradient(m_MinGradient, m_Label);
}

Gradient& MinMaxGradient::EditMaxGradient()
{
    if (m_MaxGradient == nullptr)
        m_MaxGradient = NewGradient(m_Label, nullptr);
    return *m_MaxGradient;
}

Gradient& MinMaxGradient::EditMinGradient()
{
    if (m_MinGradient == nullptr)
        m_MinGradient = NewGradient(m_Label, nullptr);
    return *m_MinGradient;
}

void MinMaxGradient::Reset(uint16_t mode)
{
    minColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Existing gradients are overwritten in place, so references from EditMaxGradient and
    // EditMinGradient stay valid, and storage is kept even if the new mode does not use it.
    if (m_MaxGradient != nullptr)
        *m_MaxGradient = Gradient();
    if (m_MinGradient != nullptr)
        *m_MinGradient = Gradient();
    // Set before the checks below, which read it to decide what to create.
    minMaxState = mode;
    if (UsesMaxGradient())
        EditMaxGradient();
    if (UsesMinGradient())
        EditMinGradient();
}

// A table that the mode does not use, or whose gradient is absent, is left as the caller passed
// it.
void MinMaxGradient::BuildLookupTables(GradientLookupTable& upper, GradientLookupTable& lower) const
{
    switch (minMaxState)
    {
    case kMinMaxGradientGradient:
    case kMinMaxGradientRandomColor:
        if (m_MaxGradient != nullptr)
            m_MaxGradient->BuildLookupTable(upper);
        break;
    case kMinMaxGradientTwoGradients:
        if (m_MaxGradient != nullptr)
            m_MaxGradient->BuildLookupTable(upper);
        if (m_MinGradient != nullptr)
            m_MinGradient->BuildLookupTable(lower);
        break;
    default:
        break;
    }
}

namespace
{
uint8_t LerpByte(uint8_t a, uint8_t b, int32_t s)
{
    // The shift must round negative values down. From 0 to 255, s = 128 gives 32768 >> 8 = 128 and
    // s = 255 gives 65153 >> 8 = 254; from 255 to 0, s = 255 gives -64897 >> 8 = -254, so 1.
    return static_cast<uint8_t>(a + ((s * (static_cast<int32_t>(b) - static_cast<int32_t>(a)) + 128) >> 8));
}

void PackColors(const GradientColors4& colors, ColorRGBA32 out[4])
{
    for (int e = 0; e < 4; ++e)
        out[e] = ColorRGBA32(ColorRGBAf(colors.r[e], colors.g[e], colors.b[e], colors.a[e]));
}

// Fixed alone decides how the gradient is read; its own mode is not consulted, so the caller must
// pick the matching instance.
template <bool Fixed> void EvaluateGradientPacked(const Gradient* gradient, const float t[4], ColorRGBA32 out[4])
{
    if (gradient == nullptr)
    {
        for (int e = 0; e < 4; ++e)
            out[e] = ColorRGBA32(255, 255, 255, 255);
        return;
    }
    PackColors(Fixed ? gradient->EvaluateFixed(t) : gradient->EvaluateBlend(t), out);
}

// The byte fraction of a random fraction: truncated, no half added.
int32_t ByteFraction(float fr)
{
    const float scaled = fr * 255.0f;
    // Clamped before the cast, as converting an out-of-range float to an integer is undefined. The
    // comparison also sends NaN to 0. A fraction of 0.5 gives 127.5 and so 127.
    return scaled > 0.0f ? (scaled < 255.0f ? static_cast<int32_t>(scaled) : 255) : 0;
}
} // namespace

ColorRGBA32 LerpColorBytes(ColorRGBA32 a, ColorRGBA32 b, int32_t s)
{
    return ColorRGBA32(LerpByte(a.r, b.r, s), LerpByte(a.g, b.g, s), LerpByte(a.b, b.b, s), LerpByte(a.a, b.a, s));
}

template <bool LowerFixed, bool UpperFixed> void MinMaxGradient::EvaluateToColor32(const float t[4], const float fr[4], ColorRGBA32 out[4]) const
{
    switch (minMaxState)
    {
    case kMinMaxGradientColor:
    {
        const ColorRGBA32 color(maxColor);
        for (int e = 0; e < 4; ++e)
            out[e] = color;
        break;
    }
    case kMinMaxGradientGradient:
        EvaluateGradientPacked<UpperFixed>(m_MaxGradient, t, out);
        break;
    case kMinMaxGradientTwoColors:
        for (int e = 0; e < 4; ++e)
        {
            const float f = fr[e];
            // Blended in float and packed once, unlike the two-gradient mode, which packs both
            // ends first and blends bytes. The fraction is not clamped here.
            out[e] = ColorRGBA32(ColorRGBAf(minColor.r + f * (maxColor.r - minColor.r), minColor.g + f * (maxColor.g - minColor.g),
                                            minColor.b + f * (maxColor.b - minColor.b), minColor.a + f * (maxColor.a - minColor.a)));
        }
        break;
    case kMinMaxGradientTwoGradients:
    {
        ColorRGBA32 lower[4];
        ColorRGBA32 upper[4];
        EvaluateGradientPacked<LowerFixed>(m_MinGradient, t, lower);
        EvaluateGradientPacked<UpperFixed>(m_MaxGradient, t, upper);
        for (int e = 0; e < 4; ++e)
            out[e] = LerpColorBytes(lower[e], upper[e], ByteFraction(fr[e]));
        break;
    }
    // Mode 4 and any unlisted value: fr serves as the gradient time, while t and both template
    // flags go unused.
    default:
        if (m_MaxGradient != nullptr)
            m_MaxGradient->EvaluateToColor32(fr, out);
        else
            EvaluateGradientPacked<false>(nullptr, fr, out);
        break;
    }
}

// The template's body is in this source file, so other sources can link only to the instances
// listed here.
template void MinMaxGradient::EvaluateToColor32<false, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::EvaluateToColor32<false, true>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::EvaluateToColor32<true, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::EvaluateToColor32<true, true>(const float*, const float*, ColorRGBA32*) const;

bool MinMaxGradient::IsLowerFixed() const
{
    return minMaxState == kMinMaxGradientTwoGradients && m_MinGradient != nullptr && m_MinGradient->m_Mode != Gradient::kModeBlend;
}

bool MinMaxGradient::IsUpperFixed() const
{
    // Also true in mode 4 for a gradient that is not blended, though evaluation ignores the flag
    // there.
    return UsesMaxGradient() && m_MaxGradient != nullptr && m_MaxGradient->m_Mode != Gradient::kModeBlend;
}

// Both flags are worked out again for every four colours; a loop over many groups can query them
// once and call the instance directly.
void MinMaxGradient::EvaluateToColor32(const float t[4], const float fr[4], ColorRGBA32 out[4]) const
{
    const bool lower = IsLowerFixed();
    const bool upper = IsUpperFixed();
    if (lower)
        upper ? EvaluateToColor32<true, true>(t, fr, out) : EvaluateToColor32<true, false>(t, fr, out);
    else
        upper ? EvaluateToColor32<false, true>(t, fr, out) : EvaluateToColor32<false, false>(t, fr, out);
}
