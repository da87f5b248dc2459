/*
 * Holds an axis-aligned box in two forms: centre with half-size, which is queried, compared and
 * serialised, and a pair of corners, which grows to cover points. Boxes of the first form enter
 * the second through their two corners.
 */
#pragma once

#include <cstddef>
#include <limits>

#include "Runtime/Math/Vector3.h"

// Axis-aligned box as centre and half-size ("m_Center", "m_Extent").
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent)
    {
        m_Center = center;
        m_Extent = extent;
    }

    // Centre - extent <= point <= centre + extent on each axis.
    bool IsInside(const Vector3f& point) const
    {
        // Faces count as inside: centre 1 with extent 2 accepts -1 to 3 on that axis. A negative
        // extent accepts nothing.
        for (int i = 0; i < 3; ++i)
        {
            if (point[i] < m_Center[i] - m_Extent[i] || point[i] > m_Center[i] + m_Extent[i])
                return false;
        }
        return true;
    }

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    static const AABB zero;

    // Stored as "AABB" with the fields "m_Center", "m_Extent".
    static constexpr size_t kSerializedMinimumSize = 24;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "AABB"; }
    // Two vectors of three 4-byte floats give the 24 bytes of kSerializedMinimumSize; the names
    // and their order are part of the stored form.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

constexpr AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// Minimum then maximum corner; empty is +infinity / -infinity on every axis.
struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() { Init(); }
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    void Init()
    {
        // Inverted infinities let the first finite point replace both corners without a special
        // case.
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }
    void Encapsulate(const Vector3f& point)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Two separate tests, because the first point has to set both minimum and maximum.
            if (point[i] < m_Min[i])
                m_Min[i] = point[i];
            if (point[i] > m_Max[i])
                m_Max[i] = point[i];
        }
    }
    void Encapsulate(const AABB& box)
    {
        Encapsulate(box.GetMin());
        Encapsulate(box.GetMax());
    }
    // One axis is enough after Init, which empties all three together. A single finite point gives
    // equal corners and is not empty.
    bool IsEmpty() const { return m_Min.x > m_Max.x; }
};
