#pragma once

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"

// The classes an Animator on a skinned figure needs in the script component's
// test world (the module's assets and component, the renderer and mesh
// classes), each registered unless the process already holds it.
inline void EnsureAnimatorModuleClassesForTests()
{
    VELTO_ENSURE_CLASS_FOR_TESTS(Avatar, "Animation");
    VELTO_ENSURE_CLASS_FOR_TESTS(Motion, "Animation");
    VELTO_ENSURE_CLASS_FOR_TESTS(RuntimeAnimatorController, "Animation");
    VELTO_ENSURE_CLASS_FOR_TESTS(AnimatorController, "Animation");
    VELTO_ENSURE_CLASS_FOR_TESTS(AnimatorOverrideController, "Animation");
    VELTO_ENSURE_CLASS_FOR_TESTS(AnimationClip, "Animation");
    VELTO_ENSURE_CLASS_FOR_TESTS(Animator, "Animation");
    VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(SkinnedMeshRenderer, "Core");
}

// Their class-wide set-up once the type registry holds them: the controller's,
// clip's, override's and Animator's, and the muscle curve names.
inline void InitializeAnimatorModuleClassesForTests()
{
    AnimatorController::InitializeClass();
    AnimationClip::InitializeClass();
    AnimatorOverrideController::InitializeClass();
    Animator::InitializeClass();
    gestalo::InitializeMuscleCurveTable();
}
