#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemUpdateData;

enum TriggerAction : int32_t
{
    kTriggerActionIgnore = 0,
    kTriggerActionKill = 1,
    kTriggerActionCallback = 2,
};

// The four trigger lists of the particle storage, in its order.
enum TriggerList : int
{
    kTriggerListInside = 0,
    kTriggerListOutside = 1,
    kTriggerListEnter = 2,
    kTriggerListExit = 3,
};

// Watches up to six colliders: for a particle inside, outside, just entered
// or just exited, ignore it, kill it or list its index for "OnParticleTrigger".
// Listed and killed particles fire the trigger sub-emitters.
class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxCollisionShapes = 6;

    TriggerModule();
    // The actions and radius to their defaults; the references stay.
    void ResetDefaults() override;

    // The pass over [first, end) after the collision pass; deltaTime per lane
    // of a group of four.
    void Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                const float deltaTime[4]) const;
    // Appends the particle to the list (none: no list) and fires the trigger
    // sub-emitters for it.
    static void Report(int list, size_t particle, ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles);

    static const char* GetTypeString() { return "TriggerModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        static const char* const kNames[kMaxCollisionShapes] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                                "collisionShape3", "collisionShape4", "collisionShape5"};
        for (int i = 0; i < kMaxCollisionShapes; ++i)
            transfer.Transfer(collisionShapes[i], kNames[i]);
        TransferInt(transfer, inside, "inside", IntClamp::kZeroToTwo);
        TransferInt(transfer, outside, "outside", IntClamp::kZeroToTwo);
        TransferInt(transfer, enter, "enter", IntClamp::kZeroToTwo);
        TransferInt(transfer, exit, "exit", IntClamp::kZeroToTwo);
        TransferFloat(transfer, radiusScale, "radiusScale", FloatClamp::kAtLeastTenThousandth);
    }

    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;
    PPtr<Component> collisionShapes[kMaxCollisionShapes];
};
