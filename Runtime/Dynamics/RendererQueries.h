#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/Seam.h"

class GameObject;

// What the colliders' fit-to-renderer resets ask of the game object's
// renderer. The renderer module installs the two queries; until it does, no
// game object has renderer bounds and none is statically combined.

// The renderer's bounds in the game object's local space; false without a
// renderer or with empty bounds.
using RendererLocalBoundsQuery = bool (*)(GameObject& gameObject, AABB& localBounds);
// The game object has a renderer that is part of a statically combined mesh.
using RendererStaticallyCombinedQuery = bool (*)(GameObject& gameObject);

struct RendererQueryServices
{
    RendererLocalBoundsQuery localBounds = nullptr;
    RendererStaticallyCombinedQuery staticallyCombined = nullptr;
};
VELTO_SEAM(RendererQueryServices, GetRendererQueryServices, "VeltoRenderer")

bool GetRendererLocalBounds(GameObject& gameObject, AABB& localBounds);
bool IsRendererStaticallyCombined(GameObject& gameObject);
