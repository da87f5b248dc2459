#pragma once

#include "Runtime/Math/AABB.h"

class GameObject;
class Renderer;

// The renderer's bounds in its own transform's space (the static batch root's
// when it is statically batched): false and the zero box when its local
// bounds have zero extents.
bool CalculateLocalRendererBounds(Renderer& renderer, AABB& bounds);
// The same for the game object's first renderer; false and the zero box
// without one.
bool CalculateLocalRendererBounds(const GameObject& gameObject, AABB& bounds);

// The renderer's world bounds, or the zero box for none.
AABB GetRendererWorldBounds(Renderer* renderer);
