#include "Runtime/Animation/AnimationModule.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Controller/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Evaluation/AnimatorSkinning.h"
#include "Runtime/Animation/GestaloAnimation.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
bool s_AnimationModuleInitialized = false;

// The behaviour messages take their script slots, the scripting bone
// numbers get their table, and every script cache built from then on is
// classified for the controllers' behaviours.
void InitializeAnimationEngineModule()
{
    RegisterStateMachineMessages();
    if (s_AnimationModuleInitialized)
        return;
    s_AnimationModuleInitialized = true;
    gestalo::InitializeHumanBoneOrder();
    GetGlobalCallbacks().newScriptCache.Register(&ClassifyStateMachineBehaviourScript);
}

void CleanupAnimationEngineModule()
{
    if (!s_AnimationModuleInitialized)
        return;
    s_AnimationModuleInitialized = false;
    GetGlobalCallbacks().newScriptCache.Unregister(&ClassifyStateMachineBehaviourScript);
    gestalo::ReleaseHumanBoneOrder();
}
} // namespace

// The interface object the module's start-up makes (GestaloAnimation.h).
namespace
{
// Makes the object the engine's animation interface (null: none).
void SetAnimationInterface(GestaloAnimation* animation)
{
    GestaloAnimation* previous = Seam<GestaloAnimation>::GetInstalled();
    if (previous != nullptr && Seam<IAnimationInterface>::GetInstalled() == previous)
        Seam<IAnimationInterface>::Install(nullptr);
    Seam<GestaloAnimation>::Install(animation);
    if (animation != nullptr)
        Seam<IAnimationInterface>::Install(animation);
}
} // namespace

void CreateAnimationInterface()
{
    if (GetGestaloAnimation() != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(GestaloAnimation), 16);
    SetAnimationInterface(new (memory) GestaloAnimation());
}

void DestroyAnimationInterface()
{
    GestaloAnimation* animation = GetGestaloAnimation();
    if (animation == nullptr)
        return;
    SetAnimationInterface(nullptr);
    animation->~GestaloAnimation();
    VELTO_FREE(kMemAnimation, animation);
}

void RegisterAnimationModule(ModuleRegistration& registration)
{
    // The behaviour messages take their script slots before any script
    // cache is built.
    registration.SetEngineModule("Animation", &InitializeAnimationEngineModule, &CleanupAnimationEngineModule);
    registration.FillSeam(&InstallStateMachineBehaviourServices);
    // The binding cache takes the classes' bindings as they initialise.
    registration.FillSeam(&CreateAnimationBindingCache);
    registration.AtShutdown(&DestroyAnimationBindingCache);
    // Clips tell the legacy states playing them of changes.
    registration.FillSeam(&InstallLegacyAnimationClipHook);
    registration.AtShutdown(&RemoveLegacyAnimationClipHook);
    registration.FillSeam(&CreateLegacyAnimationManager);
    registration.AtShutdown(&DestroyLegacyAnimationManager);
    registration.JoinPlayerLoopSystem("PreLateUpdate/LegacyAnimationUpdate", &LegacyAnimationUpdateSystem);
    registration.JoinPlayerLoopSystem("FixedUpdate/LegacyFixedAnimationUpdate", &LegacyAnimationUpdateSystem);
    // Other modules reach animation through the interface object, which
    // takes over the classes' binding registrations from here.
    registration.FillSeam(&CreateAnimationInterface);
    registration.AtShutdown(&DestroyAnimationInterface);
    registration.FillSeam(&InstallAnimatorSkinning);
    registration.AtShutdown(&RemoveAnimatorSkinning);
    registration.AddClass(VELTO_MODULE_CLASS(Avatar));
    registration.AddClass(VELTO_MODULE_CLASS(Motion));
    registration.AddClass(VELTO_MODULE_CLASS(AnimationClip));
    registration.AddClass(VELTO_MODULE_CLASS(RuntimeAnimatorController));
    registration.AddClass(VELTO_MODULE_CLASS(AnimatorController));
    registration.AddClass(VELTO_MODULE_CLASS(AnimatorOverrideController));
    registration.AddClass(VELTO_MODULE_CLASS(Animator));
    registration.AddClass(VELTO_MODULE_CLASS(Animation));
}
