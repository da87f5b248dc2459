#pragma once

#include <cstring>

#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"

namespace VeltoEngine
{
// One vertex of a UI mesh and of laid-out text. The engine reads and writes
// lists of them in place as its own 76-byte record, so the fields keep this
// order and these widths.
struct UIVertex
{
    MANAGED_STRUCT(UIVertex)

    // Position 0, normal (0, 0, -1), tangent (1, 0, 0, -1), white, every
    // texture coordinate 0.
    static UIVertex DefaultVertex();
    // Field by field, as for any value type (what a List<UIVertex> compares
    // with); the record has no padding.
    bool operator==(const UIVertex& other) const { return std::memcmp(this, &other, sizeof(UIVertex)) == 0; }

    Vector3 position;
    Vector3 normal;
    Vector4 tangent;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;
};
static_assert(sizeof(UIVertex) == 76);

// Set by the class initialisation.
class UIVertexStatics final : public managed::Object
{
    MANAGED_CLASS(UIVertexStatics, managed::Object)

public:
    void Initialize();

    Color32 s_DefaultColor{};
    Vector4 s_DefaultTangent{};
    UIVertex defaultVertex{};
};
} // namespace VeltoEngine
