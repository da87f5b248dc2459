#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

namespace TextRendering
{
// The vertex of UI meshes and of laid-out text: the managed UIVertex, the
// canvas and the text layout share this 76-byte layout.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    Vector4f tangent;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector2f uv2;
    Vector2f uv3;
};
static_assert(sizeof(UIVertex) == 76, "UI vertices are 76-byte records in managed lists");
} // namespace TextRendering
