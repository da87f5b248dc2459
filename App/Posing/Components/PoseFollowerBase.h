#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
// The base of the components that make a bone hierarchy follow the local
// pose of another one, the hierarchy under sourceRoot: by weight overall,
// and for local rotations and local positions each by its own weight.
class PoseFollowerBase : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PoseFollowerBase, VeltoEngine::MonoBehaviour)

public:
    // Pairs the own bones with the bones under sourceRoot; run again
    // whenever sourceRoot changes.
    virtual void BuildMapping() = 0;

    managed::Ref<VeltoEngine::Transform> sourceRoot;
    float weight = 1.0f;
    float rotationWeight = 1.0f;
    float positionWeight = 0.0f;

protected:
    PoseFollowerBase() = default;
};
} // namespace Posing
