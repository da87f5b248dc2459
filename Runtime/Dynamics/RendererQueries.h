#pragma once

#include "Runtime/Math/AABB.h"

class GameObject;

// What the colliders' and the joint's fit-to-renderer resets read of the game
// object's renderer.

// The renderer's world bounds brought into the game object's local space
// (centre through the world-to-local matrix, extents through its absolute
// 3x3), so that a statically combined renderer, whose geometry is in world
// space, fits as a plain one does; false without a renderer or with empty
// bounds (a renderer without geometry).
bool GetRendererLocalBounds(GameObject& gameObject, AABB& localBounds);
// The game object has a renderer that is part of a statically combined mesh.
bool IsRendererStaticallyCombined(GameObject& gameObject);
