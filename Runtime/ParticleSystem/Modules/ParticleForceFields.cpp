/*
 * Owns the single force-field list, which exists only between Create and Destroy.
 */
#include "Runtime/ParticleSystem/Modules/ParticleForceFields.h"

#include <optional>

namespace
{
std::optional<ParticleForceFieldList> s_ForceFields;
} // namespace

void ParticleForceFields::Create()
{
    // A repeated call keeps the list and its entries.
    if (!s_ForceFields)
        s_ForceFields.emplace(kMemParticles);
}

void ParticleForceFields::Destroy()
{
    s_ForceFields.reset();
}

ParticleForceFieldList* ParticleForceFields::Get()
{
    return s_ForceFields ? &*s_ForceFields : nullptr;
}
