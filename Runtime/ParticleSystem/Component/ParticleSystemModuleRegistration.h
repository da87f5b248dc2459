#pragma once

class ModuleRegistration;

// The particle system's part of the engine: its class, its start-up and
// shut-down inside the "ParticleSystem" record, and the two per-frame systems.
void RegisterParticleSystemComponentModule(ModuleRegistration& registration);
