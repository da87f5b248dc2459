#pragma once

#include <cstdint>

#include "Runtime/Animation/Binding/AnimationBinding.h"
#include "Runtime/Utilities/Seam.h"

class Animator;
class JobFence;
class Type;

// What other engine code asks of the animation module: mapping a skinned
// mesh's bones onto an Animator's avatar skeleton, registering a custom
// animation binding, and the Animator's evaluation fence. It has no state;
// one instance exists while the module runs, installed as the engine's
// animation interface (so the classes' binding registrations reach it).
class GestaloAnimation : public IAnimationInterface
{
public:
    ~GestaloAnimation() override = default;

    // Fills out[i] with the first skeleton node whose id is hashes[i], up to
    // and including the first hash not found (0xFFFF). False without a
    // skeleton (an Animator with a transform hierarchy, or without an avatar
    // skeleton) and, with an error naming the avatar, when a hash is not in
    // the skeleton.
    virtual bool MapBonesToSkeleton(Animator& animator, const uint32_t* hashes, uint32_t count, uint16_t* out);
    // Hands the binding to the animation binding cache under its custom
    // index; the registering subsystem keeps ownership.
    virtual void RegisterAnimationBinding(const Type* type, int32_t index, IAnimationBinding* binding);
    // The fence of the Animator's evaluation jobs; a job that reads the
    // evaluated pose waits on it and stores its own fence back.
    virtual JobFence& GetAnimatorFence(Animator& animator);

    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        RegisterAnimationBinding(type, kind, binding);
    }
};

// The running module's interface; null while the module is absent (its
// start-up makes it, AnimationModule.cpp).
VELTO_SEAM_OPTIONAL(GestaloAnimation, GetGestaloAnimation, "")

// Module start-up and clean-up: creates the interface under the animation
// label and installs it; removes, destroys and frees it (nothing when none is
// installed).
void CreateAnimationInterface();
void DestroyAnimationInterface();
