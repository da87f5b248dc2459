#pragma once

#include "Host/PhysicsKit/KitScene.h"

// Helpers over the kit's objects: start-up of the extensions, broad-phase
// regions, mass properties and forces at points.
namespace physkit
{
bool InitExtensions(Physics& physics, VisualDebugger* visualDebugger = nullptr);
void CloseExtensions();

namespace BroadPhaseExt
{
// Cuts `worldBounds` into n x n regions across the two axes other than
// `upAxis`; writes them to `regions` (room for n * n) and answers the count.
uint32_t CreateRegionsFromWorldBounds(Bounds* regions, const Bounds& worldBounds, uint32_t n, uint32_t upAxis = 1);
} // namespace BroadPhaseExt

namespace RigidBodyExt
{
// Mass spread over the simulation shapes by volume (`includeNonSimShapes`
// counts the other shapes too); centre of mass from the shapes or at
// `massLocalPosition`; the inertia tensor diagonalised into the
// centre-of-mass frame.
bool SetMassAndUpdateInertia(RigidDynamic& body, float mass, const Vector3f* massLocalPosition = nullptr,
                             bool includeNonSimShapes = false);
// kForceModeForce or kForceModeImpulse at a world position.
void AddForceAtPos(RigidDynamic& body, const Vector3f& force, const Vector3f& position, ForceMode mode = kForceModeForce,
                   bool wake = true);
Vector3f GetVelocityAtPos(const RigidDynamic& body, const Vector3f& position);
} // namespace RigidBodyExt
} // namespace physkit
