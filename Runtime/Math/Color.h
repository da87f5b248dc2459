/*
 * Defines a float colour and an 8-bit colour with the conversions, arithmetic and serialization
 * that go with them. Arithmetic is done on floats and may leave [0, 1]; values are clamped and
 * rounded only on the way to bytes. Both types depend on their four channels lying next to each
 * other in memory, for indexing and, in the byte colour, for copying to and from a 32-bit word.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Float colour (r, g, b, a), not clamped.
struct ColorRGBAf
{
    float r, g, b, a;

    // Leaves the channels uninitialized when a variable is declared without an initializer.
    ColorRGBAf() = default;
    constexpr ColorRGBAf(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // Counts on from r through the adjacent fields; i must be 0 to 3 and is not checked.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    void Set(float r_, float g_, float b_, float a_)
    {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }

    ColorRGBAf& operator+=(const ColorRGBAf& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    // Channel by channel, alpha included, as in the other operators here.
    ColorRGBAf& operator*=(const ColorRGBAf& c)
    {
        r *= c.r;
        g *= c.g;
        b *= c.b;
        a *= c.a;
        return *this;
    }
    ColorRGBAf& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }

    // Exact float comparison, so colours that differ by rounding are unequal and a NaN channel
    // makes a colour unequal to itself.
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    // Stored as "ColorRGBA" with the fields "r", "g", "b", "a".
    static constexpr bool kTransferAsFlowMapping = true;
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    // ColorRGBA32 reports the same type name; the two stored forms differ in their fields.
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}
inline ColorRGBAf operator*(float s, const ColorRGBAf& c)
{
    return c * s;
}
// t is not clamped, so values outside [0, 1] extrapolate: from 0 to 1 with t = 1.5 gives 1.5.
inline ColorRGBAf Lerp(const ColorRGBAf& x, const ColorRGBAf& y, float t)
{
    return ColorRGBAf(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
}

// Clamps to [0, 1], scales by 255, adds 0.5 and truncates; NaN gives 0.
inline uint8_t FloatToColorByte(float v)
{
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // Adding 0.5 makes the truncation round to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1
    // becomes 255.5, cut to 255, so the result always fits a byte.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// 8-bit colour, bytes r, g, b, a in memory order (the stored "rgba" word is
// these four bytes read as a little-endian 32-bit value).
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Explicit because it loses range and precision; the conversion back to floats, which keeps
    // every byte value, is implicit.
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(FloatToColorByte(c.r)), g(FloatToColorByte(c.g)), b(FloatToColorByte(c.b)), a(FloatToColorByte(c.a))
    {
    }

    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c) { return ColorRGBA32(c); }
    static ColorRGBA32 FromUInt32(uint32_t value)
    {
        ColorRGBA32 c;
        // Copies the bytes in the machine's own order, as GetUInt32 does, so the two are exact
        // inverses. memcpy avoids reading one type through a pointer to another.
        std::memcpy(&c, &value, sizeof(c));
        return c;
    }

    uint32_t GetUInt32() const
    {
        uint32_t value;
        std::memcpy(&value, this, sizeof(value));
        return value;
    }
    ColorRGBAf ToColorRGBAf() const { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
    operator ColorRGBAf() const { return ToColorRGBAf(); }

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    // Stored as "ColorRGBA" with one field "rgba": the four bytes read as a
    // little-endian 32-bit value.
    static constexpr bool kTransferAsFlowMapping = true;
    static constexpr size_t kSerializedMinimumSize = 4;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Built with shifts, so the stored number does not depend on the machine's byte order:
        // bytes 0x11, 0x22, 0x33, 0x44 give 0x44332211.
        uint32_t rgba = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
        transfer.Transfer(rgba, "rgba");
        // The transfer works on a local word, so after reading it has to be split back into the
        // channels; when writing, the colour is left untouched.
        if constexpr (TransferFunction::kIsReading)
        {
            r = static_cast<uint8_t>(rgba);
            g = static_cast<uint8_t>(rgba >> 8);
            b = static_cast<uint8_t>(rgba >> 16);
            a = static_cast<uint8_t>(rgba >> 24);
        }
    }
};

using ColorRGBA = ColorRGBA32;

// Padding would break the indexing from r and the 4-byte copies above, so these sizes are checked
// at compile time.
static_assert(sizeof(ColorRGBAf) == 16);
static_assert(sizeof(ColorRGBA32) == 4);

// Colour (r, g, b, 1) of a black body at the given temperature in kelvin, each channel in [0, 1].
ColorRGBAf ColorTemperatureToRGB(float kelvin);
