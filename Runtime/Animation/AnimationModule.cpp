#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterAnimationModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Animation", nullptr, nullptr);
    registration.AddClass(&RegisterClass_Avatar);
}
