#pragma once

#include "Runtime/Serialize/SerializeTraits.h"

namespace gestalo
{
// A four-component vector or quaternion (x, y, z, w) in a 16-byte slot, stored
// as "float4".
struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    float4() = default;
    constexpr float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr bool kTransferAsFlowMapping = true;
    static constexpr size_t kSerializedMinimumSize = 16;
    static const char* GetTypeString() { return "float4"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// A three-component vector in the same 16-byte slot, stored as "float3": the
// fourth component is never stored.
struct float3 : float4
{
    float3() = default;
    constexpr float3(float x_, float y_, float z_, float w_ = 0.0f) : float4(x_, y_, z_, w_) {}
    explicit constexpr float3(const float4& v) : float4(v) {}

    static constexpr size_t kSerializedMinimumSize = 12;
    static const char* GetTypeString() { return "float3"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

static_assert(sizeof(float4) == 16 && sizeof(float3) == 16, "vectors fill a 16-byte slot");
} // namespace gestalo
