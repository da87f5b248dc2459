#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GestaloAnimation.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterAnimationModule(ModuleRegistration& registration)
{
    // The behaviour messages take their script slots before any script
    // cache is built.
    registration.SetEngineModule("Animation", &RegisterStateMachineMessages, nullptr);
    registration.FillSeam(&InstallStateMachineBehaviourServices);
    // The binding cache takes the classes' bindings as they initialise.
    registration.FillSeam(&CreateAnimationBindingCache);
    registration.AtShutdown(&DestroyAnimationBindingCache);
    // Other modules reach animation through the interface object, which
    // takes over the classes' binding registrations from here.
    registration.FillSeam(&CreateAnimationInterface);
    registration.AtShutdown(&DestroyAnimationInterface);
    registration.FillSeam(&InstallAnimatorSkinning);
    registration.AtShutdown(&RemoveAnimatorSkinning);
    registration.AddClass(&RegisterClass_Avatar);
    registration.AddClass(&RegisterClass_Motion);
    registration.AddClass(&RegisterClass_AnimationClip);
    registration.AddClass(&RegisterClass_RuntimeAnimatorController);
    registration.AddClass(&RegisterClass_AnimatorController);
    registration.AddClass(&RegisterClass_AnimatorOverrideController);
    registration.AddClass(&RegisterClass_Animator);
}
