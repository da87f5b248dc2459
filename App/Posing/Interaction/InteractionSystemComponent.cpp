/*
 * Runs the interactions of one figure: it holds nine effector states, starts, pauses, resumes and
 * stops them by effector kind, and ties them to the figure's full-body solver. SetUp has to come
 * first, since it attaches the solver hooks and raises the flag that the queries and starts check.
 * UpdateEffectors advances the states; the solver's callbacks finish them and drive the gaze
 * before and after each solve. On the trigger side, contacts collected from colliders are filtered
 * by RefreshTriggers into a list of triggers in range, whose indices TriggerInteraction and the
 * related queries take.
 */
#include "App/Posing/Interaction/InteractionSystemComponent.h"

#include <limits>

#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
using IndexList = managed::Collections::Generic::List<int32_t>;

void InteractionSystemComponent::Describe(managed::ClassBuilder<InteractionSystemComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionSystemComponent", kAppAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>("Interaction System");
    d.Field("targetTagFilter", &InteractionSystemComponent::targetTagFilter, kFieldPublic);
    d.Field("fadeInSeconds", &InteractionSystemComponent::fadeInSeconds, kFieldPublic);
    d.Field("timeScale", &InteractionSystemComponent::timeScale, kFieldPublic);
    d.Field("defaultsRecoverySpeed", &InteractionSystemComponent::defaultsRecoverySpeed, kFieldPublic);
    // The trigger lists, states and hooks are built at run time by the constructor and SetUp, so
    // they are kept out of serialization; the event fields are public for subscribers but not
    // saved either.
    d.Field("rangedTriggers", &InteractionSystemComponent::rangedTriggers, kFieldPrivate | kFieldNotSerialized);
    d.Field("contactTriggers", &InteractionSystemComponent::contactTriggers, kFieldPrivate | kFieldNotSerialized);
    d.Field("rangedTriggerRangeIndices", &InteractionSystemComponent::rangedTriggerRangeIndices, kFieldPrivate | kFieldNotSerialized);
    d.Field("interactionStarted", &InteractionSystemComponent::interactionStarted, kFieldPublic | kFieldNotSerialized);
    d.Field("interactionPaused", &InteractionSystemComponent::interactionPaused, kFieldPublic | kFieldNotSerialized);
    d.Field("interactionPickedUp", &InteractionSystemComponent::interactionPickedUp, kFieldPublic | kFieldNotSerialized);
    d.Field("interactionResumed", &InteractionSystemComponent::interactionResumed, kFieldPublic | kFieldNotSerialized);
    d.Field("interactionStopped", &InteractionSystemComponent::interactionStopped, kFieldPublic | kFieldNotSerialized);
    d.Field("timedEventFired", &InteractionSystemComponent::timedEventFired, kFieldPublic | kFieldNotSerialized);
    d.Field("fullBodyComponent", &InteractionSystemComponent::fullBodyComponent, kFieldPublic);
    d.Field("gaze", &InteractionSystemComponent::gaze, kFieldPublic);
    d.Field("effectorStates", &InteractionSystemComponent::effectorStates, kFieldPrivate | kFieldNotSerialized);
    d.Field("isSetUp", &InteractionSystemComponent::isSetUp, kFieldPrivate | kFieldNotSerialized);
    d.Field("preUpdateHook", &InteractionSystemComponent::preUpdateHook, kFieldPrivate | kFieldNotSerialized);
    d.Field("postUpdateHook", &InteractionSystemComponent::postUpdateHook, kFieldPrivate | kFieldNotSerialized);
    d.Field("startLookHook", &InteractionSystemComponent::startLookHook, kFieldPrivate | kFieldNotSerialized);
    d.Method<&InteractionSystemComponent::IsInteracting>("IsInteracting");
    d.Method<&InteractionSystemComponent::IsEffectorInteracting>("IsEffectorInteracting").Params({"effectorKind"});
    d.Method<&InteractionSystemComponent::IsEffectorPaused>("IsEffectorPaused").Params({"effectorKind"});
    d.Method<&InteractionSystemComponent::IsAnyPaused>("IsAnyPaused");
    d.Method<&InteractionSystemComponent::ArePausesInStep>("ArePausesInStep");
    d.Method<&InteractionSystemComponent::StartInteraction>("StartInteraction").Params({"effectorKind", "object", "interrupt"});
    d.Method<&InteractionSystemComponent::PauseInteraction>("PauseInteraction").Params({"effectorKind"});
    d.Method<&InteractionSystemComponent::ResumeInteraction>("ResumeInteraction").Params({"effectorKind"});
    d.Method<&InteractionSystemComponent::StopInteraction>("StopInteraction").Params({"effectorKind"});
    d.Method<&InteractionSystemComponent::PauseAll>("PauseAll");
    d.Method<&InteractionSystemComponent::ResumeAll>("ResumeAll");
    d.Method<&InteractionSystemComponent::StopAll>("StopAll");
    d.Method<&InteractionSystemComponent::GetInteractionObject>("GetInteractionObject").Params({"effectorKind"});
    d.Method<&InteractionSystemComponent::GetProgress>("GetProgress").Params({"effectorKind"});
    d.Method<&InteractionSystemComponent::GetMinProgress>("GetMinProgress");
    d.Method<&InteractionSystemComponent::TriggerInteraction>("TriggerInteraction").Params({"triggerIndex", "interrupt"});
    d.Method<&InteractionSystemComponent::TriggerEffectorsReady>("TriggerEffectorsReady").Params({"triggerIndex"});
    d.Method<&InteractionSystemComponent::GetTriggerRange>("GetTriggerRange").Params({"triggerIndex"});
    d.Method<&InteractionSystemComponent::GetClosestTriggerIndex>("GetClosestTriggerIndex");
    d.Method<&InteractionSystemComponent::get_IkComponent>("get_IkComponent");
    d.Method<&InteractionSystemComponent::get_TriggersInRange>("get_TriggersInRange");
    d.Method<&InteractionSystemComponent::set_TriggersInRange>("set_TriggersInRange").Params({"value"});
    d.Method<&InteractionSystemComponent::SetUp>("SetUp");
    d.Method<&InteractionSystemComponent::RefreshTriggers>("RefreshTriggers");
    d.Method<&InteractionSystemComponent::UpdateEffectors>("UpdateEffectors");
    d.Method<&InteractionSystemComponent::OnContactEnter>("OnContactEnter").Params({"collider"});
    d.Method<&InteractionSystemComponent::OnContactExit>("OnContactExit").Params({"collider"});
    d.Method<&InteractionSystemComponent::FindIkComponent>("FindIkComponent");
    d.Method<&InteractionSystemComponent::TearDown>("TearDown");
    d.Method<&InteractionSystemComponent::OnSolverPreUpdate>("OnSolverPreUpdate");
    d.Method<&InteractionSystemComponent::OnSolverPostUpdate>("OnSolverPostUpdate");
    d.Method<&InteractionSystemComponent::OnInteractionStartLook>("OnInteractionStartLook").Params({"effectorKind", "object"});
    d.Method<&InteractionSystemComponent::Start>("Start", kMethodPrivate);
    d.Method<&InteractionSystemComponent::Update>("Update", kMethodPrivate);
    d.Method<&InteractionSystemComponent::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&InteractionSystemComponent::Awake>("Awake", kMethodPrivate);
    d.Method<&InteractionSystemComponent::OnTriggerEnter>("OnTriggerEnter", kMethodPrivate).Params({"other"});
    d.Method<&InteractionSystemComponent::OnTriggerExit>("OnTriggerExit", kMethodPrivate).Params({"other"});
    d.Method<&InteractionSystemComponent::OnDestroy>("OnDestroy", kMethodPrivate);
    d.Method<&InteractionSystemComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&InteractionSystemComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(InteractionSystemComponent)

namespace
{
// The visiting order of the per-frame steps and of the all-effector
// operations.
constexpr int32_t kStateKinds[9] = {0, 7, 5, 1, 3, 8, 6, 2, 4};
} // namespace

// Creates the states once, in kStateKinds order, so a slot number is not an effector kind: slot 1
// holds kind 7. Code that has a kind goes through StateOf. rangedTriggers is left unset until
// SetUp, which is why its readers test it for null.
InteractionSystemComponent::InteractionSystemComponent()
    : contactTriggers(managed::New<InteractionTriggerList>()), rangedTriggerRangeIndices(managed::New<IndexList>()),
      gaze(managed::New<InteractionGaze>()), effectorStates(managed::NewArray<Ref<InteractionEffectorState>>(9))
{
    for (int32_t i = 0; i < 9; ++i)
        (*effectorStates)[i] = managed::New<InteractionEffectorState>(kStateKinds[i]);
}

void InteractionSystemComponent::Warn(const char* text)
{
    if (!IkLog::get_warningShown())
        IkLog::Warn(managed::String::Create(text).Get(), TransformOf(this).Get(), false);
}

// The missing component is tested before the flag, so a system that was set up and then lost its
// full-body component is not ready either. With warn false the answer is the same but nothing is
// logged.
bool InteractionSystemComponent::IsReady(bool warn)
{
    if (!IsPresent(fullBodyComponent.Get()))
    {
        if (warn)
            Warn(KitTexts::kSystemNoFullBodyIk);
        return false;
    }
    if (!isSetUp && warn)
        Warn(KitTexts::kSystemNotSetUp);
    return isSetUp;
}

IkSolverBase* InteractionSystemComponent::Solver()
{
    return IsPresent(fullBodyComponent.Get()) ? fullBodyComponent->GetSolver().Get() : nullptr;
}

// A linear search over nine entries, needed because the slots are not ordered by kind. A kind
// outside 0 to 8 gives null, which callers treat as an effector without a state.
InteractionEffectorState* InteractionSystemComponent::StateOf(int32_t effectorKind)
{
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        if (state->effectorKind == effectorKind)
            return state.Get();
    return nullptr;
}

void InteractionSystemComponent::FindIkComponent()
{
    if (IsPresent(fullBodyComponent.Get()))
        return;
    // The full-body component is the IK component whose solver offers the
    // effectors; a look-at component on the same figure is passed over.
    const Ref<VeltoEngine::ArrayOf<IkSolverComponent>> components = GetComponents<IkSolverComponent>();
    for (const Ref<IkSolverComponent>& component : *components)
        if (IsPresent(component.Get()) && managed::As<IEffectorLookup>(component->GetSolver().Get()))
        {
            fullBodyComponent = component;
            return;
        }
}

// Run it once per TearDown: each call adds fresh handlers, and the hook fields remember the latest
// set for removal. isSetUp is raised last, so the early returns do not mark the system as ready.
void InteractionSystemComponent::SetUp()
{
    FindIkComponent();
    if (!IsPresent(fullBodyComponent.Get()))
    {
        Warn(KitTexts::kSystemNoFullBodyIk);
        return;
    }
    IkSolverBase* solver = Solver();
    if (solver == nullptr)
    {
        Warn(KitTexts::kSystemNoFullBodyIk);
        return;
    }
    preUpdateHook = SolverUpdateHandler::Create(this, &InteractionSystemComponent::OnSolverPreUpdate);
    postUpdateHook = SolverUpdateHandler::Create(this, &InteractionSystemComponent::OnSolverPostUpdate);
    // Combine keeps the handlers that others have already attached; a plain assignment of the hook
    // would drop them.
    solver->beforeUpdate = SolverUpdateHandler::Combine(solver->beforeUpdate.Get(), preUpdateHook.Get());
    solver->afterUpdate = SolverUpdateHandler::Combine(solver->afterUpdate.Get(), postUpdateHook.Get());
    startLookHook = InteractionEventHandler::Create(this, &InteractionSystemComponent::OnInteractionStartLook);
    interactionStarted = InteractionEventHandler::Combine(interactionStarted.Get(), startLookHook.Get());
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        state->Initiate(this, solver);
    rangedTriggers = managed::New<InteractionTriggerList>();
    isSetUp = true;
}

// Takes out the handlers SetUp stored and leaves those of others in place. The hooks are tested
// first because SetUp may have returned before creating them.
void InteractionSystemComponent::TearDown()
{
    IkSolverBase* solver = Solver();
    if (solver == nullptr)
        return;
    if (preUpdateHook)
        solver->beforeUpdate = SolverUpdateHandler::Remove(solver->beforeUpdate.Get(), preUpdateHook.Get());
    if (postUpdateHook)
        solver->afterUpdate = SolverUpdateHandler::Remove(solver->afterUpdate.Get(), postUpdateHook.Get());
    if (startLookHook)
        interactionStarted = InteractionEventHandler::Remove(interactionStarted.Get(), startLookHook.Get());
}

void InteractionSystemComponent::OnSolverPreUpdate()
{
    // Disabling the component does not by itself detach the hooks, so the enabled flag has to be
    // tested in the callback.
    if (!get_enabled() || !IsPresent(fullBodyComponent.Get()))
        return;
    gaze->SolveSpine();
}

void InteractionSystemComponent::OnSolverPostUpdate()
{
    if (!get_enabled() || !IsPresent(fullBodyComponent.Get()))
        return;
    // The states finish before the head is solved, so the gaze works on the pose they leave
    // behind.
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        state->OnSolverPostUpdate();
    gaze->SolveHead();
}

// Hands the gaze a time half the object's length from now: started at 10 with a length of 3, that
// is 11.5. object is used unchecked, so whatever raises interactionStarted has to supply one.
void InteractionSystemComponent::OnInteractionStartLook(int32_t, InteractionObjectComponent* object)
{
    gaze->Look(object->get_LookAtTarget().Get(), VeltoEngine::Time::get_time() + object->get_length() * 0.5f);
}

void InteractionSystemComponent::UpdateEffectors()
{
    IkSolverBase* solver = Solver();
    if (solver == nullptr)
        return;
    const Ref<Transform> own = TransformOf(this);
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        state->Step(own.Get(), solver, timeScale);
    // A separate loop, so every state has been stepped before the first one eases; folded into one
    // loop, a state would ease while later ones had not yet been advanced for this frame.
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        state->EaseToDefaults(solver, defaultsRecoverySpeed);
}

void InteractionSystemComponent::OnContactEnter(VeltoEngine::Collider* collider)
{
    if (!IsPresent(fullBodyComponent.Get()) || collider == nullptr)
        return;
    // Colliders on one game object lead to the same trigger component, so the Contains test keeps
    // it from being listed, and later ranged, more than once.
    const Ref<InteractionTriggerComponent> trigger = collider->GetComponent<InteractionTriggerComponent>();
    if (!contactTriggers->Contains(trigger))
        contactTriggers->Add(trigger);
}

void InteractionSystemComponent::OnContactExit(VeltoEngine::Collider* collider)
{
    if (!IsPresent(fullBodyComponent.Get()) || collider == nullptr)
        return;
    contactTriggers->Remove(collider->GetComponent<InteractionTriggerComponent>());
}

// Sets rangeIndex on each path: -1 whenever the result is false, otherwise the index into the
// trigger's ranges that GetBestRangeIndex picked for this transform. contactIndex refers to
// contactTriggers, not to the filtered list that the triggerIndex methods use.
bool InteractionSystemComponent::ContactIsInRange(int32_t contactIndex, int32_t& rangeIndex)
{
    rangeIndex = -1;
    if (!IsReady(true))
        return false;
    if (contactIndex < 0 || contactIndex >= contactTriggers->GetCount())
    {
        Warn(KitTexts::kSystemTriggerIndexOutOfRange);
        return false;
    }
    const Ref<InteractionTriggerComponent> trigger = contactTriggers->GetItem(contactIndex);
    if (!IsPresent(trigger.Get()))
    {
        Warn(KitTexts::kSystemTriggerMissing);
        return false;
    }
    rangeIndex = trigger->GetBestRangeIndex(TransformOf(this).Get());
    return rangeIndex != -1;
}

// Rebuilds both lists from scratch, so trigger indices obtained earlier may not hold after a call.
// With contacts A, B and C whose best ranges are 0, -1 and 2, the triggers become A and C and the
// range indices 0 and 2.
void InteractionSystemComponent::RefreshTriggers()
{
    if (!IsPresent(fullBodyComponent.Get()))
        return;
    // Before set-up there is no list to fill (the readiness check of each
    // contact below would say so in any case).
    if (rangedTriggers)
        rangedTriggers->Clear();
    rangedTriggerRangeIndices->Clear();
    for (int32_t i = 0; i < contactTriggers->GetCount(); ++i)
    {
        // Absent entries are dropped here first; ContactIsInRange would otherwise warn about them.
        if (!IsPresent(contactTriggers->GetItem(i).Get()))
            continue;
        int32_t rangeIndex = -1;
        if (ContactIsInRange(i, rangeIndex) && rangedTriggers)
        {
            // The two adds belong together: RangeAt reads both lists at the same position, so
            // adding to one alone would pair a trigger with another's range.
            rangedTriggers->Add(contactTriggers->GetItem(i));
            rangedTriggerRangeIndices->Add(rangeIndex);
        }
    }
    // The gaze's tick hangs on this method, so a frame without RefreshTriggers goes without this
    // tick too. It runs whether or not a contact was in range.
    gaze->Tick();
}

// The order matters: the index has to be in bounds before the trigger is fetched, and the trigger
// present before its faceTarget is read. A list that does not exist yet counts as an index out of
// range.
bool InteractionSystemComponent::TriggerIndexIsValid(int32_t triggerIndex)
{
    if (triggerIndex < 0 || !rangedTriggers || triggerIndex >= rangedTriggers->GetCount())
    {
        Warn(KitTexts::kSystemTriggerIndexOutOfRange);
        return false;
    }
    const Ref<InteractionTriggerComponent> trigger = rangedTriggers->GetItem(triggerIndex);
    if (!IsPresent(trigger.Get()))
    {
        Warn(KitTexts::kSystemTriggerMissing);
        return false;
    }
    if (!IsPresent(trigger->faceTarget.Get()))
    {
        Warn(KitTexts::kSystemTriggerNoTarget);
        return false;
    }
    return true;
}

// Expects a triggerIndex that is not negative and lies within rangedTriggers; the callers check
// both. The stored range index is checked again against the trigger's ranges, as these may have
// changed since RefreshTriggers.
TriggerRange* InteractionSystemComponent::RangeAt(int32_t triggerIndex)
{
    // The two lists are filled together; a caller may have replaced the
    // triggers list with one of another length.
    if (triggerIndex >= rangedTriggerRangeIndices->GetCount())
        return nullptr;
    const Ref<InteractionTriggerComponent> trigger = rangedTriggers->GetItem(triggerIndex);
    const int32_t rangeIndex = rangedTriggerRangeIndices->GetItem(triggerIndex);
    if (!IsPresent(trigger.Get()) || !trigger->ranges || rangeIndex < 0 || rangeIndex >= trigger->ranges->GetLength())
        return nullptr;
    return (*trigger->ranges)[rangeIndex].Get();
}

// A paused interaction does not count, so this is false for a figure whose interactions are all
// paused; IsAnyPaused covers that case.
bool InteractionSystemComponent::IsInteracting()
{
    if (!IsReady(true))
        return false;
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        if (state->get_InInteraction() && !state->isPaused)
            return true;
    return false;
}

bool InteractionSystemComponent::IsEffectorInteracting(int32_t effectorKind)
{
    if (!IsReady(true))
        return false;
    InteractionEffectorState* state = StateOf(effectorKind);
    return state != nullptr && state->get_InInteraction() && !state->isPaused;
}

bool InteractionSystemComponent::IsEffectorPaused(int32_t effectorKind)
{
    if (!IsReady(true))
        return false;
    InteractionEffectorState* state = StateOf(effectorKind);
    return state != nullptr && state->get_InInteraction() && state->isPaused;
}

bool InteractionSystemComponent::IsAnyPaused()
{
    if (!IsReady(true))
        return false;
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        if (state->get_InInteraction() && state->isPaused)
            return true;
    return false;
}

// Asks that paused and running interactions do not mix. Kind 5 paused while 6 plays gives false;
// both paused, or nothing paused, gives true. Effectors outside an interaction are ignored.
bool InteractionSystemComponent::ArePausesInStep()
{
    if (!IsReady(true))
        return false;
    for (const Ref<InteractionEffectorState>& paused : *effectorStates)
    {
        if (!paused->get_InInteraction() || !paused->isPaused)
            continue;
        for (const Ref<InteractionEffectorState>& other : *effectorStates)
            if (other.Get() != paused.Get() && other->get_InInteraction() && !other->isPaused)
                return false;
    }
    return true;
}

// False stands for several things: not set up, an absent object, an unknown kind, or a state that
// declined in Begin. The tag filter and fade time are read at this moment, so a change to them has
// to come before the start it is meant for.
bool InteractionSystemComponent::StartInteraction(int32_t effectorKind, InteractionObjectComponent* object, bool interrupt)
{
    if (!IsReady(true) || !IsPresent(object))
        return false;
    InteractionEffectorState* state = StateOf(effectorKind);
    if (state == nullptr)
        return false;
    return state->Begin(object, targetTagFilter.Get(), fadeInSeconds, interrupt);
}

void InteractionSystemComponent::PauseInteraction(int32_t effectorKind)
{
    if (!IsReady(true))
        return;
    // A kind without a state is ignored without a warning, here and in the resume and stop
    // methods.
    if (InteractionEffectorState* state = StateOf(effectorKind))
        state->Pause();
}

void InteractionSystemComponent::ResumeInteraction(int32_t effectorKind)
{
    if (!IsReady(true))
        return;
    if (InteractionEffectorState* state = StateOf(effectorKind))
        state->Resume();
}

void InteractionSystemComponent::StopInteraction(int32_t effectorKind)
{
    if (!IsReady(true))
        return;
    if (InteractionEffectorState* state = StateOf(effectorKind))
        state->Stop();
}

void InteractionSystemComponent::PauseAll()
{
    if (!IsReady(true))
        return;
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        state->Pause();
}

void InteractionSystemComponent::ResumeAll()
{
    if (!IsReady(true))
        return;
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        state->Resume();
}

// Unlike PauseAll and ResumeAll this has no readiness test, so the states are told to stop even
// before SetUp or after the full-body component is gone.
void InteractionSystemComponent::StopAll()
{
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
        state->Stop();
}

Ref<InteractionObjectComponent> InteractionSystemComponent::GetInteractionObject(int32_t effectorKind)
{
    if (!IsReady(true))
        return nullptr;
    InteractionEffectorState* state = StateOf(effectorKind);
    return state != nullptr ? state->interactionObject : nullptr;
}

float InteractionSystemComponent::GetProgress(int32_t effectorKind)
{
    if (!IsReady(true))
        return 0.0f;
    InteractionEffectorState* state = StateOf(effectorKind);
    return state != nullptr ? state->get_Progress() : 0.0f;
}

// Progress of exactly 0 is passed over, so interactions that have only just begun do not pull the
// result down: 0, 0.4 and 0.7 give 0.4. Nothing in progress gives 1, and so does a set where all
// stand at 0.
float InteractionSystemComponent::GetMinProgress()
{
    if (!IsReady(true))
        return 0.0f;
    float smallest = 1.0f;
    for (const Ref<InteractionEffectorState>& state : *effectorStates)
    {
        if (!state->get_InInteraction())
            continue;
        const float progress = state->get_Progress();
        if (progress < smallest && progress > 0.0f)
            smallest = progress;
    }
    return smallest;
}

bool InteractionSystemComponent::TriggerInteraction(int32_t triggerIndex, bool interrupt)
{
    if (!IsReady(true) || !TriggerIndexIsValid(triggerIndex))
        return false;
    TriggerRange* range = RangeAt(triggerIndex);
    // A range without interactions counts as success since nothing failed to start; a missing
    // range counts as failure.
    if (range == nullptr || !range->interactions)
        return range != nullptr;
    bool all = true;
    for (const Ref<TriggerRangeInteraction>& interaction : *range->interactions)
    {
        if (!interaction || !interaction->effectorKinds)
            continue;
        // A failed start does not end the loop or undo earlier ones. If kind 5 fails and 6 starts,
        // 6 keeps running and the result is false.
        for (int32_t kind : *interaction->effectorKinds)
            if (!StartInteraction(kind, interaction->interactionObject.Get(), interrupt))
                all = false;
    }
    return all;
}

bool InteractionSystemComponent::TriggerEffectorsReady(int32_t triggerIndex)
{
    if (!IsReady(true) || !TriggerIndexIsValid(triggerIndex))
        return false;
    const Ref<InteractionTriggerComponent> trigger = rangedTriggers->GetItem(triggerIndex);
    if (!trigger->ranges)
        return true;
    // The first pass looks through all ranges of the trigger, not just the one in reach, and gives
    // up at the first effector that is playing. After it, each listed effector is either idle or
    // paused.
    for (const Ref<TriggerRange>& range : *trigger->ranges)
    {
        if (!range || !range->interactions)
            continue;
        for (const Ref<TriggerRangeInteraction>& interaction : *range->interactions)
            if (interaction && interaction->effectorKinds)
                for (int32_t kind : *interaction->effectorKinds)
                    if (IsEffectorInteracting(kind))
                        return false;
    }
    // The second pass wants each interaction's effectors to be paused together or not at all. With
    // kinds 5 and 6 in one interaction, 5 paused and 6 idle gives false; in two separate
    // interactions the same state passes, because the comparison stays within one kinds list.
    for (const Ref<TriggerRange>& range : *trigger->ranges)
    {
        if (!range || !range->interactions)
            continue;
        for (const Ref<TriggerRangeInteraction>& interaction : *range->interactions)
        {
            if (!interaction || !interaction->effectorKinds)
                continue;
            const managed::Array<int32_t>& kinds = *interaction->effectorKinds;
            for (int32_t i = 0; i < kinds.GetLength(); ++i)
            {
                if (!IsEffectorPaused(kinds[i]))
                    continue;
                for (int32_t j = 0; j < kinds.GetLength(); ++j)
                    if (j != i && !IsEffectorPaused(kinds[j]))
                        return false;
            }
        }
    }
    return true;
}

Ref<TriggerRange> InteractionSystemComponent::GetTriggerRange(int32_t triggerIndex)
{
    if (!IsReady(true))
        return nullptr;
    if (triggerIndex < 0 || triggerIndex >= rangedTriggerRangeIndices->GetCount())
    {
        Warn(KitTexts::kSystemTriggerIndexOutOfRange);
        return nullptr;
    }
    // Reached when the triggers list was replaced by a shorter one. RangeAt fetches the trigger
    // without a test against that list's length, so this has to stop it first.
    if (!rangedTriggers || triggerIndex >= rangedTriggers->GetCount())
        return nullptr;
    return RangeAt(triggerIndex);
}

int32_t InteractionSystemComponent::GetClosestTriggerIndex()
{
    if (!IsReady(true) || !rangedTriggers || rangedTriggers->GetCount() == 0)
        return -1;
    if (rangedTriggers->GetCount() == 1)
        return 0;
    const Vector3 position = TransformOf(this)->get_position();
    float smallest = std::numeric_limits<float>::infinity();
    int32_t closest = -1;
    for (int32_t i = 0; i < rangedTriggers->GetCount(); ++i)
    {
        const Ref<InteractionTriggerComponent> trigger = rangedTriggers->GetItem(i);
        if (!IsPresent(trigger.Get()))
            continue;
        // Squared distances sort the same way as real ones and save the square root: 3 and 4
        // compare as 9 and 16. The strict comparison keeps the earlier index on a tie, and closest
        // stays -1 if each entry is absent.
        const float distance = Vector3::SqrMagnitude(TransformOf(trigger.Get())->get_position() - position);
        if (distance < smallest)
        {
            smallest = distance;
            closest = i;
        }
    }
    return closest;
}

// Opens the same page as the object component's command; Describe ties it to the context menu
// entry.
void InteractionSystemComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionManualUrl).Get());
}

void InteractionSystemComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionSystemReferenceUrl).Get());
}
} // namespace Posing
