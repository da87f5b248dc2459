#pragma once

#include "Runtime/Animation/Data/BlobTransfer.h"

namespace gestalo
{
// A transform: translation, rotation quaternion (x, y, z, w), scale. A new one
// is the identity.
struct xform
{
    float3 t{0.0f, 0.0f, 0.0f};
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f};

    static const char* GetTypeString() { return "xform"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, t, "t");
        BlobValue(transfer, q, "q");
        BlobValue(transfer, s, "s");
    }
};
} // namespace gestalo
