#pragma once

class ModuleRegistration;

// The particle renderer's part of the engine: the ParticleSystemRenderer
// class under the engine module "ParticleSystem", and what the particle
// system and its geometry ask of it.
void RegisterParticleSystemRendererModule(ModuleRegistration& registration);

// The particle system's and the geometry's questions to the renderer on a
// game object, answered by its ParticleSystemRenderer.
void InstallParticleSystemRendererServices();

// The geometry job's fill from the camera being prepared and its per-job
// camera data.
void InstallParticleRendererJobFill();
// Renderer type 7's transform pass.
void RegisterParticleRendererTypeUpdates();
void UnregisterParticleRendererTypeUpdates();
