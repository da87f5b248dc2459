#pragma once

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
} // namespace VeltoEngine
