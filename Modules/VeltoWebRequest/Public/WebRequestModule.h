#pragma once

class ModuleRegistration;

// The web request module's start-up: the manager's initialisation and
// shut-down in the engine's lifecycle callbacks.
void RegisterVeltoWebRequestModule(ModuleRegistration& registration);
