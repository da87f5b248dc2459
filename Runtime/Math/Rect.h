/*
 * Holds two plain rectangle records, one of floats and one of 32-bit integers, each stored as a
 * corner plus a size. The far edges and the centre of the float one are computed on demand, so
 * changing x moves the whole rectangle and keeps its size. Neither type normalises or checks its
 * values.
 */
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"

// Rectangle of float position and size ("x", "y", "width", "height").
struct Rectf
{
    float x, y, width, height;

    // Leaves the fields uninitialised in a plain "Rectf r;", so set them before reading.
    Rectf() = default;
    constexpr Rectf(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    float GetXMin() const { return x; }
    float GetYMin() const { return y; }
    // With a negative width this is less than GetXMin().
    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    Vector2f GetPosition() const { return Vector2f(x, y); }
    Vector2f GetSize() const { return Vector2f(width, height); }
    Vector2f GetCenter() const { return Vector2f(x + width * 0.5f, y + height * 0.5f); }
    void Set(float x_, float y_, float width_, float height_)
    {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }
    // Negative sizes count as empty too; a NaN size does not, because its comparisons are false.
    bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }

    // Exact float comparison, with no tolerance; a rectangle holding a NaN is unequal even to
    // itself.
    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    // Stored as "Rectf" (version 2) with the fields "x", "y", "width", "height".
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// Rectangle of integer position and size ("x", "y", "width", "height"):
// viewports, scissor rectangles and pixel regions.
struct RectInt
{
    int32_t x, y, width, height;

    RectInt() = default;
    constexpr RectInt(int32_t x_, int32_t y_, int32_t width_, int32_t height_) : x(x_), y(y_), width(width_), height(height_) {}

    bool operator==(const RectInt& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectInt& r) const { return !(*this == r); }
};
