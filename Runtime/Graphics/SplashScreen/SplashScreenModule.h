#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the player's image
// services with the splash as the frame's overlay (the render-buffer pool's
// services extended), filled when the player starts.
void RegisterSplashScreenModule(ModuleRegistration& registration);

// Installs those services.
void InstallPlayerSplashScreenServices();
