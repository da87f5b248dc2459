/*
 * Forwards the scripted sequences' calls to live components through small adapters. One static
 * targets object owns the adapters; a lookup points the matching adapter at the component on the
 * named object and returns that adapter by reference. The sequence then drives the component
 * through the interface. As the adapters are reused, a later lookup of the same kind redirects a
 * reference handed out earlier.
 */
#include "App/Manipulation/Controllers/SequenceAnswers.h"

#include "App/Manipulation/Camera/OrbitCameraRig.h"
#include "App/Manipulation/Controllers/FrameEditingPositionDrags.h"
#include "App/Manipulation/Controllers/FrameEditingRotators.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/PartDragController06.h"
#include "App/Manipulation/Controllers/PartDragController07.h"
#include "App/Manipulation/Controllers/PositionDragMembers.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Screens/Sequences/SequenceServices.h"
#include "Host/ManagedRuntime/Cast.h"

namespace Manipulation
{
namespace
{
// Each answer borrows its component for the call that follows; a holder
// without the component raises the null-reference failure, as the script's
// own lookup would.
template <class C> C& Present(const managed::Ref<C>& component)
{
    // Callers pass a temporary Ref that ends with their statement, so what they keep is a plain
    // address that owns nothing.
    return *component;
}

// m_Rig is null until CameraRig fills it, so a call is valid only on the reference that lookup
// returned.
class RigAnswer final : public Screens::ISequenceCameraRig
{
public:
    void ApplyPreset(int32_t preset) override { m_Rig->ApplyPreset(preset); }
    void OrbitBy(float dx, float dy) override { m_Rig->OrbitBy(dx, dy); }
    void PanBy(float dx, float dy) override { m_Rig->PanBy(dx, dy); }
    void ZoomBy(float amount) override { m_Rig->ZoomBy(amount); }

    OrbitCameraRig* m_Rig = nullptr;
};

// A point drag's twin (BeginDragAt, DragTo, EndDrag).
template <class C> class PointSlot final : public Screens::ISequenceDragSlot
{
public:
    // x and y are a position here, while TurnSlot's DragBy takes a step. BeginDrag and DragBy are
    // not overridden, so on a point slot they run the interface's own versions.
    void BeginDragAt(float x, float y) override { m_Controller->BeginDragAt(x, y); }
    void DragTo(float x, float y) override { m_Controller->DragTo(x, y); }
    void EndDrag() override { m_Controller->EndDrag(); }

    C* m_Controller = nullptr;
};

// A turn's twin (BeginDrag, DragBy, EndDrag).
template <class C> class TurnSlot final : public Screens::ISequenceDragSlot
{
public:
    void BeginDrag() override { m_Controller->BeginDrag(); }
    void DragBy(float dx, float dy) override { m_Controller->DragBy(dx, dy); }
    void EndDrag() override { m_Controller->EndDrag(); }

    C* m_Controller = nullptr;
};

class SelectionAnswer final : public Screens::ISequenceSelection
{
public:
    void EnableHandleSetA() override { m_Hud->EnableHandleSetA(); }
    void EnableHandleSetB() override { m_Hud->EnableHandleSetB(); }
    void ClearSelection() override { m_Hud->ClearSelection(); }

    SelectionHud* m_Hud = nullptr;
};

// Takes the component type from the slot's own pointer member: m_Slot07 holds a
// PartDragController07*, so that type is looked up on the holder. A slot and its component
// therefore cannot disagree.
template <class Slot> Screens::ISequenceDragSlot& On(Slot& slot, VeltoEngine::GameObject& holder)
{
    using Controller = std::remove_pointer_t<decltype(slot.m_Controller)>;
    slot.m_Controller = &Present(holder.GetComponent<Controller>());
    return slot;
}

class ManipulationSequenceTargets final : public Screens::EditorSequenceTargets
{
public:
    Screens::ISequenceCameraRig& CameraRig(VeltoEngine::MonoBehaviour* rig) override
    {
        m_Rig.m_Rig = &Present(managed::As<OrbitCameraRig>(rig));
        return m_Rig;
    }
    Screens::ISequenceDragSlot& DragSlot(VeltoEngine::GameObject* holder, Screens::SlotController controller) override
    {
        // Tested before the switch because each case dereferences the holder; a null one thus
        // raises even for a controller the base class would answer.
        if (holder == nullptr)
            managed::RaiseNullReferenceException();
        switch (controller)
        {
        case Screens::SlotController::Part01:
            return On(m_Slot01, *holder);
        case Screens::SlotController::Part05:
            return On(m_Slot05, *holder);
        case Screens::SlotController::Part06:
            return On(m_Slot06, *holder);
        case Screens::SlotController::Part07:
            return On(m_Slot07, *holder);
        case Screens::SlotController::Part08:
            return On(m_Slot08, *holder);
        case Screens::SlotController::Part09:
            return On(m_Slot09, *holder);
        case Screens::SlotController::Part10:
            return On(m_Slot10, *holder);
        case Screens::SlotController::Part11:
            return On(m_Slot11, *holder);
        }
        // The switch has no default, so a controller without a case above ends here, with the base
        // class's answer.
        return Screens::EditorSequenceTargets::DragSlot(holder, controller);
    }
    Screens::ISequenceSelection& Selection(VeltoEngine::GameObject* holder) override
    {
        if (holder == nullptr)
            managed::RaiseNullReferenceException();
        m_Selection.m_Hud = &Present(holder->GetComponent<SelectionHud>());
        return m_Selection;
    }

private:
    // One adapter per controller type: drags on Part01 and Part07 can overlap, but looking up
    // Part01 on a second holder moves the first one's reference to it as well.
    RigAnswer m_Rig;
    PointSlot<PartDragController01> m_Slot01;
    PointSlot<PartDragController05> m_Slot05;
    PointSlot<PartDragController06> m_Slot06;
    TurnSlot<PartDragController07> m_Slot07;
    TurnSlot<PartDragController08> m_Slot08;
    TurnSlot<PartDragController09> m_Slot09;
    PointSlot<PartDragController10> m_Slot10;
    PointSlot<PartDragController11> m_Slot11;
    SelectionAnswer m_Selection;
};

// Static, so the address given to the seam stays valid while the program runs.
ManipulationSequenceTargets s_Targets;
} // namespace

void InstallSequenceAnswers()
{
    Seam<Screens::SequenceTargets>::Install(&s_Targets);
}
} // namespace Manipulation
