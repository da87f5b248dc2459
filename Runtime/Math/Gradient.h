#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

// Four gradient colours, channel by channel (four reds, four greens, ...).
struct GradientColors4
{
    float r[4];
    float g[4];
    float b[4];
    float a[4];
};

// A gradient prepared for fast sampling: the merged key times (0..1,
// non-decreasing up to `count`, the entry at count − 1 being 1), the exact
// colour at each time, and invSpans[j] = 1 / max(times[j] − times[j−1], 1e-6)
// (invSpans[0] = 0). Entries from `count` on hold time 1.
struct GradientLookupTable
{
    static constexpr int kMaxEntries = 16;

    ColorRGBA32 colors[kMaxEntries];
    float times[kMaxEntries];
    float invSpans[kMaxEntries];
    uint32_t count; // 1 to 16
};

// Colour over a 0..1 range: up to eight colour keys (the r, g, b of m_Keys) and
// eight alpha keys (the a of m_Keys), each with a time stored as a 16-bit
// fraction (65535 = 1). The keys of each kind are in time order; evaluation
// uses at most eight of each whatever the counts say.
class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    enum Mode : int32_t
    {
        kModeBlend = 0,
        kModeFixed = 1,
    };

    struct ColorKey
    {
        ColorRGBAf color; // r, g, b used
        float time;       // 0..1
    };
    struct AlphaKey
    {
        float alpha;
        float time; // 0..1
    };

    // Two white colour keys and two alpha keys of 1, at times 0 and 65535;
    // the other six slots zero; blend mode.
    Gradient();

    // A new default gradient on the general heap ("Default" label).
    static Gradient* Create();
    // Null does nothing.
    static void Destroy(Gradient* gradient);
    // The same pointer: true; either null: false; else operator==.
    static bool Equals(const Gradient* a, const Gradient* b);
    // Equal mode and key counts, and equal times and values of the keys in use
    // (r, g, b of the colour keys, a of the alpha keys).
    bool operator==(const Gradient& other) const;
    bool operator!=(const Gradient& other) const { return !(*this == other); }

    // Up to eight keys (more are ignored) sorted by time; times clamped to
    // [0, 1] and rounded to 16-bit fractions. A single key is set at times 0 and
    // 65535; no keys give the default keys of that kind.
    void SetColorKeys(const ColorKey* keys, int count);
    void SetAlphaKeys(const AlphaKey* keys, int count);

    // Fewer than two keys of the kind: two, the second taking the first's
    // value, at times 0 and 65535.
    void EnsureTwoColorKeys();
    void EnsureTwoAlphaKeys();

    // Entry e at time times[e] (0..1). Blend interpolates between the keys
    // around the time; fixed takes the first key at or after it. Channels of a
    // kind with fewer than two keys are 1.
    GradientColors4 EvaluateBlend(const float times[4]) const;
    GradientColors4 EvaluateFixed(const float times[4]) const;
    // Fixed when the mode is not blend, else blend; each channel clamped to
    // [0, 1], times 255, plus 0.5, truncated.
    void EvaluateToColor32(const float times[4], ColorRGBA32 out[4]) const;

    void BuildLookupTable(GradientLookupTable& out) const;

    // Stored as "Gradient", version 2: "key0" to "key7" (colours), "ctime0" to
    // "ctime7" and "atime0" to "atime7" (UInt16 times), "m_Mode" (int),
    // "m_NumColorKeys" and "m_NumAlphaKeys" (UInt8), then alignment. Version 1
    // data held the keys as 8-bit colours.
    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        transfer.SetVersion(2);
        for (int i = 0; i < kMaxKeys; ++i)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                ColorRGBA32 bytes(m_Keys[i]);
                transfer.Transfer(bytes, kKeyNames[i]);
                if (transfer.DidReadLastField())
                    m_Keys[i] = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
            }
            else
                transfer.Transfer(m_Keys[i], kKeyNames[i]);
        }
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
    }

    ColorRGBAf m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;
};
