/*
 * Lists the fields of a vector and a box once, for whichever transfer kind is passed in. A box
 * hands its two vectors back to the transfer, which then enters the vector's own step.
 */
#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Fields of the math types: "Vector3f" ("x", "y", "z", floats) and "AABB"
// ("m_Center", "m_Extent", Vector3f each).
template <> struct SerializeTraits<Vector3f>
{
    static const char* GetTypeString(const Vector3f* = nullptr) { return "Vector3f"; }
    template <class TransferFunction> static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
    static constexpr bool kIsBasicType = false;
    // False makes PPtrRemapTransfer drop such a field at compile time, so Transfer is not entered
    // for it.
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 12;
};

template <> struct SerializeTraits<AABB>
{
    static const char* GetTypeString(const AABB* = nullptr) { return "AABB"; }
    template <class TransferFunction> static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    // Two vectors of 12 bytes each.
    static constexpr size_t kMinimumBinarySize = 24;
};
