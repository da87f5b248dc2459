#pragma once

class ModuleRegistration;

// The animation module's start-up parts (its descriptor's STARTUP): the Avatar,
// Motion, RuntimeAnimatorController, AnimatorController and AnimatorOverrideController classes, under the
// engine module "Animation".
void RegisterAnimationModule(ModuleRegistration& registration);
