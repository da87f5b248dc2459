#pragma once

#include "Runtime/Serialize/SafeReader.h"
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

// The type-converting read of the external forces module's "influenceList",
// an array of force-field references: the list takes the stored count (new
// entries none) and each element is read by position when the stored element
// has a fixed size, else one by one; absent data keeps the list. The module
// calls it from its transfer with its `PPtr<ParticleSystemForceField>` list.
template <class PPtrList> void TransferSafeReadInfluenceList(SafeReader& reader, PPtrList& list)
{
    const int found = SafeReadEnterField(reader, "influenceList", "vector");
    if (found > 0)
        reader.TransferArrayOfPPtr(list);
    if (found != kSafeReadNotFound)
        SafeReadLeaveField(reader);
}
