#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the
// SkinnedMeshRenderer class under the engine module "Core", and the skinning
// step of the player loop, "PostLateUpdate/UpdateAllSkinnedMeshes"
// (UpdateAllSkinnedMeshesSystem).
void RegisterSkinnedMeshModule(ModuleRegistration& registration);

// The skinning step: while the class is initialised (its manager exists),
// frames are rendered and the player's device is in a valid state, skins the
// visible and offscreen-updated renderers (mode 1); otherwise nothing.
void UpdateAllSkinnedMeshesSystem();
