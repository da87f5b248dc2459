// The frame's schedule: sub-emitters are updated in a tree below the system
// that spawns them, each job after its parent's, so that the parent's job can
// emit into them while they do not run.

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Jobs/JobBatch.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitters.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// Turns the listed systems into one batch of update jobs per call of ScheduleUpdates. It first
// syncs them and marks which are sub-emitters, then shares out the collision queries, and finally
// builds a tree for each system left unmarked. A tree is a flat list of entries with the root
// first, and each entry's job depends on the fence of the system it was entered under.
// m_UpdateJobPending links the steps: once set, it keeps a system from starting a tree of its own.
// SubmitCollisionQueries stands apart and hands gathered particle forces to physics.
const char ParticleSystem::kSubEmitterChildMessage[] = "Sub-emitters must be children of the system that spawns them";

namespace
{
constexpr int kScheduleBatchCapacity = 100;

// The path holds only the branch being walked, from its start down to the current system, so this
// linear search is as long as the nesting is deep.
bool Contains(const dynamic_array<ParticleSystem*>& path, const ParticleSystem* system)
{
    return std::find(path.begin(), path.end(), system) != path.end();
}

// An index in range does not prove membership, so the slot must also hold this very system. A
// negative index fails before the cast to size_t could turn it into a huge one.
bool IsListed(ParticleSystem* system)
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    return manager != nullptr && system->GetManagerIndex() >= 0 && static_cast<size_t>(system->GetManagerIndex()) < manager->systems.size() &&
           manager->systems[system->GetManagerIndex()] == system;
}

// The distinct active sub-emitter systems of a module.
void CollectSubEmitterSystems(const SubModule& sub, dynamic_array<ParticleSystem*>& out)
{
    // Cleared before the early return, so that a disabled or empty module leaves no systems from
    // an earlier use of the array.
    out.clear();
    const int count = sub.GetSubEmittersCount();
    if (!sub.enabled || count <= 0)
        return;
    out.resize_uninitialized(static_cast<size_t>(count));
    int32_t perType[kSubEmitterManual + 1];
    // Only the systems are wanted here, hence the null arrays. The result can be smaller than the
    // count asked for, and the array is cut to it, because the slots behind it were never
    // initialized.
    const int given = sub.GetSubEmitters(out.data(), nullptr, nullptr, perType);
    out.resize_uninitialized(static_cast<size_t>(std::max(given, 0)));
    // std::unique drops only neighbouring duplicates, so equal pointers must first be brought
    // together: B, A, B becomes A, B, B and then A, B. The order that results is by address, not
    // by the module's list.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// The component's answer to the update record's questions about its
// sub-emitter module.
class ComponentSubEmitterSource : public ParticleSubEmitterSource
{
public:
    explicit ComponentSubEmitterSource(const SubModule& module) : m_Module(module) {}
    // A disabled module reports no sub-emitters, even if its list is filled.
    int GetSubEmitterCount() const override { return m_Module.enabled ? m_Module.GetSubEmittersCount() : 0; }
    void GetSubEmitters(ParticleSystem** targets, int32_t* properties, float* probabilities,
                        int32_t countPerType[kParticleSubEmitterTypeCount]) const override
    {
        m_Module.GetSubEmitters(targets, properties, probabilities, countPerType);
    }
    void PrepareTarget(ParticleSystem& target) const override
    {
        // The target gets the same three flags as in MarkSubEmitters, plus the particle channels
        // it needs, before its parent emits into it.
        target.EnsureRequiredChannels();
        ParticleSystemState& state = target.GetState();
        state.stopEmitting = true;
        state.invalidateProcedural = true;
        state.isSubEmitter = true;
    }

private:
    // Held by reference: the module must outlive the source, which CreateUpdateData keeps only as
    // a local.
    const SubModule& m_Module;
};
} // namespace

void ParticleSystem::MarkSubEmitters()
{
    dynamic_array<ParticleSystem*> path(kMemTempAlloc);
    MarkSubEmitters(path);
}

// Walks depth first and flags each child it reaches. The system itself goes on the path first, so
// one that lists itself as a sub-emitter is skipped as well.
void ParticleSystem::MarkSubEmitters(dynamic_array<ParticleSystem*>& path)
{
    path.push_back(this);
    dynamic_array<ParticleSystem*> children(kMemTempAlloc);
    CollectSubEmitterSystems(m_Modules->sub, children);
    for (ParticleSystem* child : children)
    {
        // A cycle is cut where it closes; the tree logs it.
        if (Contains(path, child))
            continue;
        ParticleSystemState& state = *child->m_State;
        state.stopEmitting = true;
        state.invalidateProcedural = true;
        state.isSubEmitter = true;
        // ScheduleUpdates calls this for each listed system, so a listed child marks its own
        // children. Only a child outside the list has to be followed from here.
        if (!IsListed(child))
            child->MarkSubEmitters(path);
    }
    // Taken off again so that the path stays one branch: a child reached through two siblings is
    // no cycle.
    path.pop_back();
}

// Allocates the record under kMemTempJobAlloc, the label ReleaseUpdateData deletes it under; the
// two must stay the same.
ParticleSystemUpdateData* ParticleSystem::CreateUpdateData(float dt)
{
    ParticleSystemUpdateData* data = NewUnder<ParticleSystemUpdateData>(kMemTempJobAlloc, this, *m_ReadOnlyState, *m_State, dt);
    data->gameObject = GetGameObjectPtr();
    if (m_Modules->sub.enabled)
    {
        ComponentSubEmitterSource source(m_Modules->sub);
        data->PrepareSubEmitters(&source, *m_Particles);
        data->emitSubEmitter.emit = &SubEmitters::FireCallback;
    }
    PreUpdate(*data);
    return data;
}

// Takes back a record that was replaced before its job was scheduled. Null is accepted. The shape
// is reached through the record's system pointer, so the mesh data has to be released before the
// record is deleted.
void ParticleSystem::ReleaseUpdateData(ParticleSystemUpdateData* data)
{
    if (data == nullptr)
        return;
    if (data->system->m_Modules->shape.enabled)
        data->system->m_Modules->shape.ReleaseMeshData();
    DeleteUnder(kMemTempJobAlloc, data);
}

// Enters the children of one system and calls itself for each of them. The depth is that of the
// children, not of the system in the record: the root has 0 and its sub-emitters have 1.
void ParticleSystem::BuildSubEmitterEntries(ParticleSystemUpdateData& data, dynamic_array<ScheduleEntry>& entries,
                                            dynamic_array<ParticleSystem*>& path, int depth, float scaledDeltaTime, float unscaledDeltaTime)
{
    path.push_back(data.system);
    ParticleSubEmitterRecord* records = data.EditSubEmitters();
    for (int r = 0; r < data.GetSubEmitterCount(); ++r)
    {
        ParticleSubEmitterRecord& record = records[r];
        ParticleSystem* child = record.system;
        if (child == nullptr)
            continue;
        // A system already on the path (the parent itself included): the
        // cycle is cut here, and the record emits nothing.
        if (Contains(path, child))
        {
            ErrorStringObject(kSubEmitterChildMessage, data.system->GetInstanceID());
            record.system = nullptr;
            continue;
        }
        // Points into the array, so it may be used only up to the push_back below, which can move
        // the entries. Entries whose record was taken away do not count as existing.
        ScheduleEntry* existing = nullptr;
        for (ScheduleEntry& entry : entries)
            if (entry.system == child && entry.data != nullptr)
                existing = &entry;
        if (existing != nullptr && existing->depth >= depth)
        {
            record.updateData = existing->data;
            continue;
        }
        const ParticleSystemReadOnlyState& settings = *child->m_ReadOnlyState;
        // The child picks scaled or unscaled time by its own setting, not by its parent's. With a
        // play state other than 1 it still gets a record and a job, but a step of zero.
        const float dt = child->m_State->playState == 1 ? (settings.useUnscaledTime ? unscaledDeltaTime : scaledDeltaTime) : 0.0f;
        ParticleSystemUpdateData* childData = child->CreateUpdateData(dt);
        // Say root R spawns A and B, and B spawns A too. A is entered at depth 1 below R, then met
        // again below B at depth 2. Since 1 is less than 2, A gets a new record and a new entry
        // behind B. R is on the path R, B, so its record is pointed at the new data.
        if (existing != nullptr)
        {
            // The system moves deeper: a record of an ancestor of the new
            // parent follows it (that ancestor's job completes before the new
            // parent's starts); any other record stops emitting into it.
            ParticleSystemUpdateData* released = existing->data;
            // The old entry stays in the list as an empty one, which the loop below and
            // ScheduleEntries skip. Removing it would shift the entries behind it.
            existing->data = nullptr;
            for (ScheduleEntry& entry : entries)
            {
                if (entry.data == nullptr)
                    continue;
                ParticleSubEmitterRecord* others = entry.data->EditSubEmitters();
                const bool ancestor = Contains(path, entry.system);
                for (int k = 0; k < entry.data->GetSubEmitterCount(); ++k)
                    if (others[k].updateData == released)
                    {
                        others[k].updateData = ancestor ? childData : nullptr;
                        if (!ancestor)
                            others[k].system = nullptr;
                    }
            }
            // Only after the loop, when the records that pointed to the old data have been
            // redirected or cleared.
            ReleaseUpdateData(released);
        }
        record.updateData = childData;
        // The address of the parent's fence is stored, not its value, because the parent's job is
        // not scheduled yet. ScheduleEntries reads the fence when it reaches this entry, and the
        // parent stands earlier in the list.
        entries.push_back(ScheduleEntry{child, childData, &data.system->m_UpdateJobFence, depth});
        BuildSubEmitterEntries(*childData, entries, path, depth + 1, scaledDeltaTime, unscaledDeltaTime);
    }
    path.pop_back();
}

// Expects the list to hold just the root's entry. The root keeps index 0 and its record: it is on
// the path during the whole build, so a link back to it is cut before it could be entered again.
void ParticleSystem::ScheduleEntries(dynamic_array<ScheduleEntry>& entries, dynamic_array<JobFence*>& toComplete, JobBatch& batch, double now,
                                     float scaledDeltaTime, float unscaledDeltaTime)
{
    {
        dynamic_array<ParticleSystem*> path(kMemTempAlloc);
        ParticleSystemUpdateData* rootData = entries[0].data;
        BuildSubEmitterEntries(*rootData, entries, path, 1, scaledDeltaTime, unscaledDeltaTime);
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ScheduleEntry& entry = entries[i];
        if (entry.data == nullptr)
            continue;
        ParticleSystem& system = *entry.system;
        if (i != 0)
        {
            // A sub-emitter never emits on its own.
            system.StartForExternalEmission();
            // Set after StartForExternalEmission, so that the system counts as stopped from this
            // moment, whatever that call left in the state.
            system.m_State->stopEmitting = true;
            system.m_State->stopTime = now;
        }
        // The child test: a sub-emitter already scheduled through another parent.
        const ParticleSubEmitterRecord* records = entry.data->EditSubEmitters();
        for (int r = 0; r < entry.data->GetSubEmitterCount(); ++r)
        {
            ParticleSystem* child = records[r].system;
            if (child == nullptr || !child->m_UpdateJobPending)
                continue;
            ErrorStringObject(kSubEmitterChildMessage, system.GetInstanceID());
            child->m_UpdateJobPending = false;
            SyncFence(child->m_UpdateJobFence);
        }
        const ParticleSystemModules& modules = *system.m_Modules;
        // The fences of these systems are waited for before ScheduleUpdates returns; the other
        // jobs may still be running then.
        if (modules.trigger.enabled || (modules.collision.enabled && modules.collision.type == kCollisionTypeWorld))
            toComplete.push_back(&system.m_UpdateJobFence);
        system.m_UpdateJobPending = true;
        batch.ScheduleJobDepends(system.m_UpdateJobFence, &ParticleSystem::UpdateJob, entry.data,
                                 entry.dependency != nullptr ? *entry.dependency : JobFence());
        // The job has the record now, so the entry lets go of it.
        entry.data = nullptr;
    }
}

void ParticleSystem::ScheduleUpdates(float timeScale)
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    const float scaled = time != nullptr ? time->GetDeltaTime() * timeScale : 0.0f;
    // The factor applies to both clocks, so systems on unscaled time follow it too. Without a time
    // manager all steps are zero.
    const float unscaled = time != nullptr ? time->GetUnscaledDeltaTime() * timeScale : 0.0f;
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    // A loop of its own, finished before any marking, because MarkSubEmitters writes to the state
    // of other systems. In one loop, a system that spawns a later one in the list would mark it,
    // and the later system's turn would clear the mark again.
    for (size_t i = 0; i < systems.size(); ++i)
    {
        systems[i]->SyncJobs(false);
        systems[i]->m_State->isSubEmitter = false;
    }
    for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->MarkSubEmitters();
    // If A and B are sub-emitters only of each other, both are marked and this stays empty. The
    // last loop then starts a tree at A, which schedules B below it, and B is passed over because
    // its job is pending.
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    for (ParticleSystem* system : systems)
        if (!system->m_State->isSubEmitter)
            roots.push_back(system);
    // Reads particle counts, which the update jobs change, so it has to come before this frame's
    // jobs are scheduled.
    DistributeCollisionBudget();
    manager->SyncAll();

    JobBatch batch(kScheduleBatchCapacity);
    dynamic_array<JobFence*> toComplete(kMemTempAlloc);
    dynamic_array<ScheduleEntry> entries(kMemTempAlloc);
    const auto scheduleRoot = [&](ParticleSystem* root)
    {
        const float dt = root->m_State->playState == 1 ? (root->m_ReadOnlyState->useUnscaledTime ? unscaled : scaled) : 0.0f;
        entries.clear();
        entries.push_back(ScheduleEntry{root, root->CreateUpdateData(dt), nullptr, 0});
        ScheduleEntries(entries, toComplete, batch, now, scaled, unscaled);
    };
    for (ParticleSystem* root : roots)
        if (!root->m_UpdateJobPending)
            scheduleRoot(root);
    // Systems marked only by one another (a cycle with no root) start their
    // own tree, in list order.
    for (size_t i = 0; i < systems.size(); ++i)
        if (!systems[i]->m_UpdateJobPending)
            scheduleRoot(systems[i]);
    batch.KickJobs();
    // Backwards, because within a tree a parent's fence is added before its child's. Waiting for
    // the child also covers the parent it depends on.
    for (size_t i = toComplete.size(); i-- > 0;)
        SyncFence(*toComplete[i]);
}

bool ParticleSystem::NeedsCollisionBudget() const
{
    const CollisionModule& collision = m_Modules->collision;
    return collision.enabled && collision.type == kCollisionTypeWorld && m_CollisionFramesLeft == 0 && GetGameObjectPtr() != nullptr &&
           GetGameObject().IsActive();
}

void ParticleSystem::DistributeCollisionBudget()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*> shared(kMemTempAlloc);
    for (ParticleSystem* system : manager->systems)
    {
        const int32_t quality = system->m_Modules->collision.quality;
        if (quality != system->m_CollisionQuality)
        {
            // With 4, the countdown runs 4, 3, 2, 1, 0, and queries are granted only at 0: on the
            // fifth call after the change and on each fifth call from then on. With 0 they are
            // granted on each call.
            system->m_CollisionInterval = quality == kCollisionQualityLow ? 4 : 0;
            system->m_CollisionFramesLeft = system->m_CollisionInterval;
            system->m_CollisionQuality = quality;
        }
        // Zero unless this is a frame with queries, so that no grant is carried over from an
        // earlier one.
        system->m_CollisionQueryBudget = 0;
        if (system->NeedsCollisionBudget())
        {
            // High quality gets one query per particle and takes nothing from the shared budget.
            if (quality == kCollisionQualityHigh)
                system->m_CollisionQueryBudget = static_cast<int32_t>(std::min<size_t>(system->GetParticleCount(), INT32_MAX));
            else
                shared.push_back(system);
        }
        // Counted down after the check above, which needs to see the zero before it is replaced by
        // the interval.
        system->m_CollisionFramesLeft = system->m_CollisionFramesLeft == 0 ? system->m_CollisionInterval : system->m_CollisionFramesLeft - 1;
    }
    if (shared.empty())
        return;
    const QualitySettings* qualitySettings = GetQualitySettings();
    int64_t budget = qualitySettings != nullptr ? std::max(qualitySettings->GetCurrent().particleRaycastBudget, 0) : 0;
    // The list is not empty here, so the division is valid. With a budget of 100 and systems of
    // 10, 60 and 50 particles, the share is 33 and the grants are 10, 33 and 33, which leaves 24.
    const int64_t share = budget / static_cast<int64_t>(shared.size());
    for (ParticleSystem* system : shared)
    {
        const int64_t grant = std::min<int64_t>(share, static_cast<int64_t>(system->GetParticleCount()));
        system->m_CollisionQueryBudget = static_cast<int32_t>(grant);
        budget -= grant;
    }
    // Hands out the rest in list order, up to one query per particle. In the example the second
    // system has room for 27 and takes all 24, ending at 57, and the third stays at 33.
    for (ParticleSystem* system : shared)
    {
        const int64_t room = static_cast<int64_t>(system->GetParticleCount()) - system->m_CollisionQueryBudget;
        const int64_t more = std::max<int64_t>(std::min(room, budget), 0);
        system->m_CollisionQueryBudget += static_cast<int32_t>(more);
        budget -= more;
    }
}

// Passes on the forces gathered in each pending batch, to 3D or 2D physics by the module's
// collision mode. It does not wait for jobs itself; ScheduleUpdates has already waited for the
// systems with world collision.
void ParticleSystem::SubmitCollisionQueries()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    for (ParticleSystem* system : manager->systems)
    {
        ParticleCollisionQueryData& batch = system->m_State->collisionQueryData;
        if (!batch.pending)
            continue;
        if (system->m_Modules->collision.collisionMode != kCollisionMode3D)
        {
            if (IPhysics2D* physics2D = GetPhysics2DInterface())
                physics2D->ApplyParticleForces(batch.forces);
        }
        else if (IRaycast* physics = GetRaycastInterface())
            physics->ApplyParticleForces(batch.forces);
        // Also reached when the physics interface is absent, so forces nobody took do not pile up.
        batch.Clear();
    }
}
