#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"

// Spacing of a box on its four sides, in points: the native record behind
// VeltoEngine.RectOffset, a GUI style's margins, padding, border and
// overflow, and the JSON form of the type. One definition for all of them, so
// that a record written by one is read by the other.
struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    bool operator==(const RectOffset& o) const
    {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }

    // The rectangle shrunk (Remove) or grown (Add) by the four sides.
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + left, r.y + top, r.width - left - right, r.height - top - bottom);
    }
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - left, r.y - top, r.width + left + right, r.height + top + bottom);
    }

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};
