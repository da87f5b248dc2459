/*
 * Builds the block by passing one memory label to the constructor of each module except the
 * trigger module, which takes none.
 */
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"

ParticleSystemModules::ParticleSystemModules(MemLabelId label)
    : initial(label), shape(label), emission(label), size(label), rotation(label), color(label), uv(label), velocity(label),
      inheritVelocity(label), force(label), externalForces(label), clampVelocity(label), noise(label), sizeBySpeed(label),
      rotationBySpeed(label), colorBySpeed(label), collision(label), trigger(), sub(label), lights(label), trails(label),
      customData(label)
{
}
