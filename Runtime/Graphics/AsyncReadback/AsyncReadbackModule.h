#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the engine's
// readback request list, made with the "Core" module's work and updated by
// the player-loop system "EarlyUpdate/UpdateAsyncReadbackManager".
void RegisterAsyncReadbackModule(ModuleRegistration& registration);
