#pragma once

#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystemForceField;

// The engine-wide list of force-field components that the external forces
// module walks every update. Made empty (under the "Particles" label) at the
// particle module's start-up and freed at its shut-down; the force-field
// components add and remove themselves. Main thread, while no update job
// runs.
using ParticleForceFieldList = dynamic_array<ParticleSystemForceField*>;

namespace ParticleForceFields
{
// Makes the list when it does not exist.
void Create();
void Destroy();
// The list, or null outside Create and Destroy.
ParticleForceFieldList* Get();
} // namespace ParticleForceFields
