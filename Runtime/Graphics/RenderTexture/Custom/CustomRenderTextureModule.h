#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the
// CustomRenderTexture class under the engine module "Core", whose start-up
// makes the manager and whose clean-up destroys it, and the player's
// per-frame custom render texture step (IPlayerTextureServices).
void RegisterCustomRenderTextureModule(ModuleRegistration& registration);

// Installs the player's custom render texture step: the manager's update,
// once a frame.
void InstallPlayerCustomRenderTextureServices();
