/*
 * Stores colour and alpha keys as 16-bit times plus float values and evaluates them at four times
 * per call, blended or stepped. The setters sort and quantise their input, and evaluation relies
 * on that time order. Colour and alpha are two independent key lists sharing the m_Keys slots, so
 * one template runs once for r, g, b and once for a. BuildLookupTable merges the times of both
 * lists and samples them through EvaluateToColor32.
 */
#include "Runtime/Math/Gradient.h"

#include <algorithm>
#include <bit>
#include <new>

#include "Runtime/Allocator/Memory.h"

namespace
{
constexpr uint16_t kGradientTimeMax = 65535;
// 1/65535 as the single-precision bits 0x37800080.
const float kColorTimeScale = std::bit_cast<float>(0x37800080u);
constexpr float kMinSpan = 0.000001f;

int UsedKeys(uint8_t count)
{
    // The counts are public bytes that Transfer can fill with up to 255; the cap keeps loops
    // inside the eight slots, so 200 counts as 8.
    return count < Gradient::kMaxKeys ? count : Gradient::kMaxKeys;
}

uint16_t TimeToFraction(float time)
{
    // Clamping first keeps the result within 16 bits: 1 becomes 65535.5 and truncates to 65535,
    // while 0.5 becomes 32768. NaN fails the first comparison and gives 0.
    const float clamped = time > 0.0f ? (time < 1.0f ? time : 1.0f) : 0.0f;
    return static_cast<uint16_t>(clamped * 65535.0f + 0.5f);
}

// The channel c (0 r, 1 g, 2 b, 3 a) of four results.
float* Channel(GradientColors4& colors, int c)
{
    float* channels[4] = {colors.r, colors.g, colors.b, colors.a};
    return channels[c];
}

// One kind of key (colour channels first..last, or alpha) of a gradient
// evaluated at four times, into `out`. Entries keep 1 with fewer than two keys.
template <bool kFixed>
void EvaluateKind(const Gradient& gradient, const uint16_t* keyTimes, int count, int firstChannel, int lastChannel, const float times[4],
                  GradientColors4& out)
{
    // The code below also needs two keys, because blending reads the pair j - 1 and j.
    if (count < 2)
        return;
    float keyTime[Gradient::kMaxKeys];
    for (int i = 0; i < count; ++i)
        keyTime[i] = static_cast<float>(keyTimes[i]);

    float clamped[4];
    for (int e = 0; e < 4; ++e)
    {
        // Times move to the 0..65535 scale of the keys and are held between the first and last
        // key, so a time outside the keys takes the nearest end's value.
        const float t = times[e] * 65535.0f;
        const float low = t > keyTime[0] ? t : keyTime[0]; // NaN takes the first time
        clamped[e] = low < keyTime[count - 1] ? low : keyTime[count - 1];
    }

    // Blending starts at key 1 because segment j runs from key j - 1 to key j. The loop skips keys
    // that lie before all four times; the clamp above guarantees a stop at the last key or sooner.
    int k = kFixed ? 0 : 1;
    for (; k < count; ++k)
        if (clamped[0] <= keyTime[k] || clamped[1] <= keyTime[k] || clamped[2] <= keyTime[k] || clamped[3] <= keyTime[k])
            break;

    // Each pass writes every unsettled entry, and an entry settles once key j reaches its time, so
    // later passes replace provisional values. With keys at 0, 30000 and 65535, an entry at 40000
    // may first get key 1's value, because f is capped at 1, and then settles on the next pass
    // with f = 10000 / 35535, about 0.28.
    bool settled[4] = {false, false, false, false};
    for (int j = k; j < count; ++j)
    {
        for (int e = 0; e < 4; ++e)
        {
            if (settled[e])
                continue;
            for (int c = firstChannel; c <= lastChannel; ++c)
            {
                const float to = gradient.m_Keys[j][c];
                if (kFixed)
                {
                    Channel(out, c)[e] = to;
                }
                else
                {
                    const float from = gradient.m_Keys[j - 1][c];
                    // Two keys at the same time have a span of zero; the floor prevents 0 / 0,
                    // which would make f NaN.
                    const float span = std::max(keyTime[j] - keyTime[j - 1], kMinSpan);
                    const float f = std::min((clamped[e] - keyTime[j - 1]) / span, 1.0f);
                    Channel(out, c)[e] = from + f * (to - from);
                }
            }
        }
        bool all = true;
        for (int e = 0; e < 4; ++e)
        {
            settled[e] = settled[e] || keyTime[j] >= clamped[e];
            all = all && settled[e];
        }
        if (all)
            break;
    }
}

template <bool kFixed> GradientColors4 Evaluate(const Gradient& gradient, const float times[4])
{
    GradientColors4 out;
    for (int c = 0; c < 4; ++c)
        for (int e = 0; e < 4; ++e)
            Channel(out, c)[e] = 1.0f;
    EvaluateKind<kFixed>(gradient, gradient.m_ColorTimes, UsedKeys(gradient.m_NumColorKeys), 0, 2, times, out);
    EvaluateKind<kFixed>(gradient, gradient.m_AlphaTimes, UsedKeys(gradient.m_NumAlphaKeys), 3, 3, times, out);
    return out;
}

template <class Key> void SortKeys(Key* keys, int count)
{
    // Stability keeps keys with equal times in the caller's order, which decides the colours on
    // either side of a hard step.
    std::stable_sort(keys, keys + count, [](const Key& a, const Key& b) { return a.time < b.time; });
}
} // namespace

Gradient::Gradient() : m_Keys(), m_ColorTimes(), m_AlphaTimes(), m_NumColorKeys(2), m_NumAlphaKeys(2), m_Mode(kModeBlend)
{
    for (ColorRGBAf& key : m_Keys)
        key = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    m_Keys[0] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_ColorTimes[1] = kGradientTimeMax;
    m_AlphaTimes[1] = kGradientTimeMax;
}

Gradient* Gradient::Create()
{
    void* memory = AllocateMemory(sizeof(Gradient), alignof(Gradient), kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) Gradient();
}

void Gradient::Destroy(Gradient* gradient)
{
    if (gradient == nullptr)
        return;
    // Create used placement new on labelled memory, so the destructor is called by hand and the
    // memory goes back under the same label.
    gradient->~Gradient();
    FreeMemory(gradient, kMemDefault, __FILE__, __LINE__);
}

bool Gradient::Equals(const Gradient* a, const Gradient* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return *a == *b;
}

bool Gradient::operator==(const Gradient& other) const
{
    if (m_Mode != other.m_Mode || m_NumColorKeys != other.m_NumColorKeys || m_NumAlphaKeys != other.m_NumAlphaKeys)
        return false;
    // Slots past the count may hold leftovers from an earlier, longer key list, so they must not
    // affect equality.
    for (int i = 0; i < UsedKeys(m_NumColorKeys); ++i)
    {
        const ColorRGBAf& x = m_Keys[i];
        const ColorRGBAf& y = other.m_Keys[i];
        if (m_ColorTimes[i] != other.m_ColorTimes[i] || x.r != y.r || x.g != y.g || x.b != y.b)
            return false;
    }
    for (int i = 0; i < UsedKeys(m_NumAlphaKeys); ++i)
        if (m_AlphaTimes[i] != other.m_AlphaTimes[i] || m_Keys[i].a != other.m_Keys[i].a)
            return false;
    return true;
}

void Gradient::SetColorKeys(const ColorKey* keys, int count)
{
    if (count <= 0)
    {
        const ColorKey white[1] = {{ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0.0f}};
        // Recurses once only: the single key takes the path below that spreads it over the whole
        // range.
        return SetColorKeys(white, 1);
    }
    ColorKey sorted[kMaxKeys];
    // The cut to eight comes before the sort, so the first eight keys in the caller's order are
    // kept, not the eight earliest.
    const int used = count < kMaxKeys ? count : kMaxKeys;
    std::copy(keys, keys + used, sorted);
    SortKeys(sorted, used);
    for (int i = 0; i < used; ++i)
    {
        // Only r, g and b are written, because the a of the same slot belongs to the alpha keys.
        m_Keys[i].r = sorted[i].color.r;
        m_Keys[i].g = sorted[i].color.g;
        m_Keys[i].b = sorted[i].color.b;
        m_ColorTimes[i] = TimeToFraction(sorted[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(used);
    if (used == 1)
    {
        m_NumColorKeys = 0;
        // The key's own time is replaced here: a single key at 0.3 ends up at 0 and 65535 with one
        // colour throughout.
        EnsureTwoColorKeys();
    }
}

void Gradient::SetAlphaKeys(const AlphaKey* keys, int count)
{
    if (count <= 0)
    {
        const AlphaKey opaque[1] = {{1.0f, 0.0f}};
        return SetAlphaKeys(opaque, 1);
    }
    AlphaKey sorted[kMaxKeys];
    const int used = count < kMaxKeys ? count : kMaxKeys;
    std::copy(keys, keys + used, sorted);
    SortKeys(sorted, used);
    for (int i = 0; i < used; ++i)
    {
        m_Keys[i].a = sorted[i].alpha;
        m_AlphaTimes[i] = TimeToFraction(sorted[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(used);
    if (used == 1)
    {
        m_NumAlphaKeys = 0;
        EnsureTwoAlphaKeys();
    }
}

void Gradient::EnsureTwoColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = kGradientTimeMax;
}

void Gradient::EnsureTwoAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = kGradientTimeMax;
}

GradientColors4 Gradient::EvaluateBlend(const float times[4]) const
{
    return Evaluate<false>(*this, times);
}

GradientColors4 Gradient::EvaluateFixed(const float times[4]) const
{
    return Evaluate<true>(*this, times);
}

void Gradient::EvaluateToColor32(const float times[4], ColorRGBA32 out[4]) const
{
    const GradientColors4 colors = m_Mode != kModeBlend ? EvaluateFixed(times) : EvaluateBlend(times);
    for (int e = 0; e < 4; ++e)
        out[e] = ColorRGBA32(ColorRGBAf(colors.r[e], colors.g[e], colors.b[e], colors.a[e]));
}

void Gradient::BuildLookupTable(GradientLookupTable& out) const
{
    // Eight colour and eight alpha times at most make 16 entries, exactly the table's capacity.
    float* times = out.times;
    int count = 0;
    for (int i = 0; i < UsedKeys(m_NumColorKeys); ++i)
        times[count++] = static_cast<float>(m_ColorTimes[i]) * kColorTimeScale;
    for (int i = 0; i < UsedKeys(m_NumAlphaKeys); ++i)
        times[count++] = static_cast<float>(m_AlphaTimes[i]) / 65535.0f;

    // A duplicate is overwritten by the last entry and j stays put, because the moved value needs
    // checking too. 0, 1, 0, 1 shrinks to 0, 1. This loses the time order, which the sort below
    // restores.
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count;)
        {
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;
        }
    }

    // The table's fixed-mode sampling expects every time one step (1/65535)
    // earlier.
    if (m_Mode == kModeFixed)
        for (int i = 0; i < count; ++i)
            times[i] -= kColorTimeScale;

    if (count < 2)
    {
        times[count++] = 1.0f;
    }
    else
    {
        // The closing 1 is appended while there is room, otherwise it replaces the latest time. A
        // default gradient in blend mode merges to 0, 1 and so ends as 0, 1, 1 with a count of 3.
        std::sort(times, times + count);
        if (count < GradientLookupTable::kMaxEntries)
            times[count++] = 1.0f;
        else
            times[count - 1] = 1.0f;
    }
    // The sampling loop below covers all 16 entries, so the unused ones need a defined time.
    for (int i = count; i < GradientLookupTable::kMaxEntries; ++i)
        times[i] = 1.0f;

    // A fixed-mode time shifted just below 0 is still valid here, since evaluation clamps it to
    // the first key.
    for (int i = 0; i < GradientLookupTable::kMaxEntries; i += 4)
        EvaluateToColor32(times + i, out.colors + i);
    out.count = static_cast<uint32_t>(count);
    out.invSpans[0] = 0.0f;
    for (int j = 1; j < GradientLookupTable::kMaxEntries; ++j)
        out.invSpans[j] = 1.0f / std::max(times[j] - times[j - 1], kMinSpan);
}
