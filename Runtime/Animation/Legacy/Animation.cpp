/*
 * Plays legacy clips on a component: it builds one state per usable clip, starts, cross-fades and
 * queues them, and advances them on every update. States are built on first access and owned by
 * m_States; m_Queue points at some of them, so an entry has to leave the queue before its state is
 * deleted. A global manager lists the components that want updates. Each pass steps the times,
 * drops finished states, starts queued ones and then samples. For one culling type, renderer
 * events move the component in and out of those lists.
 */
#include "Runtime/Animation/Legacy/Animation.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Animation, Animation::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Animation)
// Field values of descriptions (the data maker).
VELTO_IMPLEMENT_OBJECT_JSON_READ(Animation)

namespace
{
double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Keeps clones apart from their source in lookups: asking for "Run" does not find "Run - Queued
// Clone".
constexpr char kQueuedCloneSuffix[] = " - Queued Clone";
} // namespace

Animation::Animation(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_States(kMemAnimation), m_ManagerNode(this), m_Bound(kMemAnimation), m_AnimatedTransforms(kMemAnimation)
{
}

// Lets data saved under the old field names load into the current ones. The flag keeps a second
// call from registering the renames again.
void Animation::InitializeClass()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFieldRenaming("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRenaming("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

Animation::~Animation()
{
    FreeStates();
}

void Animation::FreeStates()
{
    // Queue entries point at the states deleted next, so they go first.
    m_Queue.clear();
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
}

// Does nothing once states exist, so later changes to the clip list are not picked up here. Null
// and non-legacy clips get no state, so a state's index can differ from its clip's place in the
// list. If no clip is usable, the next call goes through the list again and repeats the warnings.
void Animation::BuildStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Get();
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            const core::string message =
                Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(), GetName());
            EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, clip->GetInstanceID());
            continue;
        }
        auto* state = new AnimationState();
        // The clip's own wrap mode wins unless it is 0; then the component's applies.
        state->Init(core::string(clip->GetName()), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, CurrentTime());
        m_States.push_back(state);
    }
    // Finds out whether the component is visible before AddToManager, which reads that answer.
    if (m_CullingType == 1)
        RegisterRenderers();
    m_DirtyFlags |= kDirtyRebind | kDirtySort;
    AddToManager();
}

// Compares length and bytes, so case matters. When two states share a name, the first in the
// current order is returned.
AnimationState* Animation::GetState(const core::string& name)
{
    BuildStates();
    for (AnimationState* state : m_States)
        if (state->GetName().size() == name.size() && std::memcmp(state->GetName().c_str(), name.c_str(), name.size()) == 0)
            return state;
    return nullptr;
}

AnimationState* Animation::GetStateByClip(const AnimationClip* clip)
{
    BuildStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

// Returns null for an index out of range, including any index when there are no states.
AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    BuildStates();
    if (index < 0 || size_t(index) >= m_States.size())
        return nullptr;
    return m_States[index];
}

int32_t Animation::GetStateCount()
{
    BuildStates();
    return int32_t(m_States.size());
}

// Compares addresses: a state of the same name on another component does not count as owned.
bool Animation::OwnsState(const AnimationState& state) const
{
    return std::find(m_States.begin(), m_States.end(), &state) != m_States.end();
}

void Animation::ReportUnknownName(const core::string& name) const
{
    const core::string message = Format("The animation state %s could not be played because it couldn't be found!\nPlease attach an "
                                        "animation clip with the name '%s' or call this function only for existing animations.",
                                        name.c_str(), name.c_str());
    ErrorStringObject(message.c_str(), GetInstanceID());
}

void Animation::ReportForeignState(const AnimationState& state) const
{
    const core::string message = Format("The animation state %s could not be played because it is not attached to the animation "
                                        "component!\nYou have to provide an animation state that is attached to the same animation "
                                        "component.",
                                        state.GetName().c_str());
    ErrorStringObject(message.c_str(), GetInstanceID());
}

bool Animation::Play(const core::string& name, int32_t mode)
{
    // Queued play waits for the states on the same layer to end, then starts with no fade. The
    // result is true even if the name is unknown, which is only reported.
    if (mode == kQueued)
        QueueCrossFade(name, false, kStopSameLayer, 0.0f);
    else
        CrossFade(name, 0.0f, mode);
    return true;
}

void Animation::CrossFade(const core::string& name, float fadeLength, int32_t mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
        return ReportUnknownName(name);
    CrossFadeState(*state, mode, true, fadeLength);
}

AnimationState* Animation::QueueCrossFade(const core::string& name, bool playNow, int32_t mode, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportUnknownName(name);
        return nullptr;
    }
    return QueueCrossFadeState(*state, playNow, mode, fadeLength);
}

void Animation::PlayState(AnimationState& state, int32_t mode)
{
    if (mode == kQueued)
        QueueCrossFadeState(state, false, kStopSameLayer, 0.0f);
    else
        CrossFadeState(state, mode, true, 0.0f);
}

// Makes one state the playing one. Other states on its layer, or on all layers with the kStopAll
// bit, are faded out or stopped; then the played state is raised to full weight, and matching
// queue entries are dropped if stopQueued is set. A state of another component is reported last,
// after the others have already been stopped.
void Animation::CrossFadeState(AnimationState& played, int32_t mode, bool stopQueued, float fadeLength)
{
    BuildStates();
    // Fades of a millisecond or less count as an immediate switch.
    const bool fades = fadeLength > 0.001f;
    const bool allLayers = (mode & kStopAll) != 0;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != played.GetLayer())
            continue;
        if (state == &played)
            continue;
        if (fades)
            state->BeginFade(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    if (OwnsState(played))
    {
        // Played after the others, whose stop it must not undo.
        if (!played.IsEnabled())
            played.SetEnabled(true);
        if (fades)
            played.BeginFade(1.0f, fadeLength, false);
        else
        {
            played.SetWeight(1.0f);
            // Clears what an earlier fade may have left behind, since the weight has just been set
            // to its final value.
            played.SetFlag(AnimationState::kFading | AnimationState::kStopWhenFaded | AnimationState::kEndFadeBegun, false);
        }
        played.SetFadeOutLength(fadeLength);
    }
    if (stopQueued)
    {
        for (auto it = m_Queue.begin(); it != m_Queue.end();)
        {
            if (!allLayers && it->state->GetLayer() != played.GetLayer())
            {
                ++it;
                continue;
            }
            // A dropped entry's clone is stopped and marked for deletion. It stays in m_States
            // until a later pass frees it, so pointers held further up the call stay valid.
            it->state->Stop();
            it->state->SetFlag(AnimationState::kAutoCleanup | AnimationState::kDelete, true);
            it = m_Queue.erase(it);
        }
    }
    if (!OwnsState(played))
        ReportForeignState(played);
}

// Copies a state for the queue, so that a clip can be queued behind itself while the original
// plays on. The clone takes over the source's layer, wrap mode and curve table and starts with no
// dirty bits, so adding it asks for a new sort but not for a rebind.
AnimationState* Animation::CloneQueuedState(AnimationState& source)
{
    if (!OwnsState(source))
        return nullptr;
    auto* clone = new AnimationState();
    clone->Init(source.GetName() + kQueuedCloneSuffix, source.GetClip(), source.GetWrapMode(), true, CurrentTime());
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->SetCurveTable(source.GetCurveTable(), false);
    clone->SetDirtyBits(0);
    m_States.push_back(clone);
    m_DirtyFlags |= kDirtySort;
    return clone;
}

// Returns the clone, which the component owns and may delete later, or null for a state that is
// not its own. With playNow the clone is cross-faded to at once and never enters the queue.
AnimationState* Animation::QueueCrossFadeState(AnimationState& state, bool playNow, int32_t mode, float fadeLength)
{
    BuildStates();
    AnimationState* clone = CloneQueuedState(state);
    if (clone == nullptr)
    {
        ReportForeignState(state);
        return nullptr;
    }
    clone->SetFlag(AnimationState::kAutoCleanup, true);
    if (playNow)
    {
        CrossFadeState(*clone, mode, true, fadeLength);
        return clone;
    }
    m_Queue.push_back(QueuedAnimation{mode, fadeLength, clone});
    return clone;
}

// Fails without a default clip, and also when that clip has no state, for instance because it is
// not in the list or not legacy.
bool Animation::PlayDefaultAnimation(int32_t mode)
{
    AnimationClip* clip = m_Animation.Get();
    if (clip == nullptr)
        return false;
    if (AnimationState* state = GetStateByClip(clip))
    {
        PlayState(*state, mode);
        return true;
    }
    EmitLog("Default clip could not be found in attached animations list.", kLogModeLog, __FILE__, __LINE__, GetInstanceID());
    return false;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

bool Animation::UpdateQueue()
{
    bool started = false;
    // -1 means not computed yet. Computed values start from 0 and only grow, so they cannot be
    // mistaken for it.
    float layerRemaining = -1.0f;
    float allRemaining = -1.0f;
    int32_t cachedLayer = 0;
    const auto compute = [this, &layerRemaining, &allRemaining, &cachedLayer](int32_t layer)
    {
        layerRemaining = 0.0f;
        allRemaining = 0.0f;
        cachedLayer = layer;
        for (const AnimationState* state : m_States)
        {
            if (!state->IsEnabled())
                continue;
            // States in any other wrap mode have no end, so entries waiting on them stay queued
            // until such a state is disabled.
            const int32_t mode = state->GetWrapMode();
            const float remaining = (mode == kLegacyWrapDefault || mode == kLegacyWrapOnce)
                                        ? state->GetRange().second - float(state->GetTime())
                                        : std::numeric_limits<float>::infinity();
            allRemaining = std::max(allRemaining, remaining);
            if (state->GetLayer() == layer)
                layerRemaining = std::max(layerRemaining, remaining);
        }
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        const QueuedAnimation entry = m_Queue[i];
        const int32_t layer = entry.state->GetLayer();
        float remaining;
        // Entries that stop everything wait for the longest time left on any layer, the others for
        // their own layer alone.
        if (entry.mode == kStopAll)
        {
            if (allRemaining < 0.0f)
                compute(layer);
            remaining = allRemaining;
        }
        else
        {
            if (layer != cachedLayer || layerRemaining < 0.0f)
                compute(layer);
            remaining = layerRemaining;
        }
        if (remaining <= entry.fadeLength)
        {
            // Passes false for stopQueued: clearing the queue in there would shift or remove
            // entries under this loop, including the one erased on the next line.
            CrossFadeState(*entry.state, entry.mode, false, entry.fadeLength);
            m_Queue.erase(m_Queue.begin() + i);
            started = true;
            // The state just started has time left itself, so both values are stale. The next
            // entry is measured against it, which makes entries on one layer play one after
            // another.
            layerRemaining = -1.0f;
            allRemaining = -1.0f;
            continue;
        }
        ++i;
    }
    return started;
}

// Closes the gaps in place and keeps the order of the remaining states. Queue entries go before
// their state is freed.
void Animation::DestroyDeletedStates()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        if (state->HasFlag(AnimationState::kDelete))
        {
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(), [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            delete state;
            m_DirtyFlags |= kDirtyRebind | kDirtySort;
            continue;
        }
        m_States[kept++] = state;
    }
    m_States.resize_uninitialized(kept);
}

// One update of the component: advance the enabled states, remove those marked for deletion, start
// queued ones, then sample if anything contributes to the pose. States that have just ended are
// sampled one last time at their stop time.
void Animation::UpdateAnimation(double now)
{
    ComponentAnimationEventSink events(*this);
    bool sample = false;
    dynamic_array<AnimationState*> finals(kMemTempAlloc);
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        // A state marked for deletion is freed further down in this same round, so it must not get
        // into finals, which is used after the loop.
        if (state->IsEnabled() && state->UpdateTime(now, events) && !state->HasFlag(AnimationState::kDelete))
            finals.push_back(state);
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > 1e-4f)
            sample = true;
        // Gathers each state's changes into the component's flags and clears them at the source,
        // so that they count once.
        m_DirtyFlags |= state->GetDirtyBits();
        state->SetDirtyBits(0);
        if (state->HasFlag(AnimationState::kDelete))
        {
            m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(), [state](const QueuedAnimation& q) { return q.state == state; }),
                          m_Queue.end());
            delete state;
            m_States.erase(m_States.begin() + i);
            m_DirtyFlags |= kDirtySort;
            m_ActiveCount = 0;
            continue;
        }
        ++i;
    }
    // Comes after the loop so that remaining times are current and no entry points at a freed
    // state.
    if (UpdateQueue())
        sample = true;
    struct Saved
    {
        float weight;
        float wrappedTime;
    };
    dynamic_array<Saved> saved(kMemTempAlloc);
    for (AnimationState* state : finals)
    {
        saved.push_back(Saved{state->GetWeight(), state->GetWrappedTime()});
        // Just above the weight floor: alone the final pose shows whole,
        // beside other playing states it hardly counts.
        state->SetWeight(0.0001001f);
        // Weight, time and enabled flag are changed for this one sample and put back after
        // SampleAndBlend.
        state->SetWrappedTimeForSample(state->GetStopSampleTime());
        state->SetFlag(AnimationState::kEnabled, true);
        sample = true;
    }
    // Any entry in finals has set sample, so this return cannot leave a state with its temporary
    // values.
    if (!sample)
        return;
    SampleAndBlend();
    for (size_t i = 0; i < finals.size(); ++i)
    {
        finals[i]->SetWeight(saved[i].weight);
        finals[i]->SetWrappedTimeForSample(saved[i].wrappedTime);
        finals[i]->SetFlag(AnimationState::kEnabled, false);
    }
}

void Animation::Deactivate(DeactivateOperation operation)
{
    m_ManagerNode.RemoveFromList();
    StopAll();
    // Drops the bindings to the objects of the hierarchy; the rebind flag has them looked up again
    // before the next use.
    m_Bound.clear();
    m_BoundTargetsChecked = false;
    m_AnimatedTransforms.clear();
    m_DirtyFlags |= kDirtyRebind;
    Behaviour::Deactivate(operation);
}

void Animation::Reset()
{
    Behaviour::Reset();
    StopAll();
    m_WrapMode = 0;
    m_Animation = PPtr<AnimationClip>();
    m_Animations.clear();
    m_AnimatePhysics = false;
    m_PlayAutomatically = true;
    m_CullingType = 0;
}

// Puts the component on the list it belongs to now, or on none. It leaves its old list first, so
// callers may run this after any change of state, and a condition that no longer holds simply
// takes it off.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    LegacyAnimationManager* manager = GetLegacyAnimationManager();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr || !gameObject->IsActive())
        return;
    // Outside forward play the component joins the regular list whatever its enabled flag,
    // visibility or physics setting.
    if (!IsWorldPlayingForward())
    {
        manager->GetList(false).push_back(m_ManagerNode);
        return;
    }
    // Visibility counts only for culling types other than 0. The physics setting picks the list
    // that is updated in fixed time steps.
    if (GetEnabled() && (m_Visible || m_CullingType == 0) && !m_States.empty())
        manager->GetList(m_AnimatePhysics).push_back(m_ManagerNode);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

namespace
{
LegacyAnimationManager* s_LegacyAnimationManager = nullptr;
}

LegacyAnimationManager* GetLegacyAnimationManager()
{
    return s_LegacyAnimationManager;
}

void CreateLegacyAnimationManager()
{
    if (s_LegacyAnimationManager == nullptr)
        s_LegacyAnimationManager = new LegacyAnimationManager();
}

void DestroyLegacyAnimationManager()
{
    delete s_LegacyAnimationManager;
    s_LegacyAnimationManager = nullptr;
}

void LegacyAnimationManager::UpdateAll()
{
    const TimeManager* time = GetTimeManager();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    // A pass handles one of the two lists: the fixed-step one during a fixed step, otherwise the
    // regular one.
    AnimationList& list = GetList(time != nullptr && time->IsUsingFixedTimeStep());
    // Each component goes back onto the list before its update, so that one
    // leaving or joining during its update (or another's) is safe.
    AnimationList pending;
    pending.swap(list);
    while (!pending.empty())
    {
        // Takes the head anew each time, so a component that left during another's update is not
        // visited. Pushing the node onto the other list takes it out of pending, which lets the
        // loop end; components that join meanwhile wait for the next pass.
        ListNode<Animation>& node = *pending.begin();
        list.push_back(node);
        node.GetData()->UpdateAnimation(now);
    }
}

void LegacyAnimationUpdateSystem()
{
    if (!IsWorldPlaying())
        return;
    if (LegacyAnimationManager* manager = GetLegacyAnimationManager())
        manager->UpdateAll();
}

void Animation::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // Automatic play follows loading, creation from code and activation; other awake modes leave
    // the current playback alone.
    const uint32_t playingLoads = kAwakeLoadedFromDisk | kAwakeCreatedFromCode | kAwakeActivationChanged;
    GameObject* gameObject = GetGameObjectPtr();
    if ((uint32_t(mode) & playingLoads) != 0 && m_PlayAutomatically && gameObject != nullptr && gameObject->IsActive() && IsWorldPlaying())
        PlayDefaultAnimation(kStopAll);
}

void Animation::PrepareForDestruction()
{
    // The states go here already; the destructor's second call then finds none left.
    FreeStates();
    // The callbacks carry a pointer to this component and must not outlive it.
    UnwatchRenderers();
    m_ManagerNode.RemoveFromList();
    m_Bound.clear();
    m_BoundTargetsChecked = false;
    m_AnimatedTransforms.clear();
    m_ActiveCount = 0;
    m_DirtyFlags |= kDirtyRebind;
    Behaviour::PrepareForDestruction();
}

namespace
{
// The event codes that OnRendererEvent tells apart; other codes are ignored.
constexpr int32_t kRendererBecameVisible = 0;
constexpr int32_t kRendererBecameInvisible = 1;
constexpr int32_t kRendererDestroyed = 2;

// Adds the object's own renderer, if it has one, then goes down through all children, inactive
// ones included.
void CollectRenderers(Transform& transform, std::vector<Renderer*>& out)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        if (Renderer* renderer = gameObject->QueryComponent<Renderer>())
            out.push_back(renderer);
    for (Transform* child : transform.GetChildren())
        CollectRenderers(*child, out);
}
} // namespace

void Animation::UnwatchRenderers()
{
    for (Renderer* renderer : m_WatchedRenderers)
        renderer->RemoveEventCallback(&Animation::OnRendererEvent, this);
    m_WatchedRenderers.clear();
}

void Animation::RegisterRenderers()
{
    // Drops earlier registrations first, so that no renderer calls back twice after a second call.
    UnwatchRenderers();
    if (Transform* root = GetTransformPtr())
        CollectRenderers(*root, m_WatchedRenderers);
    for (Renderer* renderer : m_WatchedRenderers)
        renderer->AddEventCallback(&Animation::OnRendererEvent, this);
    RecomputeVisibility();
}

void Animation::RecomputeVisibility()
{
    // One visible renderer is enough. Without any renderer the answer is false, so a component
    // with culling type 1 then gets no regular updates during forward play.
    bool visible = false;
    for (const Renderer* renderer : m_WatchedRenderers)
        visible = visible || (renderer->IsInScene() && renderer->GetVisibleFlag());
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    // Has to be read before AddToManager, which takes the node off its list in any case.
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    if (!wasLinked && m_ManagerNode.IsInList())
    {
        // Having just come back onto a list, the component is updated at once and does not show
        // its old pose until the next pass.
        const TimeManager* time = GetTimeManager();
        UpdateAnimation(time != nullptr ? time->GetCurTime() : 0.0);
    }
}

void Animation::OnRendererEvent(void* userData, Object* renderer, int32_t eventCode)
{
    auto& animation = *static_cast<Animation*>(userData);
    switch (eventCode)
    {
    case kRendererBecameVisible:
        // One visible renderer settles it, with no need to ask the others.
        animation.SetVisible(true);
        break;
    case kRendererBecameInvisible:
        // Another watched renderer may still be visible, so all are asked again.
        animation.RecomputeVisibility();
        break;
    case kRendererDestroyed:
    {
        // The destroyed renderer has to leave the list before the recompute, which reads every
        // entry. Order does not matter here, so the last entry takes its place.
        auto& list = animation.m_WatchedRenderers;
        auto it = std::find(list.begin(), list.end(), static_cast<Renderer*>(renderer));
        if (it != list.end())
        {
            *it = list.back();
            list.pop_back();
        }
        animation.RecomputeVisibility();
        break;
    }
    default:
        break;
    }
}
