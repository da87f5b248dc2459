#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

class ParticleSystemReadOnlyState;

// One emission queued in procedural mode: the system time at the end of its
// sub-step, the seconds since then, the carried fraction after it, the
// spacing of its rate particles in seconds, its count, and how many of them
// came from the rate.
struct ParticleProceduralEmission
{
    float endTime;
    float age;
    float carry;
    float spacing;
    int32_t count;
    uint64_t spreadCount;
};

// The physics work an update's collision pass leaves for the main thread:
// the collider forces it queued against dynamic bodies, marked pending once
// it queued any. The schedule hands a pending batch to the physics module
// that answered the pass and empties it; each update starts with it empty.
struct ParticleCollisionQueryData
{
    explicit ParticleCollisionQueryData(MemLabelId label) : forces(label) {}
    void Clear()
    {
        forces.clear();
        pending = false;
    }

    dynamic_array<ParticleForceRecord> forces;
    bool pending = false;
};

// The playback state of one system, never saved. The component refreshes the
// emitter data at the start of every update; the modules read it.
class ParticleSystemState
{
public:
    explicit ParticleSystemState(MemLabelId label);

    // Moves the cycle on by a positive step: a non-looping cycle stops at its
    // length, a looping one wraps once per call and counts the loop.
    void AdvanceCycle(float dt, const ParticleSystemReadOnlyState& settings);

    // Time within the current cycle, seconds, and the completed loops.
    float time = 0.0f;
    int32_t numLoops = 0;

    ParticleSystemEmissionState emissionState;
    // Procedural mode: the emissions queued in the update, oldest first.
    dynamic_array<ParticleProceduralEmission> proceduralQueue;

    // The simulation frame and its inverse (identity until the component
    // sets them), the scale the scaling mode gives the particles (1, 1, 1)
    // and the emitter's velocity over the last update.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterScale;
    Vector3f emitterVelocity = Vector3f::zero;
    // Turns world vectors into the simulation space (the identity until the
    // component sets it).
    Matrix3x3f worldToSimulationRotation = Matrix3x3f::identity;

    // The particles the current step may sweep for world collisions (a
    // multiple of 4) and the index at which the next budgeted sweeps start.
    int32_t raycastBudget = 0;
    int32_t raycastStart = 0;
    // Collider forces the collision pass queued, handed to physics on the
    // main thread after the updates.
    ParticleCollisionQueryData collisionQueryData;

    // The start delay evaluated for the current play.
    float currentStartDelay = 0.0f;

    // Playback: simulated time not yet consumed by sub-steps, the start delay
    // left, 0 stopped / 1 playing / 2 paused, and the flags the playback
    // calls and the manager keep.
    float accumulatedDt = 0.0f;
    float startDelayLeft = 0.0f;
    uint32_t playState = 0;
    bool needRestart = true;
    bool stopEmitting = false;
    bool isSubEmitter = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool transformChanged = false;
    bool forceRotation3D = false;
    bool forceSize3D = false;
    bool culled = false;
    bool firstUpdate = true;
    // Game times at which culling paused the system and emission stopped.
    double cullTime = 0.0;
    double stopTime = 0.0;
    // The largest size script emission gave explicitly.
    float maxSizeSeen = 0.0f;
    // The next slot the ring-buffer modes reuse.
    int32_t ringBufferIndex = 0;
    // The emitter relative to the simulation frame (its translation column is
    // the emitter position) and that position at the end of the previous update.
    Matrix4x4f emitterMatrix = Matrix4x4f::identity;
    // The emitter's world rotation, the rotation matrix of its local
    // rotation, and the scale that reaches the emission shape only.
    Quaternionf emitterRotation = Quaternionf::identity();
    Matrix3x3f localRotationMatrix = Matrix3x3f::identity;
    Vector3f shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f previousEmitterPosition = Vector3f::zero;
    // The rigidbody the emitter velocity is measured from: present, its
    // position at the previous and at this update, its velocity.
    struct RigidbodyVelocityData
    {
        bool present = false;
        Vector3f previousPosition = Vector3f::zero;
        Vector3f position = Vector3f::zero;
        Vector3f velocity = Vector3f::zero;
    } rigidbodyVelocityData;
    // The particles' bounds in the simulation frame; empty (+inf, -inf) at first.
    Vector3f boundsMin;
    Vector3f boundsMax;

    MemLabelId label;
};
