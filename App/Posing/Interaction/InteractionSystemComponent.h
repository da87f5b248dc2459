#pragma once

#include <cstdint>

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Interaction/InteractionEffectorState.h"
#include "App/Posing/Interaction/InteractionEvents.h"
#include "App/Posing/Interaction/InteractionGaze.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionTriggerComponent.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Generics.h"

namespace VeltoEngine
{
class Collider;
}

namespace Posing
{
using InteractionTriggerList = VeltoEngine::ListOf<InteractionTriggerComponent>;

// "Interaction System": lets a figure driven by the full-body IK solver
// reach for, touch, pick up, hold and release objects. It sits next to the
// figure's full-body IK component (the IK component whose solver answers
// the effector lookup) and owns one effector state per effector kind.
// Callers start, pause, resume and stop interactions by effector kind, or
// let the figure's contacts with interaction triggers say what is in reach.
// It hooks the solver's update events, runs the states once per frame and
// turns the head toward the object of a starting interaction.
//
// Misuse (no full-body component, not set up, a bad trigger index) warns
// through the kit's warning routine, in play only, and changes nothing.
class InteractionSystemComponent final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InteractionSystemComponent, VeltoEngine::MonoBehaviour)

public:
    InteractionSystemComponent();

    bool IsInteracting();
    bool IsEffectorInteracting(int32_t effectorKind);
    bool IsEffectorPaused(int32_t effectorKind);
    bool IsAnyPaused();
    // False when one state is paused while another runs unpaused.
    bool ArePausesInStep();
    bool StartInteraction(int32_t effectorKind, InteractionObjectComponent* object, bool interrupt);
    void PauseInteraction(int32_t effectorKind);
    void ResumeInteraction(int32_t effectorKind);
    void StopInteraction(int32_t effectorKind);
    void PauseAll();
    void ResumeAll();
    // Without the readiness check: stopping is always safe.
    void StopAll();
    managed::Ref<InteractionObjectComponent> GetInteractionObject(int32_t effectorKind);
    float GetProgress(int32_t effectorKind);
    // The smallest progress above 0 of the running states; 1 when none.
    float GetMinProgress();
    // Starts every interaction of the trigger's best range (all attempted);
    // true when every start succeeded.
    bool TriggerInteraction(int32_t triggerIndex, bool interrupt);
    bool TriggerEffectorsReady(int32_t triggerIndex);
    managed::Ref<TriggerRange> GetTriggerRange(int32_t triggerIndex);
    int32_t GetClosestTriggerIndex();
    managed::Ref<IkSolverComponent> get_IkComponent() const { return fullBodyComponent; }
    managed::Ref<InteractionTriggerList> get_TriggersInRange() const { return rangedTriggers; }
    void set_TriggersInRange(InteractionTriggerList* value) { rangedTriggers = value; }

    // The engine-run entries.
    void SetUp();
    void RefreshTriggers();
    void UpdateEffectors();
    void OnContactEnter(VeltoEngine::Collider* collider);
    void OnContactExit(VeltoEngine::Collider* collider);
    void FindIkComponent();
    void TearDown();

    // The solver hooks.
    void OnSolverPreUpdate();
    void OnSolverPostUpdate();
    void OnInteractionStartLook(int32_t effectorKind, InteractionObjectComponent* object);

    managed::Ref<managed::String> targetTagFilter;
    float fadeInSeconds = 0.3f;
    float timeScale = 1.0f;
    float defaultsRecoverySpeed = 1.0f;
    managed::Ref<InteractionTriggerList> rangedTriggers;
    managed::Ref<InteractionTriggerList> contactTriggers;
    managed::Ref<managed::Collections::Generic::List<int32_t>> rangedTriggerRangeIndices;
    managed::Ref<InteractionEventHandler> interactionStarted;
    managed::Ref<InteractionEventHandler> interactionPaused;
    managed::Ref<InteractionEventHandler> interactionPickedUp;
    managed::Ref<InteractionEventHandler> interactionResumed;
    managed::Ref<InteractionEventHandler> interactionStopped;
    managed::Ref<InteractionTimedEventHandler> timedEventFired;
    managed::Ref<IkSolverComponent> fullBodyComponent;
    managed::Ref<InteractionGaze> gaze;
    managed::Ref<InteractionEffectorStateArray> effectorStates;
    bool isSetUp = false;

private:
    bool IsReady(bool warn);
    void Warn(const char* text);
    IkSolverBase* Solver();
    InteractionEffectorState* StateOf(int32_t effectorKind);
    bool ContactIsInRange(int32_t contactIndex, int32_t& rangeIndex);
    bool TriggerIndexIsValid(int32_t triggerIndex);
    TriggerRange* RangeAt(int32_t triggerIndex);
    void Start() { SetUp(); }
    void Update() { RefreshTriggers(); }
    void LateUpdate() { UpdateEffectors(); }
    void Awake() { FindIkComponent(); }
    void OnTriggerEnter(VeltoEngine::Collider* collider) { OnContactEnter(collider); }
    void OnTriggerExit(VeltoEngine::Collider* collider) { OnContactExit(collider); }
    void OnDestroy() { TearDown(); }
    void OpenUserManual();
    void OpenScriptReference();

    // The hooks added at set-up, kept to remove the same ones at tear-down.
    managed::Ref<SolverUpdateHandler> preUpdateHook;
    managed::Ref<SolverUpdateHandler> postUpdateHook;
    managed::Ref<InteractionEventHandler> startLookHook;
};
} // namespace Posing
