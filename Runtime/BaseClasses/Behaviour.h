#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"

// A component with an enabled flag ("m_Enabled") that joins its update
// managers while it is enabled and its game object is active in the
// hierarchy (the registered state), and leaves them otherwise.
class Behaviour : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Behaviour, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    Behaviour(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void PrepareForDestruction() override;
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // Stores the flag and joins or leaves the managers when the registered
    // state changes.
    void SetEnabled(bool enabled) override;

    // Joining and leaving the managers; the classes that update override them.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}
    // What the behaviour managers call.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    bool IsAddedToManager() const { return m_IsAdded != 0; }

private:
    void UpdateRegistration();

    uint8_t m_Enabled = 1;
    uint8_t m_IsAdded = 0;
};

// "m_Enabled": one byte, then alignment.
template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Enabled);
    transfer.Align();
}
