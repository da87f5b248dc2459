#pragma once

class ModuleRegistration;

// The animation module's start-up parts (its descriptor's STARTUP): the Avatar,
// Motion, RuntimeAnimatorController and AnimatorController classes, under the
// engine module "Animation".
void RegisterAnimationModule(ModuleRegistration& registration);
