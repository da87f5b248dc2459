#pragma once

class ModuleRegistration;

// The web request module's start-up: the manager's initialisation and
// shut-down in the engine's lifecycle callbacks, and redirect targets through
// the managed class library.
void RegisterVeltoWebRequestModule(ModuleRegistration& registration);
