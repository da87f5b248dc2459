/*
 * Binds an Animator to its avatar, its controller and the scene, and keeps those bindings in step
 * with changes. BindAll builds the avatar's evaluation records, then the playable graph and
 * controller playable, then the bindings from clip curves to scene properties; UnbindAll takes
 * them down again. Messages from assets mostly just drop bindings, and EnsureBound or the next
 * BindAll rebuilds them. The list of outputs decides which playables and clips take part. Renderer
 * events drive visibility, which pauses playables or triggers an immediate evaluation. While
 * kAnimatorBusyWrite is set, binding and unbinding are refused.
 */
#include "Runtime/Animation/Component/Animator.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindingServices.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Evaluation/AnimatorEvaluationServices.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Animator, Animator::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Animator)
VELTO_IMPLEMENT_OBJECT_JSON_READ(Animator)

namespace
{
// The custom binding of renderer material properties.
constexpr int32_t kAnimatorRendererMaterialBinding = 22;

Animator& AsAnimator(Object& receiver)
{
    // The cast is unchecked. It holds because the handlers are registered for the Animator type
    // and RebindAllAnimators searches for that type.
    return static_cast<Animator&>(receiver);
}

void HandleControllerModified(void*, Object& receiver, int32_t, MessageData&)
{
    AsAnimator(receiver).OnControllerModified();
}
void HandleOverrideClipModified(void*, Object& receiver, int32_t, MessageData&)
{
    AsAnimator(receiver).OnOverrideClipModified();
}
void HandleMotionModified(void*, Object& receiver, int32_t, MessageData&)
{
    AsAnimator(receiver).OnMotionModified(false);
}
void HandleMotionDeleted(void*, Object& receiver, int32_t, MessageData&)
{
    AsAnimator(receiver).OnMotionModified(true);
}
void HandleMotionEventsChanged(void*, Object& receiver, int32_t, MessageData& data)
{
    // The pointer counts as an object only when the message carries a type. Otherwise null is
    // passed on, which makes the receiver look through all its motions.
    AsAnimator(receiver).OnMotionEventsChanged(data.type != nullptr ? static_cast<Object*>(data.pointer) : nullptr);
}
void HandleAvatarModified(void*, Object& receiver, int32_t, MessageData&)
{
    AsAnimator(receiver).OnAvatarModified();
}
void HandleComponentAdded(void*, Object& receiver, int32_t, MessageData& data)
{
    AsAnimator(receiver).OnComponentAdded(static_cast<Object*>(data.pointer));
}

bool GameObjectActive(const Component& component)
{
    // A component without a GameObject counts as inactive; the null test must come first because
    // GetGameObject returns a reference.
    return component.GetGameObjectPtr() != nullptr && component.GetGameObject().IsActive();
}

bool HasEvents(Object* motion)
{
    // dynamic_cast accepts null and other motion types alike, so callers may pass the result of an
    // unresolved id.
    AnimationClip* clip = dynamic_cast<AnimationClip*>(motion);
    return clip != nullptr && !clip->GetEvents().empty();
}

// Every playable below (and including) the root, depth first.
template <class F> void ForEachAnimationPlayable(AnimationPlayable* root, F&& visit)
{
    // A null input ends its branch here, so callers need not test the root or the inputs. A
    // playable reachable through two inputs is visited twice.
    if (root == nullptr)
        return;
    visit(*root);
    for (int i = 0; i < root->GetInputCount(); ++i)
        ForEachAnimationPlayable(FindAnimationInput(*root, i), visit);
}
} // namespace

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AvatarLink(this), m_MotionLinks(this), m_ControllerLink(this), m_UserList(this), m_AvatarAllocator(label),
      m_ControllerAllocator(label), m_EvalAllocator(label)
{
}

Animator::~Animator()
{
    // The body runs before the members are destroyed, so the allocators these records came from
    // still exist. The evaluation records go first, ahead of the avatar data and bindings.
    ReleaseEvaluationRecords();
    FreeSavedControllerValues();
    FreeAvatarBindings();
    DestroyGenericBindings();
    ReleaseClipSetBindings();
}

void Animator::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    const Type* type = TypeOf<Animator>();
    handler.RegisterMessageCallback(type, kOnDidModifyAnimatorController, &HandleControllerModified);
    handler.RegisterMessageCallback(type, kOnDidModifyOverrideClip, &HandleOverrideClipModified);
    handler.RegisterMessageCallback(type, kOnDidModifyMotion, &HandleMotionModified);
    handler.RegisterMessageCallback(type, kOnDidDeleteMotion, &HandleMotionDeleted);
    handler.RegisterMessageCallback(type, kOnDidChangeMotionEvents, &HandleMotionEventsChanged);
    handler.RegisterMessageCallback(type, kOnDidModifyAvatar, &HandleAvatarModified);
    handler.RegisterMessageCallback(type, kOnDidAddComponent, &HandleComponentAdded, TypeOf<Component>());
    GetGlobalCallbacks().newScriptCache.Register(&Animator::RebindAllAnimators);
}

void Animator::CleanupClass()
{
    // Has to name the same function that InitializeClass registered, or the callback would stay
    // behind.
    GetGlobalCallbacks().newScriptCache.Unregister(&Animator::RebindAllAnimators);
}

void Animator::RebindAllAnimators(MonoScriptCache*)
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Animator>(), animators);
    for (Object* object : animators)
    {
        Animator& animator = AsAnimator(*object);
        // The flag marks this Animator for the whole of its rebind and is cleared again once
        // culling is set up, so code called in between can tell a global rebind from a single one.
        animator.m_BusyFlags |= kAnimatorBusyRebindAll;
        if ((animator.m_BusyFlags & kAnimatorBusyWrite) == 0)
            animator.BindAll();
        // Runs even when the rebind was held back by a write in progress.
        animator.SetupCulling();
        animator.m_BusyFlags &= ~kAnimatorBusyRebindAll;
    }
}

Avatar* Animator::GetAvatarAsset() const
{
    return m_Avatar;
}

const gestalo::AvatarConstant* Animator::GetAvatarBindings()
{
    // Binds the avatar part alone, without graph or controller. The result can still be null when
    // there is no avatar and no transform hierarchy; m_AvatarBound then stays false and the next
    // call tries again.
    if (!m_AvatarBound)
        BindAvatar();
    return m_AvatarConstant;
}

// ---------------------------------------------------------------------------
// Life cycle

void Animator::Reset()
{
    Behaviour::Reset();
    // Plain field writes: nothing is rebound and the graph's time mode and update phase are not
    // touched here.
    m_CullingMode = kAnimatorCullNone;
    m_ApplyRootMotion = false;
    m_UpdateMode = kAnimatorUpdateScaled;
    m_HasTransformHierarchy = true;
    m_KeepAnimatorControllerStateOnDisable = false;
}

void Animator::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    if ((m_BusyFlags & kAnimatorBusyWrite) != 0)
        return;
    // BindAll starts by unbinding, so a repeated load replaces the old bindings instead of adding
    // to them.
    BindAll();
    SetupCulling();
}

void Animator::AddToManager()
{
    // Without a controller the Animator has no graph of its own to play.
    if (m_Controller.Get() == nullptr)
        return;
    // The graph has to come before the controller playable, which is created inside it.
    if (!m_Graph.IsValid())
        CreateGraph();
    if (m_ControllerPlayable == nullptr)
        CreateControllerPlayable();
    DirectorManager* manager = GetDirectorManagerPtr();
    // Graph and playable are made in any case, but they start only while the world is playing
    // forward.
    if (manager != nullptr && IsWorldPlayingForward() && m_Graph.IsValid())
        manager->PlayGraph(*m_Graph.Get());
}

void Animator::RemoveFromManager()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    // The graph stops only once the component no longer counts as added; a call made while it
    // still does leaves the graph running.
    if (!IsAddedToManager() && manager != nullptr && m_Graph.IsValid())
        manager->StopGraph(*m_Graph.Get());
}

void Animator::Deactivate(DeactivateOperation operation)
{
    Behaviour::Deactivate(operation);
    // The renderers' animated property blocks go with the bindings.
    for (int32_t id : m_BoundObjects)
        if (Renderer* renderer = dynamic_cast<Renderer*>(InstanceIDToObjectIfLoaded(id)))
            renderer->ReleaseCustomProperties();
    m_BoundObjects.clear_dealloc();
    UnbindAll();
    // The event callbacks carry a pointer to this Animator, so they are removed here; SetupCulling
    // registers them anew.
    ClearWatchedRenderers();
}

void Animator::PrepareForDestruction()
{
    // Unbinding comes first because it may still read the controller playable's values. It can
    // also create the saved copy, so that copy is freed afterwards, and the playable goes before
    // the graph that holds it.
    UnbindAll();
    FreeSavedControllerValues();
    DestroyControllerPlayable();
    DestroyGraph();
    m_UserList.UnlinkAll();
    ClearWatchedRenderers();
    // Outputs of other graphs that still target this Animator let it go.
    const dynamic_array<OutputRecord> outputs = m_Outputs;
    // The loop walks a copy, so an erase from m_Outputs while a target is being cleared cannot
    // upset it.
    for (const OutputRecord& record : outputs)
    {
        // Handles are resolved again here, since this Animator's own output may have gone with its
        // graph above.
        PlayableOutput* output = record.output.Get();
        if (output == nullptr)
            continue;
        AnimationPlayableOutput* animationOutput = static_cast<AnimationPlayableOutput*>(output);
        // An output that has since been given another target is left alone.
        if (animationOutput->GetTarget() == this)
            animationOutput->SetTarget(nullptr);
    }
    m_Outputs.clear_dealloc();
    Behaviour::PrepareForDestruction();
}

void Animator::ApplyUpdateModeToGraph()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    PlayableGraph* graph = m_Graph.Get();
    if (manager == nullptr || graph == nullptr)
        return;
    // Only physics mode runs in the fixed update. Scaled and unscaled modes share the other phase
    // and differ in the time mode that CreateGraph sets.
    manager->SetUpdatePhase(*graph, m_UpdateMode == kAnimatorUpdatePhysics ? kDirectorFixedUpdate : kDirectorUpdateAnimationBegin);
}

const dynamic_array<int32_t>* Animator::GetBehaviourList() const
{
    if (!GameObjectActive(*this) || m_Controller.Get() == nullptr || m_ControllerPlayable == nullptr)
        return nullptr;
    // The list belongs to the controller playable, so the pointer must not be kept past that
    // playable's life.
    return &m_ControllerPlayable->GetStateMachineBehaviours();
}

// ---------------------------------------------------------------------------
// Messages

void Animator::OnControllerModified()
{
    if ((m_BusyFlags & kAnimatorBusyWrite) != 0)
        return;
    FreeSavedControllerValues();
    UnbindAll();
    // The playable was built from the controller as it was, so it goes as well. The next
    // AddToManager or BindAll makes a new one.
    DestroyControllerPlayable();
}

void Animator::OnOverrideClipModified()
{
    if ((m_BusyFlags & kAnimatorBusyWrite) != 0)
        return;
    // The playables stay and take up the exchanged clips first, so that the rebinding below
    // collects the new ones.
    for (AnimationPlayable* playable : m_ControllerPlayables)
        static_cast<AnimatorControllerPlayable*>(playable)->RefreshClips();
    FreeSavedControllerValues();
    // Only the controller side is rebuilt; the avatar records stay. Clearing sets m_Bound to false
    // and BindController sets it again if the avatar is bound.
    ClearControllerBindings();
    BindController();
    ApplyEvaluationConstant();
}

void Animator::OnMotionModified(bool deleted)
{
    if ((m_BusyFlags & kAnimatorBusyWrite) != 0)
        return;
    FreeSavedControllerValues();
    UnbindAll();
    // Users of this Animator hear of the change after its own bindings are gone. During a write
    // the message is not passed on.
    m_UserList.SendMessage(deleted ? kOnDidDeleteMotion : kOnDidModifyMotion);
}

void Animator::OnMotionEventsChanged(Object* motion)
{
    if (motion != nullptr)
    {
        // The flag is only raised here: a motion that has lost its events does not lower it, as
        // others may still have some.
        if (HasEvents(motion))
            m_HasAnimationEvents = true;
        return;
    }
    for (int32_t id : m_Motions)
        if (HasEvents(PPtrBase::Resolve(id)))
            m_HasAnimationEvents = true;
}

void Animator::OnAvatarModified()
{
    if ((m_BusyFlags & kAnimatorBusyWrite) != 0)
        return;
    m_AvatarRoot = kInstanceIDNone;
    UnbindAll();
}

void Animator::OnComponentAdded(Object* component)
{
    // Other components cannot affect visibility. For a renderer the whole watch list is rebuilt.
    if (component != nullptr && component->GetType()->IsDerivedFrom(TypeOf<Renderer>()))
        SetupCulling();
}

// ---------------------------------------------------------------------------
// Outputs

void Animator::AddOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    const HPlayableOutput handle = output->GetOutputHandle();
    // An output is recorded once. A repeated add leaves the stored source and port as they are.
    for (const OutputRecord& record : m_Outputs)
        if (record.output == handle)
            return;
    OutputRecord record;
    record.output = handle;
    Playable* source = output->GetSourcePlayable();
    // An output without a source brings no clips, so it is noted without disturbing the current
    // bindings.
    if (source == nullptr)
    {
        m_Outputs.push_back(record);
        return;
    }
    record.source = source->GetPlayableHandle();
    // A negative port counts as the first one: -1 becomes 0, while 2 stays 2.
    record.sourcePort = std::max(output->GetSourceOutputPort(), 0);
    // The output fed by the Animator's own controller goes to the front, so passes over m_Outputs
    // meet it before the others.
    if (m_ControllerPlayable != nullptr && source == m_ControllerPlayable)
        m_Outputs.insert(m_Outputs.begin(), record);
    else
        m_Outputs.push_back(record);
    // The new source may bring clips the present bindings do not cover. They are dropped here, and
    // EnsureBound builds them again because m_Bound is now false.
    ClearControllerBindings();
    UpdatePlayableCulling();
    CollectControllerPlayables();
}

void Animator::RemoveOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    const HPlayableOutput handle = output->GetOutputHandle();
    auto found = std::find_if(m_Outputs.begin(), m_Outputs.end(), [&](const OutputRecord& record) { return record.output == handle; });
    if (found == m_Outputs.end())
        return;
    // Copied before the erase, which invalidates what found points at.
    const OutputRecord removed = *found;
    m_Outputs.erase(found);
    // Tests whether a source was ever recorded, not whether it still exists, so losing an output
    // whose source is already destroyed still refreshes the lists below.
    if (removed.source.node == nullptr)
        return;
    if (m_ControllerPlayable != nullptr && removed.source.Get() == m_ControllerPlayable)
    {
        // Only the pointer and the link to the controller are dropped; the playable itself is not
        // destroyed here.
        m_ControllerPlayable = nullptr;
        m_ControllerLink.UnlinkAll();
    }
    CollectControllerPlayables();
}

void Animator::CollectControllerPlayables()
{
    // The list holds raw pointers, so it is rebuilt from the live outputs whenever they change and
    // not patched.
    m_ControllerPlayables.clear();
    for (const OutputRecord& record : m_Outputs)
    {
        PlayableOutput* output = record.output.Get();
        if (output == nullptr || record.source.Get() == nullptr)
            continue;
        if (AnimationPlayable* source = static_cast<AnimationPlayableOutput*>(output)->GetSourceAnimationPlayable())
            source->CollectControllerPlayables(m_ControllerPlayables);
    }
    // Restarting from 0 lets the maximum shrink. Playables with 2 and 5 layers give 5, and no
    // playables give 0.
    m_MaxLayerCount = 0;
    for (AnimationPlayable* playable : m_ControllerPlayables)
        m_MaxLayerCount = std::max(m_MaxLayerCount, int32_t(static_cast<AnimatorControllerPlayable*>(playable)->GetLayerCount()));
}

void Animator::OnOutputBindingsChanged(AnimationPlayableOutput* output)
{
    AnimationPlayable* source = output != nullptr ? output->GetSourceAnimationPlayable() : nullptr;
    if (GameObjectActive(*this) && m_Bound && source != nullptr && source->HasConnectionsChanged())
    {
        // The defaults are written through the old bindings, so this has to happen before they are
        // cleared; otherwise properties no longer animated would keep their last animated value.
        WriteDefaultValues();
        ClearControllerBindings();
        BindController();
        ApplyEvaluationConstant();
    }
    // Marks the evaluation constant as outdated, also right after the rebinding above.
    if (m_Bound)
        ResetEvaluationConstant();
    CollectControllerPlayables();
}

// ---------------------------------------------------------------------------
// Graph and controller playable

void Animator::CreateGraph()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    // An existing graph is kept, so callers may ask again freely.
    if (manager == nullptr || m_Graph.IsValid() || m_Controller.Get() == nullptr)
        return;
    const char* name = GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "";
    // A GameObject named "Hero" gets a graph called "Hero.Animator"; without a GameObject the part
    // before the dot is empty.
    PlayableGraph* graph = manager->CreateGraph(Format("%s.Animator", name).c_str());
    m_Graph = graph->GetGraphHandle();
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "AnimatorOuput");
    m_Output = output->GetOutputHandle();
    output->SetTarget(this);
    // Attaches a controller playable that already exists; normally CreateControllerPlayable makes
    // this connection later.
    if (m_ControllerPlayable != nullptr)
        output->SetSourcePlayable(m_ControllerPlayable);
    manager->SetTimeMode(*graph, m_UpdateMode == kAnimatorUpdateUnscaled ? kGraphTimeUnscaledGameTime : kGraphTimeGameTime);
    ApplyUpdateModeToGraph();
    RuntimeAnimatorController* controller = m_Controller;
    for (AnimationPlayable* playable : m_ControllerPlayables)
    {
        AnimatorControllerPlayable& controllerPlayable = *static_cast<AnimatorControllerPlayable*>(playable);
        // Rebuilds just those playables that run a different controller from this Animator's and
        // are not valid at present.
        if (controllerPlayable.GetAnimatorController() != controller && !controllerPlayable.IsValid())
            controllerPlayable.RebuildController();
    }
}

void Animator::CreateControllerPlayable()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    RuntimeAnimatorController* controller = m_Controller;
    PlayableGraph* graph = m_Graph.Get();
    if (manager != nullptr && controller != nullptr && graph != nullptr && m_ControllerPlayable == nullptr)
    {
        // The playable is created in the graph and is later given back through
        // QueueDestroyPlayable, not deleted directly.
        m_ControllerPlayable = NewGraphPlayable<AnimatorControllerPlayable>(*graph, *manager, *manager);
        m_ControllerPlayable->SetAnimatorController(controller);
        if (AnimationPlayableOutput* output = GetOwnOutput())
            output->SetSourcePlayable(m_ControllerPlayable);
        // Joining the controller's user list is what brings its change messages to this Animator.
        controller->GetUserList().AddList(m_ControllerLink);
    }
    // Stands outside the block above, so a graph whose playable already existed is started too.
    if (manager != nullptr && graph != nullptr && IsAddedToManager() && IsWorldPlayingForward())
        manager->PlayGraph(*graph);
}

void Animator::DestroyControllerPlayable()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    PlayableGraph* graph = m_Graph.Get();
    if (m_ControllerPlayable != nullptr && graph != nullptr && manager != nullptr)
    {
        AnimatorControllerPlayable* playable = m_ControllerPlayable;
        // Destruction is queued with the manager, so the output is detached below to stop it
        // feeding from a playable that is on its way out.
        manager->QueueDestroyPlayable(*graph, playable->GetPlayableHandle());
        if (AnimationPlayableOutput* output = GetOwnOutput())
            output->SetSourcePlayable(nullptr);
    }
    // The pointer and link are dropped even when there was no graph or manager to do the
    // destroying.
    m_ControllerPlayable = nullptr;
    m_ControllerLink.UnlinkAll();
    // A graph without a controller has no use here. While a controller is set the graph stays for
    // the next playable.
    if (m_Controller.Get() == nullptr)
        DestroyGraph();
}

void Animator::DestroyGraph()
{
    DirectorManager* manager = GetDirectorManagerPtr();
    if (manager != nullptr && m_Graph.IsValid())
        manager->DestroyGraph(m_Graph);
    // Cleared even without a manager, so a later CreateGraph does not take the old handle for a
    // live graph.
    m_Graph = HPlayableGraph();
    m_Output = HPlayableOutput();
}

// ---------------------------------------------------------------------------
// Binding

void Animator::BindAll()
{
    if ((m_BusyFlags & kAnimatorBusyWrite) != 0 || !GameObjectActive(*this))
        return;
    // Starts from nothing, so BindAll also serves as a rebind.
    UnbindAll();
    BindAvatar();
    // Without an avatar constant there is nothing to evaluate, and m_Bound stays false as
    // UnbindAll left it.
    if (m_AvatarConstant == nullptr)
        return;
    // The order matters: the playable needs the graph, and BindController draws its clips from the
    // outputs and its values from the playable.
    CreateGraph();
    CreateControllerPlayable();
    BindController();
    ApplyEvaluationConstant();
    // The renderers whose material properties are animated, each once per run.
    m_BoundObjects.clear();
    // Only neighbours are compared. Float bindings on renderers A, A, B, A give the list A, B, A.
    for (const BoundProperty& property : m_Generic.floats)
        if (property.kind == kAnimatorRendererMaterialBinding && property.target != nullptr &&
            (m_BoundObjects.empty() || m_BoundObjects.back() != property.target->GetInstanceID()))
            m_BoundObjects.push_back(property.target->GetInstanceID());
}

void Animator::UnbindAll()
{
    if ((m_BusyFlags & kAnimatorBusyWrite) != 0)
        return;
    // Listeners are told while the bindings still exist.
    InvokeEventCallbacks(kObjectEventAnimatorUnbinding);
    // Waits for jobs that may still use the memory freed below.
    if (!m_Fence.IsEmpty())
        SyncFence(m_Fence);
    // The values the controller holds now are the ones the next binding
    // restores.
    if (m_KeepAnimatorControllerStateOnDisable)
        SaveControllerValues();
    m_AvatarRoot = kInstanceIDNone;
    FreeAvatarBindings();
    ClearControllerBindings();
    ResetEvaluationConstant();
    // An Animator that is still added keeps its graph running through a rebind; only a disabled
    // one stops it.
    if (m_Graph.IsValid() && !IsAddedToManager())
    {
        if (DirectorManager* manager = GetDirectorManagerPtr())
            manager->StopGraph(*m_Graph.Get());
        // With the keep option the controller playable survives the disable together with its
        // state, and the next binding finds it again.
        if (!m_KeepAnimatorControllerStateOnDisable)
            DestroyControllerPlayable();
    }
    m_AvatarLink.Unlink();
    m_Bound = false;
}

void Animator::FreeAvatarBindings()
{
    using namespace gestalo;
    // Evaluation records and the skeleton binding go before the avatar records they were set up
    // alongside. The null tests let this run on a partly built or already freed state.
    ReleaseEvaluationRecords();
    UnbindSkeleton();
    if (m_AvatarOutput != nullptr)
        DestroyAvatarEvalOutput(m_AvatarOutput, m_AvatarAllocator);
    if (m_AvatarWorkspace != nullptr)
        DestroyAvatarEvalWorkspace(m_AvatarWorkspace, m_AvatarAllocator);
    if (m_AvatarMemory != nullptr)
        DestroyAvatarEvalMemory(m_AvatarMemory, m_AvatarAllocator);
    if (m_AvatarInput != nullptr)
        DestroyAvatarEvalInput(m_AvatarInput, m_AvatarAllocator);
    m_AvatarOutput = nullptr;
    m_AvatarWorkspace = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarInput = nullptr;
    // Only a constant made by BindAvatar is destroyed. One taken from an Avatar asset belongs to
    // that asset, and just the pointer is dropped.
    if (m_OwnsAvatarConstant && m_AvatarConstant != nullptr)
    {
        // The memory came from an allocator and not from new, so the destructor is called by hand
        // before the block is returned.
        m_AvatarConstant->~AvatarConstant();
        m_AvatarAllocator.Deallocate(m_AvatarConstant);
    }
    m_AvatarConstant = nullptr;
    m_OwnsAvatarConstant = false;
    m_AvatarBound = false;
}

void Animator::BindAvatar()
{
    using namespace gestalo;
    FreeAvatarBindings();
    if (Avatar* avatar = GetAvatarAsset())
    {
        // The constant is borrowed, and m_OwnsAvatarConstant stays false. The const_cast lets one
        // member hold both borrowed and own constants.
        m_AvatarConstant = const_cast<AvatarConstant*>(avatar->GetConstant());
        avatar->GetUserList().AddSlot(m_AvatarLink);
    }
    if (m_AvatarConstant == nullptr)
    {
        // Leaves with m_AvatarConstant null and m_AvatarBound false, which BindAll takes as a sign
        // to stop.
        if (!m_HasTransformHierarchy)
            return;
        // A generic figure without an avatar: no skeleton, no human, no
        // root-motion node, the identity root.
        m_AvatarConstant = NewBlobRecord<AvatarConstant>(m_AvatarAllocator);
        m_AvatarConstant->m_RootMotionBoneIndex = -1;
        m_OwnsAvatarConstant = true;
    }
    m_AvatarOutput = CreateAvatarEvalOutput(*m_AvatarConstant, false, m_AvatarAllocator);
    // A new avatar output asks for one full evaluation, culled or not.
    m_FullEvaluationRequested = true;
    m_PoseWritten = false;
    m_AvatarInput = CreateAvatarEvalInput(m_AvatarAllocator);
    m_AvatarMemory = CreateAvatarEvalMemory(m_AvatarAllocator);
    m_AvatarWorkspace = CreateAvatarEvalWorkspace(*m_AvatarConstant, m_AvatarAllocator);
    // A missing root only skips the skeleton; the avatar still counts as bound.
    if (Transform* root = FindAvatarRoot())
        BindSkeleton(*root, *m_AvatarConstant, m_HasTransformHierarchy);
    m_AvatarBound = true;
    // Takes the starting root from the world position, rotation and scale of the Animator's own
    // Transform, which need not be the one FindAvatarRoot returns.
    if (Transform* own = GetGameObject().GetTransformPtr())
    {
        const Vector3f position = own->GetPosition();
        const Quaternionf rotation = own->GetRotation();
        const Vector3f scale = own->GetWorldScaleLossy();
        m_AvatarRootX.t = float3(position.x, position.y, position.z);
        m_AvatarRootX.q = float4(rotation.x, rotation.y, rotation.z, rotation.w);
        m_AvatarRootX.s = float3(scale.x, scale.y, scale.z);
    }
}

void Animator::CollectMotions()
{
    m_Motions.clear();
    m_MotionLinks.UnlinkAll();
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    for (const OutputRecord& record : m_Outputs)
    {
        PlayableOutput* output = record.output.Get();
        if (output == nullptr || record.source.Get() == nullptr)
            continue;
        if (AnimationPlayable* source = static_cast<AnimationPlayableOutput*>(output)->GetSourceAnimationPlayable())
            source->CollectAnimationClips(clips);
    }
    for (AnimationClip* clip : clips)
    {
        if (clip == nullptr)
            continue;
        // Ids are stored instead of pointers, so a clip that is destroyed later no longer resolves
        // instead of leaving a dangling pointer.
        m_Motions.push_back(clip->GetInstanceID());
        if (!clip->GetEvents().empty())
            m_HasAnimationEvents = true;
        // The link brings the clip's change and deletion messages here; they end in
        // OnMotionModified and OnMotionEventsChanged.
        clip->AddObjectUser(m_MotionLinks);
    }
}

void Animator::ReleaseClipSetBindings()
{
    // A set borrowed from the controller is merely forgotten; only one created in BindController
    // is destroyed.
    if (m_OwnsClipSetBindings && m_ClipSetBindings != nullptr)
        if (ClipSetBindingServices& services = GetClipSetBindingServices(); services.destroyClipSetBindings != nullptr)
            services.destroyClipSetBindings(const_cast<ClipSetBindings*>(m_ClipSetBindings), m_ControllerAllocator);
    m_ClipSetBindings = nullptr;
    m_OwnsClipSetBindings = false;
}

void Animator::ClearControllerBindings()
{
    // Evaluation records are released first, before the generic bindings and the clip set go.
    ReleaseEvaluationRecords();
    m_Bound = false;
    m_Motions.clear();
    DestroyGenericBindings();
    ReleaseClipSetBindings();
    m_HasControllerBindings = false;
    for (const OutputRecord& record : m_Outputs)
    {
        PlayableOutput* output = record.output.Get();
        if (output == nullptr || record.source.Get() == nullptr)
            continue;
        // Evaluation memory is released through the whole tree under each output, not just at its
        // source.
        ForEachAnimationPlayable(static_cast<AnimationPlayableOutput*>(output)->GetSourceAnimationPlayable(),
                                 [](AnimationPlayable& playable) { playable.ReleaseEvaluationMemory(); });
    }
    m_MotionLinks.UnlinkAll();
}

void Animator::BindController()
{
    CollectMotions();
    ReleaseClipSetBindings();
    RuntimeAnimatorController* controller = m_Controller;
    // The bound handles' clip joins the motions in a clip set of this
    // Animator's own.
    AnimationClip* bindingsClip = m_BoundHandles.GetBindingsClip();
    // With a controller, exactly one output and no bound handles, the controller's clip set covers
    // everything and is shared. A second output or a handle clip would add curves it lacks, so the
    // Animator then builds a set of its own.
    if (controller != nullptr && m_Outputs.size() == 1 && bindingsClip == nullptr)
        m_ClipSetBindings = controller->GetClipSetBindings();
    else
    {
        if (m_Motions.empty())
            CollectMotions();
        dynamic_array<Object*> clips(kMemTempAlloc);
        for (int32_t id : m_Motions)
            clips.push_back(PPtrBase::Resolve(id));
        // The handles' clip goes last, after all motions.
        if (bindingsClip != nullptr)
            clips.push_back(bindingsClip);
        if (ClipSetBindingServices& services = GetClipSetBindingServices(); services.createClipSetBindings != nullptr)
        {
            m_ClipSetBindings = services.createClipSetBindings(clips, m_ControllerAllocator);
            // Ownership follows success: a failed creation leaves a null set and nothing to
            // destroy.
            m_OwnsClipSetBindings = m_ClipSetBindings != nullptr;
        }
        for (const OutputRecord& record : m_Outputs)
        {
            PlayableOutput* output = record.output.Get();
            if (output == nullptr || record.source.Get() == nullptr)
                continue;
            if (AnimationPlayable* source = static_cast<AnimationPlayableOutput*>(output)->GetSourceAnimationPlayable())
                source->LinkUserList(m_MotionLinks);
        }
    }
    DestroyGenericBindings();
    Transform* root = FindAvatarRoot();
    // Without a root no properties are bound, yet the controller side still counts as bound below.
    if (root != nullptr && m_AvatarConstant != nullptr)
        CreateGenericBindings(m_ClipSetBindings, *root, *m_AvatarConstant, m_AllowConstantClipSamplingOptimization,
                              m_HasTransformHierarchy);
    m_HasControllerBindings = true;

    if (m_KeepAnimatorControllerStateOnDisable && controller != nullptr)
        if (gestalo::ValueArray* values = ControllerValues())
        {
            // With nothing saved yet, the current values are saved and the copy below changes
            // nothing. After a disable the values saved by UnbindAll are put back.
            if (m_SavedValues == nullptr)
                SaveControllerValues();
            if (m_SavedValues != nullptr)
                gestalo::ValueArrayCopy(*m_SavedValues, *values);
        }

    // The first binding gives 2, later ones 3, 4 and so on. The result is at least 2, so it
    // differs from the 1 that ResetEvaluationConstant stores.
    m_BindingsVersion = std::max(m_BindingsVersion + 1, 2);
    m_EvaluationConstantVersion = m_BindingsVersion;
    // Both halves are needed: clip bindings without avatar records do not count as bound.
    m_Bound = m_AvatarBound && m_HasControllerBindings;
}

void Animator::ApplyEvaluationConstant()
{
    // Worked out afresh from m_ControllerPlayables, so that list must be current when this is
    // called.
    m_HasStateMachineBehaviours = false;
    for (AnimationPlayable* playable : m_ControllerPlayables)
        if (static_cast<AnimatorControllerPlayable*>(playable)->HasStateMachineBehaviours())
            m_HasStateMachineBehaviours = true;
}

void Animator::ResetEvaluationConstant()
{
    m_EvaluationConstantVersion = 1;
}

gestalo::ValueArray* Animator::ControllerValues() const
{
    // Needs a playable, its controller constant and a value layout in that constant; a missing one
    // gives null. The array returned belongs to the controller's memory.
    if (m_ControllerPlayable == nullptr || m_ControllerPlayable->GetControllerConstant() == nullptr ||
        m_ControllerPlayable->GetControllerConstant()->m_Values.IsNull())
        return nullptr;
    gestalo::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory();
    return memory != nullptr ? memory->m_Values.Get() : nullptr;
}

void Animator::SaveControllerValues()
{
    gestalo::ValueArray* values = ControllerValues();
    if (values == nullptr)
        return;
    // The copy takes its layout from the controller's constant and is reused by later saves. It
    // has to be freed when that layout may have changed, as the message handlers do.
    if (m_SavedValues == nullptr)
        m_SavedValues = gestalo::CreateValueArray(m_ControllerPlayable->GetControllerConstant()->m_Values.Get(), m_ControllerAllocator);
    if (m_SavedValues != nullptr)
        gestalo::ValueArrayCopy(*values, *m_SavedValues);
}

void Animator::FreeSavedControllerValues()
{
    if (m_SavedValues == nullptr)
        return;
    m_ControllerAllocator.Deallocate(m_SavedValues);
    m_SavedValues = nullptr;
}

// ---------------------------------------------------------------------------
// Culling

void Animator::RendererEventCallback(void* userData, Object* object, int32_t eventCode)
{
    // userData is the Animator that SetupCulling registered.
    static_cast<Animator*>(userData)->OnRendererEvent(object, eventCode);
}

void Animator::ClearWatchedRenderers()
{
    // Callback and user pointer must match the registration exactly. Renderers that are no longer
    // loaded are skipped and not loaded for this.
    for (int32_t id : m_Renderers)
        if (Object* renderer = InstanceIDToObjectIfLoaded(id))
            renderer->RemoveEventCallback(&Animator::RendererEventCallback, this);
    m_Renderers.clear_dealloc();
}

bool Animator::SomeWatchedRendererVisible() const
{
    for (int32_t id : m_Renderers)
    {
        Renderer* renderer = dynamic_cast<Renderer*>(InstanceIDToObjectIfLoaded(id));
        // A renderer counts only if it is in the scene and flagged visible. An empty list gives
        // false, so an Animator with culling on and no renderers is treated as invisible.
        if (renderer != nullptr && renderer->IsInScene() && (renderer->GetFlags() & kRendererVisibleFlag) != 0)
            return true;
    }
    return false;
}

void Animator::SetupCulling()
{
    if (!GameObjectActive(*this))
        return;
    ClearWatchedRenderers();
    // Without culling no renderer is watched, so no event can make the Animator invisible.
    if (m_CullingMode == kAnimatorCullNone)
    {
        m_Visible = true;
        return;
    }
    // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    if (Transform* root = GetGameObject().GetTransformPtr())
        pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (transform->GetGameObjectPtr() != nullptr)
            if (Renderer* renderer = transform->GetGameObject().QueryComponent<Renderer>())
            {
                m_Renderers.push_back(renderer->GetInstanceID());
                renderer->AddEventCallback(&Animator::RendererEventCallback, this);
            }
        // Children go on in reverse so that the first is taken off first: 0, 1, 2 are pushed as 2,
        // 1, 0. Counting down to i > 0 also keeps the unsigned index from wrapping when there are
        // no children.
        for (size_t i = transform->GetChildrenCount(); i > 0; --i)
            pending.push_back(&transform->GetChild(i - 1));
    }
    // Set directly and not through SetVisible, so setting up culling neither evaluates nor pauses
    // anything.
    m_Visible = SomeWatchedRendererVisible();
}

void Animator::OnRendererEvent(Object* renderer, int32_t eventCode)
{
    switch (eventCode)
    {
    case kObjectEventBecameVisible:
        // One visible renderer is enough, so the others need no look.
        SetVisible(true);
        break;
    case kObjectEventBecameInvisible:
        // Another watched renderer may still be visible, so the whole list decides.
        SetVisible(SomeWatchedRendererVisible());
        break;
    case kObjectEventDestroying:
    {
        const int32_t id = renderer != nullptr ? renderer->GetInstanceID() : kInstanceIDNone;
        for (size_t i = 0; i < m_Renderers.size(); ++i)
            if (m_Renderers[i] == id)
            {
                // The last entry fills the gap, as order does not matter: removing B from A, B, C
                // leaves A, C.
                m_Renderers[i] = m_Renderers.back();
                m_Renderers.pop_back();
                break;
            }
        // Asked only after the removal, so the renderer being destroyed no longer counts.
        SetVisible(SomeWatchedRendererVisible());
        break;
    }
    default:
        break;
    }
}

bool Animator::IsFullEvaluationRequested() const
{
    return m_FullEvaluationRequested;
}

void Animator::SetVisible(bool visible)
{
    // Has to be worked out before m_Visible is overwritten; only the change from hidden to visible
    // triggers an evaluation.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    // A disabled Animator just remembers its visibility.
    if (!IsAddedToManager())
        return;
    const TimeManager* time = GetTimeManager();
    // With a delta time of 0 nothing has moved on, so no immediate evaluation is made.
    const bool moving = time != nullptr && time->GetDeltaTime() != 0.0f;
    // EnsureBound stands last because it may do a full binding, which is wasted work unless the
    // other conditions hold.
    if (becameVisible && moving && EnsureBound())
    {
        // Reads the flag before the next line sets it; the other way round the first phase would
        // be requested every time.
        const bool withFirstPhase = m_CullingMode == kAnimatorCullAll || m_FullEvaluationRequested;
        m_FullEvaluationRequested = true;
        // A skinning job may still read the pose this evaluation replaces.
        if (!m_Fence.IsEmpty())
            SyncFence(m_Fence);
        m_PoseWritten = false;
        if (const auto evaluateNow = GetAnimatorEvaluationServices().evaluateNow)
            evaluateNow(*this, withFirstPhase);
    }
    // Reached on becoming hidden as well, which is where playables get paused.
    UpdatePlayableCulling();
}

bool Animator::EnsureBound()
{
    if (!m_Bound)
        BindAll();
    // BindAll may just have made a new playable that does not know the stored speed, so it is
    // handed over here.
    if (m_Controller.Get() != nullptr && m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetSpeed(m_Speed);
    // Can still be false after the attempt: on an inactive GameObject, during a write, or without
    // an avatar constant.
    return m_Bound;
}

void Animator::SetSpeed(float speed)
{
    // Negative speeds become 0: -1 gives 0 and 0.5 stays 0.5. NaN fails the comparison and gives 0
    // too. The value is stored even without a playable, and EnsureBound passes it on later.
    m_Speed = speed > 0.0f ? speed : 0.0f;
    if (m_Controller.Get() != nullptr && m_ControllerPlayable != nullptr)
        m_ControllerPlayable->SetSpeed(m_Speed);
}

void Animator::UpdatePlayableCulling()
{
    if (!IsWorldPlayingForward())
        return;
    // Only full culling stops the playables. In the other modes a hidden Animator's playables go
    // on, so their time keeps advancing.
    const bool pause = !m_Visible && m_CullingMode == kAnimatorCullAll;
    for (const OutputRecord& record : m_Outputs)
    {
        Playable* source = record.source.Get();
        // Outputs recorded without a source, or whose source is gone, have nothing to pause.
        if (source == nullptr)
            continue;
        if (pause)
            source->Pause();
        else
            source->Play();
    }
}
