/*
 * Starts and resumes interactions from on-screen buttons and keeps a shared object between two
 * figures. Drawing a button and learning of its click are one call, so a GUI pass both lays out
 * the panel and acts, and an early return leaves the remaining buttons off. What to show depends
 * on the interaction system's present state, asked anew on each pass; the group flag is the one
 * piece of progress kept here. Effectors are passed as plain kind numbers.
 */
#include "App/Posing/Demos/InteractionDemoControls.h"

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
namespace
{
// Kind numbers as StartInteraction takes them; they have to agree with the solver's effector
// numbering, since EffectorOfKind looks the hand up by the same value.
constexpr int32_t kDemoLeftHand = 5;
constexpr int32_t kDemoRightHand = 6;

InteractionSystemComponent& PresentSystem(InteractionSystemComponent* system)
{
    if (!IsPresent(system))
        managed::RaiseNullReferenceException();
    return *system;
}

// The bone of the right hand's effector of the system's figure.
VeltoEngine::Vector3 SharedHandPosition(InteractionSystemComponent& system)
{
    managed::Ref<IkSolverComponent> component = system.get_IkComponent();
    if (!IsPresent(component.Get()))
        managed::RaiseNullReferenceException();
    managed::Ref<FullBodyEffector> effector = EffectorOfKind(component->GetSolver().Get(), kDemoRightHand);
    if (!effector || !IsPresent(effector->bone.Get()))
        managed::RaiseNullReferenceException();
    return effector->bone->get_position();
}

// Returned by value: callers take c_str() of it inside the call that draws the button, while the
// temporary still lives.
core::string WithObjectName(const char* text, InteractionObjectComponent* object)
{
    if (!IsPresent(object))
        managed::RaiseNullReferenceException();
    return core::string(text) + managed::String::ToUTF8(object->get_name().Get());
}
} // namespace

void SharedObjectDemo::Describe(managed::ClassBuilder<SharedObjectDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "SharedObjectDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("interactionSystemA", &SharedObjectDemo::interactionSystemA, kFieldPublic);
    d.Field("interactionSystemB", &SharedObjectDemo::interactionSystemB, kFieldPublic);
    d.Field("sharedObject", &SharedObjectDemo::sharedObject, kFieldPublic);
    d.Method<&SharedObjectDemo::OnGui>("OnGui");
    d.Method<&SharedObjectDemo::FrameEntry>("FrameEntry");
    d.Method<&SharedObjectDemo::OnGUI>("OnGUI", kMethodPrivate);
    d.Method<&SharedObjectDemo::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SharedObjectDemo)

void SharedObjectDemo::OnGui()
{
    if (!GetDemoGUI().Button(KitTexts::kSharedObjectDemoButton))
        return;
    // Both start in the same pass, so the two hands set out together; true lets the new
    // interaction interrupt a running one.
    PresentSystem(interactionSystemA.Get()).StartInteraction(kDemoRightHand, sharedObject.Get(), true);
    PresentSystem(interactionSystemB.Get()).StartInteraction(kDemoRightHand, sharedObject.Get(), true);
}

void SharedObjectDemo::FrameEntry()
{
    const VeltoEngine::Vector3 a = SharedHandPosition(PresentSystem(interactionSystemA.Get()));
    const VeltoEngine::Vector3 b = SharedHandPosition(PresentSystem(interactionSystemB.Get()));
    if (!IsPresent(sharedObject.Get()))
        managed::RaiseNullReferenceException();
    // Bones at (0, 1, 0) and (2, 1, 0) put the object at (1, 1, 0). This goes on every frame, with
    // or without an interaction, so both figures have to be complete even while idle.
    TransformOf(sharedObject.Get())->set_position(VeltoEngine::Vector3::Lerp(a, b, 0.5f));
}

void InteractionButtonsDemo::Describe(managed::ClassBuilder<InteractionButtonsDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionButtonsDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("interactionSystem", &InteractionButtonsDemo::interactionSystem, kFieldPublic);
    d.Field("interrupt", &InteractionButtonsDemo::interrupt, kFieldPublic);
    d.Field("targetObject1", &InteractionButtonsDemo::targetObject1, kFieldPublic);
    d.Field("targetObject2", &InteractionButtonsDemo::targetObject2, kFieldPublic);
    d.Field("targetObject3", &InteractionButtonsDemo::targetObject3, kFieldPublic);
    d.Field("targetObject4", &InteractionButtonsDemo::targetObject4, kFieldPublic);
    d.Field("targetObject5", &InteractionButtonsDemo::targetObject5, kFieldPublic);
    d.Field("targetObject6", &InteractionButtonsDemo::targetObject6, kFieldPublic);
    // Not saved: a loaded panel starts with the single buttons.
    d.Field("groupActive", &InteractionButtonsDemo::groupActive, kFieldPrivate | kFieldNotSerialized);
    d.Method<&InteractionButtonsDemo::OnGui>("OnGui");
    d.Method<&InteractionButtonsDemo::StartWithInterrupt>("StartWithInterrupt", kMethodPrivate).Params({"effectorKind", "object"});
    d.Method<&InteractionButtonsDemo::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(InteractionButtonsDemo)

void InteractionButtonsDemo::StartWithInterrupt(int32_t effectorKind, InteractionObjectComponent* object)
{
    PresentSystem(interactionSystem.Get()).StartInteraction(effectorKind, object, interrupt);
}

void InteractionButtonsDemo::OnGui()
{
    DemoGUI& gui = GetDemoGUI();
    // Drawn before the early returns, so the toggle stays on the panel in both modes.
    interrupt = gui.Toggle(interrupt, KitTexts::kInteractionButtonsInterrupt);
    InteractionSystemComponent& system = PresentSystem(interactionSystem.Get());
    if (groupActive)
    {
        // While the group still moves there is nothing to press; once IsInteracting turns false
        // the release button appears, and its click brings the single buttons back on the next
        // pass.
        if (system.IsInteracting())
            return;
        if (gui.Button(KitTexts::kInteractionButtonsRelease))
        {
            system.ResumeAll();
            groupActive = false;
        }
        return;
    }
    // Row i belongs to label i of kInteractionButtons, so both have to change together, along with
    // the loop's 5. targetObject2 and targetObject3 are left out because the group uses them.
    const struct
    {
        int32_t kind;
        InteractionObjectComponent* object;
    } singles[5] = {{kDemoRightHand, targetObject1.Get()},
                    {kDemoLeftHand, targetObject4.Get()},
                    {kDemoRightHand, targetObject4.Get()},
                    {8, targetObject5.Get()},
                    {kDemoLeftHand, targetObject6.Get()}};
    for (int32_t i = 0; i < 5; ++i)
    {
        if (gui.Button(KitTexts::kInteractionButtons[i]))
            StartWithInterrupt(singles[i].kind, singles[i].object);
    }
    // Asked after the single buttons, so an interaction one of them has just started can already
    // hide the group button.
    if (system.IsInteracting())
        return;
    if (gui.Button(KitTexts::kInteractionButtonsGroup))
    {
        // Six starts in all: kinds 0, 3, 4 and 7 on targetObject2, then the hands, 5 and 6, on
        // targetObject3. The flag then switches the panel to release mode.
        for (int32_t kind : {0, 3, 4, 7})
            StartWithInterrupt(kind, targetObject2.Get());
        StartWithInterrupt(kDemoLeftHand, targetObject3.Get());
        StartWithInterrupt(kDemoRightHand, targetObject3.Get());
        groupActive = true;
    }
}

void ObjectInteractionButtons::Describe(managed::ClassBuilder<ObjectInteractionButtons>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ObjectInteractionButtons", kAppAssembly).Flags(kTypeSealed);
    d.Field("interactionObject", &ObjectInteractionButtons::interactionObject, kFieldPublic);
    d.Field("effectorKinds", &ObjectInteractionButtons::effectorKinds, kFieldPublic);
    d.Field("interactionSystem", &ObjectInteractionButtons::interactionSystem, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ObjectInteractionButtons::SetUpEntry>("SetUpEntry");
    d.Method<&ObjectInteractionButtons::OnGui>("OnGui");
    d.Method<&ObjectInteractionButtons::Start>("Start", kMethodPrivate);
    d.Method<&ObjectInteractionButtons::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ObjectInteractionButtons)

void ObjectInteractionButtons::SetUpEntry()
{
    interactionSystem = GetComponent<InteractionSystemComponent>();
}

void ObjectInteractionButtons::OnGui()
{
    if (!IsPresent(interactionSystem.Get()))
        return;
    DemoGUI& gui = GetDemoGUI();
    if (!effectorKinds)
        managed::RaiseNullReferenceException();
    // The label is built on each pass, so a missing interactionObject raises here even when nobody
    // clicks.
    if (gui.Button(WithObjectName(KitTexts::kObjectInteractionStart, interactionObject.Get()).c_str()))
    {
        // An empty list still shows the button; the click then only logs a notice, as the loop
        // below has no entries.
        if (effectorKinds->GetLength() == 0)
            VeltoEngine::Debug::Log(managed::String::Create(KitTexts::kObjectInteractionNoKinds).Get());
        for (int32_t i = 0; i < effectorKinds->GetLength(); ++i)
            interactionSystem->StartInteraction((*effectorKinds)[i], interactionObject.Get(), true);
    }
    // Entry 0 is read next, which an empty list doesn't have.
    if (effectorKinds->GetLength() == 0)
        return;
    // The first kind alone decides whether the button shows, but the click goes to ResumeAll and
    // not just to that kind. The label is built only while that kind is paused.
    if (interactionSystem->IsEffectorPaused((*effectorKinds)[0]) &&
        gui.Button(WithObjectName(KitTexts::kObjectInteractionResume, interactionObject.Get()).c_str()))
        interactionSystem->ResumeAll();
}
} // namespace Posing
