#pragma once

#include "Runtime/BaseClasses/Behaviour.h"

// Fades and gates a sub-tree of UI: its alpha multiplies into the colour of
// every canvas renderer below it; the interactable and blocks-raycasts flags
// are read by the UI toolkit. Every change is announced to the sub-tree with
// "OnCanvasGroupChanged".
//
// Threads: main thread.
class CanvasGroup : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    CanvasGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetAlpha() const { return m_Alpha; }
    // Nothing for the stored value; otherwise clamps to [0, 1], stores and
    // announces the change when the group is enabled.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value) { m_Interactable = value; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    // Sends "OnCanvasGroupChanged" to the group's hierarchy while its game
    // object is active.
    void AnnounceChange();

private:
    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

template <class TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

void RegisterClass_CanvasGroup(const char* moduleName);
