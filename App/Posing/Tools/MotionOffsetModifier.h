#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tools/WeightedBehaviourBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// One effector pushed by a measured motion, and how strongly.
class EffectorLink final : public managed::Object
{
    MANAGED_CLASS(EffectorLink, managed::Object)

public:
    EffectorLink() = default;

    int32_t effector = 0;
    float weight = 1.0f;
};

using EffectorLinkArray = managed::Array<managed::Ref<EffectorLink>>;

// A transform whose motion relative to another pushes effectors by its
// velocity, split along and across the solver root's up.
class MotionOffsetBody final : public managed::Object
{
    MANAGED_CLASS(MotionOffsetBody, managed::Object)

public:
    MotionOffsetBody();

    // One push: the velocity since the last one over dt, smoothed, back in
    // world space, weighted along and across up, added to each link's
    // effector offset by w and the link's weight.
    void Apply(FullBodySolver* solver, float w, float dt);

    managed::Ref<VeltoEngine::Transform> tracked;
    managed::Ref<VeltoEngine::Transform> relativeTo;
    managed::Ref<EffectorLinkArray> links;
    float verticalWeight = 1.0f;
    float horizontalWeight = 1.0f;
    float smoothing = 0.0f;
    VeltoEngine::Vector3 lastRelative{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 smoothedVelocity{0.0f, 0.0f, 0.0f};
    bool firstUpdate = true;
};

using MotionOffsetBodyArray = managed::Array<managed::Ref<MotionOffsetBody>>;

// Secondary motion for a full-body figure: each body pushes its effectors
// by how fast its tracked transform moves relative to another. Effector
// offsets last one solve, so the push is written anew before every solve.
class MotionOffsetModifier final : public WeightedBehaviourBase
{
    MANAGED_CLASS(MotionOffsetModifier, WeightedBehaviourBase)

public:
    MotionOffsetModifier();

    managed::Ref<MotionOffsetBodyArray> bodies;

protected:
    void ModifyOffset() override;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
