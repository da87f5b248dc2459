#pragma once

#include <cstdint>
#include <limits>

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

// What the kit needs of a figure's animation components, the animator and
// the legacy animation, which belong to the animation module. Both are
// behaviours; the kit holds them as such and asks these questions about
// them. The default answers through the animation module's classes
// (VeltoEngine.AnimationModule.dll); while that assembly is not loaded it
// finds no animation anywhere, so an IK component takes its figure as
// unanimated and solves every frame, and no clip is ever mixed or faded.
namespace Posing
{
class FigureAnimation
{
public:
    virtual ~FigureAnimation() = default;

    // The animator on the component's game object; with
    // includeActiveChildren also the first one among its active descendants
    // (the object's own first). Null when there is none.
    virtual managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component* where, bool includeActiveChildren) = 0;
    // The same search for a legacy animation.
    virtual managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component* where, bool includeActiveChildren) = 0;

    // The animator's update mode; 1 animates in the physics step.
    virtual int32_t GetUpdateMode(VeltoEngine::Behaviour* animator) = 0;
    // Whether the animator's avatar is a humanoid one.
    virtual bool IsHuman(VeltoEngine::Behaviour* animator) = 0;
    // The transform of a humanoid bone by its number (0 to 54); null when
    // the avatar lacks it.
    virtual managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour* animator, int32_t humanBone) = 0;

    // The legacy animation's flag that it animates in the physics step.
    virtual bool AnimatesPhysics(VeltoEngine::Behaviour* legacyAnimation) = 0;

    // Limits the legacy animation's state of the named clip to the
    // transform's part of the hierarchy (with all its descendants when
    // recursive); false when the animation has no clip of that name. The
    // base answers as an animation without clips.
    virtual bool AddMixingTransform(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName,
                                    VeltoEngine::Transform* mixingTransform, bool recursive);
    // Cross-fades the legacy animation to the named clip over the default
    // fade length (kDefaultFadeLength); the base does nothing.
    virtual void CrossFade(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName);

    // The animator's root motion of the last evaluation: the displacement
    // of the figure's root in world space. The base has none: zero.
    virtual VeltoEngine::Vector3 GetDeltaPosition(VeltoEngine::Behaviour* animator);
    // The animator's parameters by name: a float read (0 for one it lacks)
    // and written, a bool written; the base has none and ignores writes.
    virtual float GetFloat(VeltoEngine::Behaviour* animator, managed::String* name);
    virtual void SetFloat(VeltoEngine::Behaviour* animator, managed::String* name, float value);
    virtual void SetBool(VeltoEngine::Behaviour* animator, managed::String* name, bool value);
    // The animator's playback speed; the base ignores it.
    virtual void SetSpeed(VeltoEngine::Behaviour* animator, float speed);
    // The animator's pivot (between the feet, from the last evaluation); the
    // base answers the animator's own position.
    virtual VeltoEngine::Vector3 GetPivotPosition(VeltoEngine::Behaviour* animator);
    // The playback speed of the legacy animation's state of the named clip;
    // the base ignores it.
    virtual void SetLegacyStateSpeed(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName, float speed);
    // Cross-fades the legacy animation to the named clip over the seconds,
    // stopping the other clips of its layer; the base does nothing.
    virtual void CrossFadeOver(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName, float seconds);
    // Switches the animator's root motion on or off; the base does nothing.
    virtual void SetApplyRootMotion(VeltoEngine::Behaviour* animator, bool apply);
    // Cross-fades the animator to the named state of the layer over the
    // seconds, starting the state at the normalized time (kKeepStateTime: at
    // the state's current time); the base does nothing.
    virtual void CrossFadeState(VeltoEngine::Behaviour* animator, managed::String* stateName, float seconds, int32_t layer,
                                float normalizedTime);
    // Moves the legacy animation's named state to the layer (rewound to its
    // start when asked) and cross-fades to it over the seconds, stopping the
    // layer's other states; the base does nothing.
    virtual void CrossFadeLegacyState(VeltoEngine::Behaviour* legacyAnimation, managed::String* stateName, float seconds,
                                      int32_t layer, bool fromStart);

    // The animator's current state of the layer: whether it is the named
    // state (never for a null name, which asks for the time alone), and its
    // normalized time (whole loops included). The base knows no state: not
    // in it, time 0.
    struct StateInfo
    {
        bool isNamedState = false;
        float normalizedTime = 0.0f;
    };
    virtual StateInfo GetCurrentState(VeltoEngine::Behaviour* animator, int32_t layer, managed::String* stateName);

    // The animator's built-in humanoid IK, set from its IK pass: the look-at
    // position with its weight and its body, head, eyes and clamp weights,
    // and one of the four IK goals (0 left foot, 1 right foot, 2 left hand,
    // 3 right hand) with its position and rotation weights. The base does
    // nothing.
    virtual void SetLookAt(VeltoEngine::Behaviour* animator, VeltoEngine::Vector3 position, float weight, float bodyWeight,
                           float headWeight, float eyesWeight, float clampWeight);
    virtual void SetIkGoal(VeltoEngine::Behaviour* animator, int32_t goal, VeltoEngine::Vector3 position, VeltoEngine::Quaternion rotation,
                           float positionWeight, float rotationWeight);

    static constexpr int32_t kUpdateModeNormal = 0;
    static constexpr int32_t kUpdateModePhysics = 1;
    static constexpr float kDefaultFadeLength = 0.3f;
    static constexpr float kKeepStateTime = -std::numeric_limits<float>::infinity();
};

// The installed answers (a test's double), or the default over the
// animation module's classes; null puts the default back. The caller keeps
// the object alive while installed.
VELTO_SEAM_DEFAULT(FigureAnimation, GetFigureAnimation, "(tests)")
} // namespace Posing
