/*
 * Evaluates Animators in two phases over a list of playable outputs. The first computes root
 * motion in jobs, then fires events and state machine messages and applies the root move on the
 * main thread; the second computes poses, runs the humanoid IK passes, writes transforms in jobs
 * and ends with the property writes. Both turn outputs into records that carry weighted playables
 * and a transform access to the Animator's job methods. The Animator's evaluation state is
 * refreshed while the records are built, so the jobs find it ready. Script callbacks can unbind an
 * Animator, hence the repeated tests of the bound state.
 */
#include "Runtime/Animation/Evaluation/AnimatorEvaluation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/HumanGoalPass.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Evaluation/AnimatorEvaluationServices.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RootMotionData.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

using namespace gestalo;

// Named: the module's sources are compiled in batches.
namespace animator_evaluation
{
// The records of one phase and the lists the jobs walk. Kept from frame to
// frame (one set per nesting level of the evaluation, main thread only),
// the records' playable lists with their storage, so that a phase allocates
// only where it needs more than an earlier phase did; the event lists are
// freed when the phase ends, since they come from the job-temporary memory.
struct PhaseRecords
{
    std::vector<AnimatorJobRecord*> records;
    // The part of `records` whose Animators have a human avatar; filled in the second phase only.
    std::vector<AnimatorJobRecord*> humanoid;
    // Both flag lists run parallel to `records` in the first phase: entry i belongs to records[i].
    // The second phase leaves them empty.
    std::vector<uint8_t> fireEventsNeeded;
    std::vector<uint8_t> behavioursNeeded;
    // Record storage: the first `used` are this phase's records.
    std::vector<std::unique_ptr<AnimatorJobRecord>> pool;
    size_t used = 0;

    // The pool holds pointers, so a record keeps its address when the pool grows and the lists
    // above stay valid. With three records in the pool and `used` at 3, a fourth is made and
    // `used` becomes 4.
    AnimatorJobRecord& NewRecord()
    {
        if (used == pool.size())
            pool.push_back(std::make_unique<AnimatorJobRecord>());
        return *pool[used++];
    }
    // NewRecord resets nothing itself, so each field it hands out must be put back to its default
    // here. Records beyond `used` were not touched since the last clear.
    void Clear()
    {
        for (size_t i = 0; i < used; ++i)
        {
            AnimatorJobRecord& record = *pool[i];
            record.outputs.clear();
            record.events.clear_dealloc();
            record.access = TransformAccess();
            record.changeMask = 0;
            record.animator = nullptr;
            record.flags = 0;
        }
        used = 0;
        records.clear();
        humanoid.clear();
        fireEventsNeeded.clear();
        behavioursNeeded.clear();
    }
};

// Records sorted by hierarchy and the start of each group in them (with the
// end as the last entry): each group is written by one job.
struct HierarchyGroups
{
    std::vector<AnimatorJobRecord*> sorted;
    std::vector<uint32_t> starts;

    // Build adds the end index whenever there is a record, so a filled set has at least two
    // starts.
    bool empty() const { return starts.size() < 2; }
    int count() const { return empty() ? 0 : int(starts.size() - 1); }
    // Sorting by the hierarchy's address only brings equal ones together; the order of the groups
    // has no meaning. Hierarchies A, B, A sort to A, A, B and give the starts 0, 2, 3: two groups,
    // covering the entries 0 to 1 and 2.
    void Build(const std::vector<AnimatorJobRecord*>& records)
    {
        sorted.assign(records.begin(), records.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const AnimatorJobRecord* a, const AnimatorJobRecord* b) { return a->access.hierarchy < b->access.hierarchy; });
        starts.clear();
        for (uint32_t i = 0; i < uint32_t(sorted.size()); ++i)
            if (i == 0 || sorted[i - 1]->access.hierarchy != sorted[i]->access.hierarchy)
                starts.push_back(i);
        if (!sorted.empty())
            starts.push_back(uint32_t(sorted.size()));
    }
};

// What one phase works with; taken on entry and given back on exit, so a
// phase entered again from a script callback gets a set of its own.
struct PhaseScratch
{
    PhaseRecords phase;
    HierarchyGroups groups;
    HierarchyGroups humanGroups;
};

// Entries are added and never removed. The unique_ptr keeps the scratch of an outer phase in place
// while a nested phase makes the vector grow.
std::vector<std::unique_ptr<PhaseScratch>>& ScratchStack()
{
    static std::vector<std::unique_ptr<PhaseScratch>> stack;
    return stack;
}
// The number of sets taken, which is also the index of the next free one. It has no lock, so only
// the main thread may open a phase.
size_t g_ScratchDepth = 0;

class ScopedPhaseScratch
{
public:
    // The outermost phase takes stack[0]; a phase entered from a script callback inside it finds
    // the depth at 1 and takes stack[1], leaving the outer records alone.
    ScopedPhaseScratch()
    {
        std::vector<std::unique_ptr<PhaseScratch>>& stack = ScratchStack();
        if (g_ScratchDepth == stack.size())
            stack.push_back(std::make_unique<PhaseScratch>());
        m_Scratch = stack[g_ScratchDepth++].get();
    }
    // Scopes end in reverse order, so lowering the depth gives back this very set. The groups keep
    // old pointers until SecondPhase builds them again, which it does before it uses them.
    ~ScopedPhaseScratch()
    {
        m_Scratch->phase.Clear();
        --g_ScratchDepth;
    }
    ScopedPhaseScratch(const ScopedPhaseScratch&) = delete;
    ScopedPhaseScratch& operator=(const ScopedPhaseScratch&) = delete;
    PhaseScratch& operator*() const { return *m_Scratch; }

private:
    PhaseScratch* m_Scratch = nullptr;
};

bool GameObjectActive(const Component& component)
{
    return component.GetGameObjectPtr() != nullptr && component.GetGameObject().IsActive();
}

Transform* OwnTransform(const Animator& animator)
{
    return animator.GetGameObjectPtr() != nullptr ? animator.GetGameObject().GetTransformPtr() : nullptr;
}

// The world pose of the record's transform, read through its access.
xform WorldPose(const TransformAccess& access)
{
    xform x;
    // Without a valid access the caller gets the default xform.
    if (!access.IsValid())
        return x;
    const Vector3f p = TransformAccessOps::GetPosition(access);
    const Quaternionf q = TransformAccessOps::GetRotation(access);
    const Matrix4x4f m = TransformAccessOps::GetLocalToWorldMatrix(access);
    // The scale is the length of each matrix axis, so it carries no sign: an axis scaled by -2
    // gives 2.
    const float sx = Magnitude(m.GetAxisX()), sy = Magnitude(m.GetAxisY()), sz = Magnitude(m.GetAxisZ());
    x.t = float3(p.x, p.y, p.z);
    x.q = float4(q.x, q.y, q.z, q.w);
    x.s = float3(sx, sy, sz);
    return x;
}

// The handle is resolved at each use and the result may be null, which the callers test.
AnimationPlayable* Resolve(const AnimatorWeightedPlayable& entry)
{
    return static_cast<AnimationPlayable*>(entry.playable.Get());
}

// The animation playable an output drives its Animator with.
AnimationPlayable* SourceOf(PlayableOutput& output)
{
    return static_cast<AnimationPlayableOutput&>(output).GetSourceAnimationPlayable();
}

bool IsOwnControllerPlayable(const Animator& animator, const AnimationPlayable* playable)
{
    return playable != nullptr && playable == static_cast<const AnimationPlayable*>(animator.GetControllerPlayable());
}

// A linear search; AddToList makes it only for Animators that have more than one output.
AnimatorJobRecord* FindRecord(std::vector<AnimatorJobRecord*>& list, const Animator* animator)
{
    for (AnimatorJobRecord* record : list)
        if (record->animator == animator)
            return record;
    return nullptr;
}

// Adds the output's source to an existing record of its Animator, or makes
// a new record; answers the new record (null when merged).
AnimatorJobRecord* AddToList(PhaseRecords& phase, std::vector<AnimatorJobRecord*>& list, Animator& animator, PlayableOutput& output,
                             AnimationPlayable& source)
{
    AnimatorWeightedPlayable entry{output.GetWeight(), source.GetPlayableHandle()};
    // An Animator with a single output is taken to have no record yet, which spares the search in
    // the usual case.
    if (animator.GetOutputs().size() > 1)
        if (AnimatorJobRecord* existing = FindRecord(list, &animator))
        {
            // The order of the entries counts, since EvaluateWeightedPlayables blends each over
            // the result so far. The Animator's own controller goes to the front whatever the
            // order of the outputs: a playable P followed by the controller gives the entries
            // controller, P.
            if (IsOwnControllerPlayable(animator, &source))
                existing->outputs.insert(existing->outputs.begin(), entry);
            else
                existing->outputs.push_back(entry);
            return nullptr;
        }
    AnimatorJobRecord* record = &phase.NewRecord();
    record->animator = &animator;
    // Without a transform the record keeps the default access that Clear left in it.
    if (Transform* own = OwnTransform(animator))
        record->access = own->GetTransformAccess();
    // Only physics-mode Animators carry a mask; for the others it stays 0.
    if (animator.GetUpdateMode() == kAnimatorUpdatePhysics)
        record->changeMask = GetTransformChangeDispatch().GetInterestMask(kTransformChangeByAnimation);
    // Decided here, on the main thread, because the answer may need the game object's message
    // handlers; the jobs read only the flag.
    if (animator.IsRootMotionRequested())
        record->flags |= kAnimatorRecordRootMotionRequested;
    record->outputs.push_back(entry);
    list.push_back(record);
    return record;
}

// Filters the outputs and makes the records of one phase. Everything that may bind, allocate or
// query the game object happens here, before a job starts. An output that fails a test is left out
// of this phase only.
void BuildRecords(const dynamic_array<PlayableOutput*>& outputs, bool firstPhase, bool immediate, PhaseRecords& phase)
{
    for (PlayableOutput* output : outputs)
    {
        if (output == nullptr)
            continue;
        Animator* animator = static_cast<AnimationPlayableOutput*>(output)->GetTarget();
        AnimationPlayable* source = SourceOf(*output);
        if (animator == nullptr || source == nullptr || output->GetSourcePlayable() == nullptr)
            continue;
        // An immediate evaluation takes disabled Animators as well.
        if (!immediate && !animator->GetEnabled())
            continue;
        // Binding comes first because the constant is built from the bindings and their version.
        if (!animator->EnsureBound())
            continue;
        animator->RefreshEvaluationConstant();
        if (firstPhase)
        {
            // An invisible Animator is dropped here only when it is culled completely and no full
            // evaluation was asked for. In the other culling modes it still gets its events and
            // root motion, while the second phase leaves it out.
            if (!animator->IsFullEvaluationRequested() && !animator->IsVisible() && animator->GetCullingMode() == kAnimatorCullAll)
                continue;
        }
        else if (!animator->IsVisible())
            continue;
        AnimatorJobRecord* record = AddToList(phase, phase.records, *animator, *output, *source);
        // A merged output adds no flags: the flag lists must stay parallel to the records, and an
        // Animator must enter the humanoid list once.
        if (record == nullptr)
            continue;
        if (firstPhase)
        {
            phase.fireEventsNeeded.push_back(animator->HasAnimationEvents() && animator->GetFireEvents() ? 1 : 0);
            phase.behavioursNeeded.push_back(animator->HasStateMachineBehaviours() ? 1 : 0);
        }
        else if (animator->GetEvaluationConstant().isHuman)
        {
            phase.humanoid.push_back(record);
            Animator::EvaluationFlags& flags = animator->GetEvaluationFlags();
            // The solve in the first chain is the initial one and always runs; SecondPhase sets
            // both flags anew after each script pass.
            flags.ikInitial = true;
            flags.ikSolve = true;
        }
    }
}

// A parallel for-each over the records, in ranges. The job record lives
// in the caller's frame until the batch has been waited for. With `then`
// set each record gets `then` straight after `step`, in the same job.
struct RecordJob
{
    AnimatorJobRecord* const* records = nullptr;
    JobRange ranges[kMaxJobRanges] = {};
    void (Animator::*step)(AnimatorJobRecord&) = nullptr;
    void (Animator::*then)(AnimatorJobRecord&) = nullptr;

    static void Run(void* userData, unsigned index)
    {
        RecordJob& job = *static_cast<RecordJob*>(userData);
        // Each job index has a range of its own, so no two jobs of a batch handle the same record.
        const JobRange& range = job.ranges[index];
        for (int i = range.start; i < range.start + range.count; ++i)
        {
            AnimatorJobRecord& record = *job.records[i];
            (record.animator->*job.step)(record);
            if (job.then != nullptr)
                (record.animator->*job.then)(record);
        }
    }
};

// Schedules the for-each after `dependency` (no wait); answers its fence,
// the dependency itself when there are no records.
JobFence ScheduleForEach(RecordJob& job, const std::vector<AnimatorJobRecord*>& records, void (Animator::*step)(AnimatorJobRecord&),
                         const JobFence& dependency, void (Animator::*then)(AnimatorJobRecord&) = nullptr)
{
    // The job stays unfilled in this case, and the fence handed back still covers the earlier
    // batches.
    if (records.empty())
        return dependency;
    job.records = records.data();
    job.step = step;
    job.then = then;
    const int count = int(records.size());
    // The minimum grows with the square root of the count: 100 records go out at 10 or more per
    // job, so small counts are not cut into single records.
    const int jobs = SplitIntoJobRanges(job.ranges, count, AnimatorEvaluation::MinimumRecordsPerJob(count));
    JobFence fence;
    ScheduleJobForEachDepends(fence, &RecordJob::Run, &job, jobs, dependency, nullptr);
    return fence;
}

// For a step whose results the main thread needs straight away. The wait must come before the
// return, because the workers read `job` from this frame.
void RunForEach(const std::vector<AnimatorJobRecord*>& records, void (Animator::*step)(AnimatorJobRecord&))
{
    RecordJob job;
    JobFence fence = ScheduleForEach(job, records, step, JobFence());
    SyncFence(fence);
}

// One job per group: the group's records written one after the other.
struct WriteGroupsJob
{
    const HierarchyGroups* groups = nullptr;
    static void Run(void* userData, unsigned index)
    {
        const HierarchyGroups& groups = *static_cast<WriteGroupsJob*>(userData)->groups;
        // The index after the last group exists too, since Build stores the end as the final
        // entry.
        for (uint32_t i = groups.starts[index]; i < groups.starts[index + 1]; ++i)
            groups.sorted[i]->animator->WriteJob(*groups.sorted[i]);
    }
};

JobFence ScheduleWriteGroups(WriteGroupsJob& job, const HierarchyGroups& groups, const JobFence& dependency)
{
    if (groups.empty())
        return dependency;
    job.groups = &groups;
    JobFence fence;
    ScheduleJobForEachDepends(fence, &WriteGroupsJob::Run, &job, groups.count(), dependency, nullptr);
    return fence;
}

// After the write jobs have been waited for: the jobs set the change bits,
// the change dispatch hears of them here.
void QueueWrittenHierarchies(const HierarchyGroups& groups)
{
    for (const AnimatorJobRecord* record : groups.sorted)
        if (Transform* own = OwnTransform(*record->animator))
            GetTransformChangeDispatch().QueueHierarchy(*own);
}

void RunWriteGroups(const HierarchyGroups& groups)
{
    WriteGroupsJob job;
    JobFence fence = ScheduleWriteGroups(job, groups, JobFence());
    if (groups.empty())
        return;
    SyncFence(fence);
    QueueWrittenHierarchies(groups);
}

// Answers the scaled delta and puts the unscaled one in `unscaled`; both are 0 without a director
// manager. Phases from 0 up to the post-physics fixed update read the fixed time, all others,
// negative numbers included, the frame time.
double PhaseDeltaTime(const dynamic_array<PlayableOutput*>& outputs, int32_t phase, float& unscaled)
{
    DirectorManager* manager = GetDirectorManagerPtr();
    unscaled = 0.0f;
    if (manager == nullptr)
        return 0.0;
    const DirectorPhaseTime& time = phase >= 0 && phase <= kDirectorFixedUpdatePostPhysics ? manager->GetFixedTime() : manager->GetTime();
    unscaled = time.unscaledDeltaTime;
    // The first output that has a graph decides for the whole list. The clock's own delta serves
    // when none has one.
    for (PlayableOutput* output : outputs)
        if (output != nullptr && output->GetGraph() != nullptr)
            return GetGraphDeltaTime(*output->GetGraph(), time);
    return time.deltaTime;
}

void FirstPhase(const dynamic_array<PlayableOutput*>& outputs, bool immediate, float dt, float unscaledDt)
{
    // An output without a source makes no record, but its Animator is bound all the same.
    for (PlayableOutput* output : outputs)
        if (output != nullptr && output->GetSourcePlayable() == nullptr)
            if (Animator* animator = static_cast<AnimationPlayableOutput*>(output)->GetTarget())
                animator->EnsureBound();

    ScopedPhaseScratch scratch;
    PhaseRecords& phase = (*scratch).phase;
    BuildRecords(outputs, true, immediate, phase);
    const bool playing = IsWorldPlaying();
    for (AnimatorJobRecord* record : phase.records)
    {
        Animator& animator = *record->animator;
        // Unscaled time counts only while the world is playing; otherwise an unscaled Animator
        // gets the same delta as the rest.
        const float delta = animator.GetUpdateMode() == kAnimatorUpdateUnscaled && playing ? unscaledDt : dt;
        if (AvatarEvalInput* input = animator.GetAvatarInput())
        {
            input->m_DeltaTime = delta;
            input->m_LimitFeetToRootSpeed = animator.GetLinearVelocityBlending();
        }
        animator.GetBoundHandles().ReadSceneProperties();
        // Work still attached to the Animator must end before its state is handed to the jobs
        // below.
        if (!animator.GetEvaluationFence().IsEmpty())
            SyncFence(animator.GetEvaluationFence());
        animator.SetPoseWritten(false);
    }
    // Waited for inside the call: the loops below use the deltas and the event ranges this step
    // leaves behind.
    RunForEach(phase.records, &Animator::ProcessRootDeltaJob);

    {
        // Events and state behaviours run script code while the loop walks records that point to
        // Animators, so immediate destruction is not allowed here.
        ExecutionRestrictionsScope restricted(kDisallowImmediateDestruction);
        for (size_t i = 0; i < phase.records.size(); ++i)
        {
            Animator& animator = *phase.records[i]->animator;
            if (phase.fireEventsNeeded[i] != 0 && animator.IsBound())
                animator.FireAnimationEvents(*phase.records[i]);
            // Tested again after the events, since a receiver may have unbound the Animator. The
            // flags themselves were taken when the records were built.
            if (phase.behavioursNeeded[i] != 0 && animator.IsBound())
                animator.FireStateMachineMessages(kStateMachineMessageStateEnter | kStateMachineMessageStateExit |
                                                      kStateMachineMessageStateUpdate,
                                                  -1);
        }
    }

    // A loop of its own, so every Animator's events and messages have been delivered before the
    // first root move is applied.
    for (AnimatorJobRecord* record : phase.records)
    {
        Animator& animator = *record->animator;
        // Done before the bound test, so it also reaches the controllers of an Animator that a
        // script has just unbound.
        for (AnimationPlayable* playable : animator.GetControllerPlayables())
            static_cast<AnimatorControllerPlayable*>(playable)->AdvanceFirstEvaluation();
        if (!animator.IsBound())
            continue;
        animator.ApplyRootDeltaStep(*record);
        // The second phase skips invisible Animators, so their request would not be dropped by
        // WriteStep and is dropped here. A delta of 0 keeps it, as it does there.
        if (!animator.IsVisible() && dt != 0.0f)
            animator.SetFullEvaluationRequested(false);
    }
}

// The pass count is the largest over all Animators, so a layer beyond this controller's own count
// is an ordinary question and answers false. With two layers, layer 2 answers false. The playable
// must be a controller playable, since the cast is not checked.
bool ControllerHasIKPass(const AnimationPlayable* playable, int32_t layer)
{
    const AnimatorControllerPlayable& controller = *static_cast<const AnimatorControllerPlayable*>(playable);
    const ControllerConstant* constant = controller.GetControllerConstant();
    if (constant == nullptr || layer < 0 || uint32_t(layer) >= constant->m_LayerCount || constant->m_LayerArray[uint32_t(layer)].IsNull())
        return false;
    return constant->m_LayerArray[uint32_t(layer)]->m_IKPass;
}

void SecondPhase(const dynamic_array<PlayableOutput*>& outputs, bool immediate, float dt, float unscaledDt)
{
    ScopedPhaseScratch scratch;
    PhaseRecords& phase = (*scratch).phase;
    HierarchyGroups& groups = (*scratch).groups;
    HierarchyGroups& humanGroups = (*scratch).humanGroups;
    BuildRecords(outputs, false, immediate, phase);
    // Built once and used by the chain and by every IK pass, so the record lists must not change
    // from here on.
    groups.Build(phase.records);
    humanGroups.Build(phase.humanoid);

    // The pose batch and the batches after it up to the next main-thread
    // step run as one chain of dependent batches, waited for once: the pose,
    // then for humanoids the retarget, the IK solve and their write (so that
    // scripts in the IK passes see the animated pose); without humanoids
    // there are no IK passes and the write of every group follows the pose.
    // Nothing on the main thread reads or changes the records in between:
    // the write flags are raised before the chain, the IK pass count is
    // taken after it.
    int32_t ikPasses = 0;
    // Tells whether the chain wrote every group. With humanoids in the list it writes only theirs,
    // and the others follow after the IK passes.
    bool written = false;
    if (!phase.records.empty())
    {
        // WriteJob returns at once when this flag is down and lowers it when it writes, so it has
        // to be raised ahead of every write.
        for (AnimatorJobRecord* record : phase.records)
            record->animator->GetEvaluationFlags().needsWrite = true;
        // These live until the end of the block; the workers read them until the wait below.
        RecordJob pose, retarget, solve;
        WriteGroupsJob write;
        // Where no two records share a hierarchy, each record's group is
        // itself: its write follows its pose in the same job.
        // docs/decisions/runtime-animation.md#a-records-write-follows-its-pose
        const bool writeAfterPose = phase.humanoid.empty() && size_t(groups.count()) == phase.records.size();
        // Three records in three hierarchies make three groups, and each write can follow its
        // pose. Three records in two hierarchies would let two jobs write one hierarchy at once,
        // so there the grouped write follows as a batch. Humanoids need the retarget and solve in
        // between.
        JobFence fence = ScheduleForEach(pose, phase.records, &Animator::ProcessPoseJob, JobFence(),
                                         writeAfterPose ? &Animator::WriteJob : nullptr);
        if (!phase.humanoid.empty())
        {
            // The humanoid records share the Animators (and their write
            // flags) of the evaluation list.
            fence = ScheduleForEach(retarget, phase.humanoid, &Animator::RetargetJob, fence);
            // Each batch takes the fence of the one before, so a solve starts only when the
            // retargets are done.
            fence = ScheduleForEach(solve, phase.humanoid, &Animator::SolveIKJob, fence);
            fence = ScheduleWriteGroups(write, humanGroups, fence);
        }
        else if (!writeAfterPose)
            fence = ScheduleWriteGroups(write, groups, fence);
        SyncFence(fence);
        QueueWrittenHierarchies(phase.humanoid.empty() ? groups : humanGroups);
        written = phase.humanoid.empty();
        for (AnimatorJobRecord* record : phase.records)
        {
            Animator& animator = *record->animator;
            const int32_t layers = animator.GetMaxLayerCount();
            // An Animator without layers still counts for one pass if its evaluation asked for it.
            // Animators with no layers but a request, with two layers and with three give max(1,
            // 2, 3) = 3 passes.
            ikPasses = std::max(ikPasses, layers != 0 ? layers : (animator.GetEvaluationFlags().ikPassRequested ? 1 : 0));
        }
    }
    for (int32_t layer = 0; layer < ikPasses && !phase.humanoid.empty(); ++layer)
    {
        for (AnimatorJobRecord* record : phase.humanoid)
        {
            Animator& animator = *record->animator;
            // A request from the evaluation counts for layer 0 only; on later layers the
            // controllers alone decide.
            bool pass = layer == 0 && animator.GetEvaluationFlags().ikPassRequested;
            // No script runs while the list is walked.
            for (AnimationPlayable* playable : animator.GetControllerPlayables())
            {
                if (!animator.IsBound())
                    break;
                pass = pass || ControllerHasIKPass(playable, layer);
            }
            if (pass)
                animator.IKPass(layer);
            // The scripts of the pass may have unbound the Animator, and then its flags are left
            // as they are.
            if (animator.IsBound())
            {
                Animator::EvaluationFlags& flags = animator.GetEvaluationFlags();
                flags.ikInitial = false;
                // Only Animators that had a script pass on this layer are solved again, since only
                // their goals may be new.
                flags.ikSolve = pass;
                flags.ikPassFlag = pass;
            }
        }
        // The solved pose is written again for the next pass's scripts:
        // the solve and the write as one chain.
        for (AnimatorJobRecord* record : phase.humanoid)
            record->animator->GetEvaluationFlags().needsWrite = true;
        // The humanoids without a pass on this layer go through the chain too: SolveIKJob leaves
        // their pose as it was, and it is written once more.
        RecordJob solve;
        WriteGroupsJob write;
        JobFence fence = ScheduleForEach(solve, phase.humanoid, &Animator::SolveIKJob, JobFence());
        fence = ScheduleWriteGroups(write, humanGroups, fence);
        SyncFence(fence);
        QueueWrittenHierarchies(humanGroups);
    }
    // Reached with work to do only when there are humanoids. The generic Animators still have
    // needsWrite raised and are written now; the humanoids had it lowered by their last write, so
    // WriteJob passes them by.
    if (!written)
        RunWriteGroups(groups);

    // The property writes below go out to bound objects while the records are still being walked.
    ExecutionRestrictionsScope restricted(kDisallowImmediateDestruction);
    for (AnimatorJobRecord* record : phase.records)
        record->animator->WriteStep(dt, unscaledDt);
}
} // namespace animator_evaluation

using namespace animator_evaluation;

namespace AnimatorEvaluation
{
// Makes the same cut as the write jobs, as separate lists. Hierarchies A, B, A give one list of
// two records and one of one. The order inside a list is not kept, because std::sort is not
// stable.
std::vector<std::vector<AnimatorJobRecord*>> GroupByHierarchy(const std::vector<AnimatorJobRecord*>& records)
{
    HierarchyGroups cut;
    cut.Build(records);
    std::vector<std::vector<AnimatorJobRecord*>> groups(size_t(cut.count()));
    for (int g = 0; g < cut.count(); ++g)
        groups[size_t(g)].assign(cut.sorted.begin() + cut.starts[size_t(g)], cut.sorted.begin() + cut.starts[size_t(g) + 1]);
    return groups;
}

// The square root rounded up: 9 gives int(3.99999994) = 3, 10 gives int(4.16) = 4. Zero and
// negative counts give 0.
int MinimumRecordsPerJob(int recordCount)
{
    // In double: in float the sum rounds up to the next integer for every
    // perfect square, which would make it the square root plus one.
    return int(std::sqrt(double(std::max(recordCount, 0))) + double(0.99999994f));
}

void BeginPhase(const dynamic_array<PlayableOutput*>& outputs, int32_t phase)
{
    Evaluate(outputs, true, false, false, phase);
}

void EndPhase(const dynamic_array<PlayableOutput*>& outputs, int32_t phase)
{
    Evaluate(outputs, false, true, false, phase);
}

// Both phases get one delta time, read before the first starts, so scripts run by the first cannot
// change the time the second works with.
void Evaluate(const dynamic_array<PlayableOutput*>& outputs, bool beginPhase, bool endPhase, bool immediate, int32_t phase)
{
    float unscaledDt = 0.0f;
    const float dt = float(PhaseDeltaTime(outputs, phase, unscaledDt));
    if (beginPhase)
        FirstPhase(outputs, immediate, dt, unscaledDt);
    if (endPhase)
        SecondPhase(outputs, immediate, dt, unscaledDt);
}

// Evaluates one Animator at once, even when it is disabled. Without the first phase no events fire
// and no root motion is applied; the pose and the properties are still written.
void EvaluateNow(Animator& animator, bool withFirstPhase)
{
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (const Animator::OutputRecord& record : animator.GetOutputs())
        if (PlayableOutput* output = record.output.Get())
            outputs.push_back(output);
    // The number passed on only picks the clock: fixed time for a physics-mode Animator, frame
    // time for the others.
    const int32_t phase = animator.GetUpdateMode() == kAnimatorUpdatePhysics ? kDirectorFixedUpdate : kDirectorUpdateAnimationBegin;
    Evaluate(outputs, withFirstPhase, true, true, phase);
}
} // namespace AnimatorEvaluation

// The argument only carries a type; nothing is read through it.
AnimatorEvaluationServices SeamDefault(const AnimatorEvaluationServices*)
{
    return AnimatorEvaluationServices{&AnimatorEvaluation::BeginPhase, &AnimatorEvaluation::EndPhase, &AnimatorEvaluation::EvaluateNow};
}

// ---------------------------------------------------------------------------
// The Animator's evaluation records

namespace animator_evaluation
{
// The array of transforms is an allocation of its own and goes before the pose that points to it.
// Both must come from the allocator given here.
void DestroyPose(SkeletonPose* pose, memory::RuntimeBaseAllocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}
} // namespace animator_evaluation

// Frees what RefreshEvaluationConstant made, in the allocator it was made with. The pointers are
// null afterwards, so a second call frees nothing twice.
void Animator::ReleaseEvaluationRecords()
{
    DestroyPose(m_EvalSkeletonPose, m_EvalAllocator);
    DestroyPose(m_EvalGlobalPose, m_EvalAllocator);
    m_EvalSkeletonPose = nullptr;
    m_EvalGlobalPose = nullptr;
    if (m_EvalState != nullptr)
        DestroyAnimationEvalState(m_EvalState, m_EvalAllocator);
    if (m_EvalValueMask != nullptr)
        DestroyValueArrayMask(m_EvalValueMask, m_EvalAllocator);
    if (m_EvalDefaults != nullptr)
        m_EvalAllocator.Deallocate(m_EvalDefaults);
    m_EvalState = nullptr;
    m_EvalValueMask = nullptr;
    m_EvalDefaults = nullptr;
    m_EvalSkeletonChannels.clear_dealloc();
    m_EvalSkeletonBindings.clear_dealloc();
    // The constant holds plain pointers to the defaults and skeleton channels just freed, so it is
    // emptied along with them.
    m_EvalConstant = AnimationEvalConstant();
    m_EvalConstantVersion = 1;
    m_EvalInput = AnimationEvalInput();
    m_EvalFlags = EvaluationFlags();
}

// Rebuilds the evaluation records when the bindings have changed since the last build.
// BuildRecords calls it ahead of the jobs, which then use the state, masks and defaults without
// allocating them.
void Animator::RefreshEvaluationConstant()
{
    // The version alone is not enough: after a release the state is null, and the records have to
    // be made again whatever the version says.
    if (m_EvalConstantVersion == m_BindingsVersion && m_EvalState != nullptr)
        return;
    ReleaseEvaluationRecords();
    const ClipSetBindings* set = m_ClipSetBindings;
    // The records stay released here, and the job steps that need the evaluation state return when
    // they find it null.
    if (set == nullptr || set->clipSet == nullptr || set->clipSet->m_Values == nullptr || m_AvatarConstant == nullptr)
        return;
    m_EvalConstantVersion = m_BindingsVersion;
    const ValueArrayConstant* layout = set->clipSet->m_Values;
    AnimationEvalConstant& c = m_EvalConstant;
    c.valueLayout = layout;
    c.bindings = set;
    c.avatar = m_AvatarConstant;
    c.gravityWeightIndex = set->clipSet->m_GravityWeightIndex;
    c.clipSetMode = set->clipSet->m_ClipSetMode;
    c.rootPositionIndex = m_Generic.rootPosition;
    c.rootRotationIndex = m_Generic.rootRotation;
    c.rootScaleIndex = m_Generic.rootScale;
    // A negative index stands for a channel the figure does not have; one root channel is enough.
    c.hasRootBindings = c.rootPositionIndex >= 0 || c.rootRotationIndex >= 0 || c.rootScaleIndex >= 0;
    c.isHuman = m_AvatarConstant->IsHuman();
    c.noSecondPose = false;

    // The scene's values in the layout: the constant channels of the clips,
    // then what the bound transforms and properties held at bind time.
    m_EvalDefaults = CreateValueArray(layout, m_EvalAllocator);
    ValueArray& d = *m_EvalDefaults;
    // A rotation or scale channel for which no default is found below keeps the identity or a
    // scale of one.
    for (uint32_t i = 0; i < d.m_QuaternionCount; ++i)
        d.m_QuaternionValues[i] = float4(0.0f, 0.0f, 0.0f, 1.0f);
    for (uint32_t i = 0; i < d.m_ScaleCount; ++i)
        d.m_ScaleValues[i] = float3(1.0f, 1.0f, 1.0f);
    // Per skeleton node, the channels of the bindings on its path.
    const Skeleton* skeleton = !m_AvatarConstant->m_AvatarSkeleton.IsNull() ? m_AvatarConstant->m_AvatarSkeleton.Get() : nullptr;
    // A skeleton without ids counts as having no nodes, which leaves both per-node arrays empty.
    const uint32_t nodes = skeleton != nullptr && !skeleton->m_ID.IsNull() ? skeleton->m_Count : 0;
    m_EvalSkeletonChannels.resize_initialized(nodes, AnimationSkeletonChannels());
    m_EvalSkeletonBindings.resize_initialized(nodes, TransformBinding());
    // A linear search over the node ids; where an id occurs twice the first node is taken.
    auto nodeOf = [&](uint32_t path) -> int32_t
    {
        for (uint32_t n = 0; n < nodes; ++n)
            if (skeleton->m_ID[n] == path)
                return int32_t(n);
        return -1;
    };
    // Running channel numbers, one count per kind: the bindings position, rotation, position get
    // position 0, rotation 0, position 1. Each binding counts, even without a skeleton node or a
    // stored value, because the number is the index into the layout's arrays.
    uint32_t positions = 0, rotations = 0, scales = 0;
    // The place in the stored defaults. It moves for constant bindings only: a constant position,
    // then a rotation, then a scale are read at 0, 3 and 7.
    uint64_t offset = 0;
    for (uint64_t i = 0; i < set->transformBindings.count; ++i)
    {
        const uint32_t kind = set->transformBindings.data[i].attribute;
        if (const int32_t node = nodeOf(set->transformBindings.data[i].path); node >= 0)
        {
            AnimationSkeletonChannels& channels = m_EvalSkeletonChannels[uint32_t(node)];
            if (kind == kAnimatorBindPosition)
                channels.position = int32_t(positions);
            else if (kind == kAnimatorBindRotation || kind == kAnimatorBindEuler)
                channels.rotation = int32_t(rotations);
            else if (kind == kAnimatorBindScale)
                channels.scale = int32_t(scales);
            // Written again at each binding on the path, so after the last one it holds all the
            // channels the node has.
            m_EvalSkeletonBindings[uint32_t(node)] = TransformBinding{channels.position, channels.rotation, channels.scale};
        }
        // The animated bindings come first and have no stored value. With five bindings of which
        // two are animated, the entries 2 to 4 are constant.
        const bool constant = i >= set->animatedTransformCount;
        const uint32_t count = kind == kAnimatorBindRotation ? 4 : 3;
        // A value that would run past the end of the stored data is not read, and its channel
        // keeps the default set above.
        const float* stored = constant && offset + count <= set->defaultValues.count
                                  ? reinterpret_cast<const float*>(set->defaultValues.data + offset)
                                  : nullptr;
        if (constant)
            offset += count;
        switch (kind)
        {
        case kAnimatorBindPosition:
            if (stored != nullptr && positions < d.m_PositionCount)
                d.m_PositionValues[positions] = float3(stored[0], stored[1], stored[2]);
            ++positions;
            break;
        case kAnimatorBindRotation:
        case kAnimatorBindEuler:
            // An Euler binding takes up a rotation channel, but its three floats are no
            // quaternion, so they are not copied.
            if (stored != nullptr && kind == kAnimatorBindRotation && rotations < d.m_QuaternionCount)
                d.m_QuaternionValues[rotations] = float4(stored[0], stored[1], stored[2], stored[3]);
            ++rotations;
            break;
        case kAnimatorBindScale:
            if (stored != nullptr && scales < d.m_ScaleCount)
                d.m_ScaleValues[scales] = float3(stored[0], stored[1], stored[2]);
            ++scales;
            break;
        default:
            break;
        }
    }
    // Runs after the stored values so that what a bound transform held at bind time replaces them.
    // A binding without a transform keeps the value from the clips.
    for (const AnimatorTransformBinding& binding : m_Generic.transforms)
    {
        if (binding.transform == nullptr || binding.channel < 0)
            continue;
        const uint32_t channel = uint32_t(binding.channel);
        if (binding.kind == kAnimatorBindPosition && channel < d.m_PositionCount && channel < m_Generic.defaultPositions.size())
            d.m_PositionValues[channel] = m_Generic.defaultPositions[channel];
        else if ((binding.kind == kAnimatorBindRotation || binding.kind == kAnimatorBindEuler) && channel < d.m_QuaternionCount &&
                 channel < m_Generic.defaultRotations.size())
            d.m_QuaternionValues[channel] = m_Generic.defaultRotations[channel];
        else if (binding.kind == kAnimatorBindScale && channel < d.m_ScaleCount && channel < m_Generic.defaultScales.size())
            d.m_ScaleValues[channel] = m_Generic.defaultScales[channel];
    }
    // The layout and the bind-time lists may differ in length; the copy ends with the shorter.
    for (uint32_t i = 0; i < d.m_FloatCount && i < m_Generic.defaultFloats.size(); ++i)
        d.m_FloatValues[i] = m_Generic.defaultFloats[i];
    for (uint32_t i = 0; i < d.m_IntCount && i < m_Generic.defaultInts.size(); ++i)
        d.m_IntValues[i] = m_Generic.defaultInts[i];
    c.defaultValues = m_EvalDefaults;
    // Taken once the array has its final size: the constant keeps a plain pointer into it, which a
    // later resize could leave dangling.
    c.skeletonChannels = m_EvalSkeletonChannels.data();
    c.skeletonChannelCount = uint32_t(m_EvalSkeletonChannels.size());

    if (skeleton != nullptr && skeleton->m_Count > 0)
    {
        // One pose for the local transforms and one for the global ones WriteJob computes from
        // them.
        m_EvalSkeletonPose = CreateSkeletonPose(*skeleton, m_EvalAllocator);
        m_EvalGlobalPose = CreateSkeletonPose(*skeleton, m_EvalAllocator);
    }
    m_EvalValueMask = CreateValueArrayMask(layout, m_EvalAllocator);
    m_EvalState = CreateAnimationEvalState(layout, c.isHuman, c.noSecondPose, m_EvalAllocator);
    m_EvalInput = AnimationEvalInput();
    m_EvalInput.valueMask = m_EvalValueMask;
    // Comes last, because the handles are resolved against the finished constant.
    m_BoundHandles.ResolveAll(m_EvalConstant);
}

// A handler for the move message needs the deltas even when the Animator does not apply them
// itself.
bool Animator::IsRootMotionRequested() const
{
    return m_ApplyRootMotion || (GetGameObjectPtr() != nullptr && GetGameObject().WillHandleMessage(kOnAnimatorMove));
}

namespace animator_evaluation
{
// The evaluation input of one pass: which values it writes, the avatar input
// with the delta time, the record's transform.
void SetUpEvaluationInput(AnimationEvalInput& input, ValueArrayMask& mask, const AnimationEvalConstant& constant, const void* avatarInput,
                          const AnimatorJobRecord& record, bool rootPass)
{
    // The two passes divide the values between them: the root pass lets in just the root channels
    // and the gravity weight, the pose pass all the rest. With the root position in channel 2, the
    // first pass opens that channel and the second closes it.
    ValueArrayMaskSetAll(mask, !rootPass);
    SetTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, mask, rootPass);
    input.floatValues = false;
    if (constant.gravityWeightIndex >= 0 && uint32_t(constant.gravityWeightIndex) < mask.m_FloatCount)
    {
        mask.m_FloatValues[uint32_t(constant.gravityWeightIndex)] = rootPass;
        input.floatValues = rootPass;
    }
    input.valueMask = &mask;
    input.avatarInput = avatarInput;
    // The input is kept by the Animator from pass to pass, so the fields below are put back each
    // time and not only at creation.
    input.additive = false;
    input.humanPoseMask = nullptr;
    input.motionRequested = (record.flags & kAnimatorRecordRootMotionRequested) != 0;
    input.writeRoot = false;
    input.defaultValuesOverride = nullptr;
    input.keptValues = nullptr;
    input.transformAccess = nullptr;
}

// The constant's defaults into every value the state's mask leaves out and
// the input's mask lets in.
void CompleteFromDefaults(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state)
{
    if (constant.defaultValues == nullptr || state.valueMask == nullptr || state.values == nullptr)
        return;
    // One pass where the layouts agree, as they do for every Animator's own
    // state; the four steps otherwise.
    if (ValueArrayFillUnmaskedFromDefaults(*constant.defaultValues, input.valueMask, *state.values, *state.valueMask))
        return;
    // With a state mask of 1 0 0 and an input mask of 1 1 0, the inversion gives 0 1 1 and the AND
    // 0 1 0, so the second value is copied. The last inversion gives 1 0 1: the filled value still
    // does not count as written by the playable.
    ValueArrayMaskInvert(*state.valueMask);
    if (input.valueMask != nullptr)
        ValueArrayMaskAnd(*input.valueMask, *state.valueMask);
    ValueArrayCopyMasked(*constant.defaultValues, *state.values, *state.valueMask);
    ValueArrayMaskInvert(*state.valueMask);
}

// Clears only what the coming pass will fill. The root pass always resets the motion, but touches
// the value mask only when there are root channels or a gravity weight to evaluate.
void PrepareState(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state, bool rootPass)
{
    if (rootPass)
    {
        ResetAnimationEvalStateMotion(state);
        if ((constant.hasRootBindings || input.floatValues) && state.valueMask != nullptr)
            ValueArrayMaskClear(*state.valueMask);
        return;
    }
    if (state.valueMask != nullptr)
        ValueArrayMaskClear(*state.valueMask);
    if (constant.isHuman)
        ClearAnimationEvalStatePoses(state);
}

// The condition matches the one in PrepareState: defaults go in only where the mask was cleared
// for this pass. The two have to be changed together.
void CompleteState(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalState& state, bool rootPass)
{
    if (!rootPass || constant.hasRootBindings || input.floatValues)
        CompleteFromDefaults(constant, input, state);
}

// The entry's result blended into the accumulated output at weight w, as a
// layer that is not additive, has no mask and moves the root.
void MergeEntry(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output,
                const AnimationEvalOutput& entry, float w, bool rootPass)
{
    AnimationEvalState& state = *output.state;
    const AnimationEvalState& layer = *entry.state;
    // For the first entry the base is the constant's defaults; for later ones it is the result so
    // far, which EvaluateWeightedPlayables passes as the override.
    const ValueArray* base = input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : constant.defaultValues;
    if (rootPass)
    {
        if (input.motionRequested && layer.motionPresent)
            LerpMotionDelta(*state.motion, *layer.motion, constant.isHuman, HumanPoseMaskOf(input), w);
        state.motionPresent |= layer.motionPresent;
        if (base == nullptr)
            return;
        // Only the root channels are blended here; the other transform values belong to the pose
        // pass.
        if (constant.hasRootBindings)
        {
            ClearTransformMask(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *state.valueMask);
            LayerBlendTransformValues(constant.rootPositionIndex, constant.rootRotationIndex, constant.rootScaleIndex, *base, *layer.values,
                                      *layer.valueMask, false, *state.values, w, *state.valueMask);
        }
        if (input.floatValues)
        {
            ValueArrayMaskClearFloats(*state.valueMask);
            ValueArrayLayerBlendFloats(*base, *layer.values, *layer.valueMask, false, *state.values, *state.valueMask, w);
        }
        return;
    }
    if (constant.isHuman)
    {
        // One entry that asks is enough. These flags carry no weight, so an entry at 0.1 counts as
        // much as one at 1.
        output.footIK |= entry.footIK;
        output.ikPass |= entry.ikPass;
        // The blend needs a pose from this entry; without one the accumulated pose stays as it is.
        if (layer.poseFlag && state.humanPose != nullptr && layer.humanPose != nullptr)
            HumanPoseBlendMasked(*state.humanPose, *layer.humanPose, HumanPoseMaskOf(input), w);
        state.poseFlag |= layer.poseFlag;
    }
    if (base != nullptr)
        ValueArrayLayerBlend(*base, *layer.values, *layer.valueMask, false, *state.values, *state.valueMask, w);
}
} // namespace animator_evaluation

// Runs one pass over the record's playables and leaves the result in m_EvalState. A lone entry at
// weight 1 is evaluated straight into it. Otherwise each entry goes into a scratch state and is
// merged at its weight over the result so far: entries at 1 and 0.5 give the first in full, then
// the second half-way over it.
void Animator::EvaluateWeightedPlayables(AnimatorJobRecord& record, bool rootPass)
{
    if (record.outputs.empty() || m_EvalState == nullptr)
        return;
    const AnimationEvalConstant& constant = m_EvalConstant;
    AnimationEvalOutput output;
    output.state = m_EvalState;
    const bool single = record.outputs.size() == 1 && record.outputs[0].weight == 1.0f;
    // Lives for this call only; the scratch state is made from it and must go back to it before
    // the return.
    memory::HeapAllocator temporary(kMemTempJobAlloc);
    AnimationEvalState* scratch = single ? nullptr : CreateAnimationEvalState(constant.valueLayout, constant.isHuman, constant.noSecondPose, temporary);
    // Prepared once, ahead of the loop, because the merges accumulate in it.
    if (!single)
        PrepareState(constant, m_EvalInput, *m_EvalState, rootPass);
    // Lowered only after an entry has been evaluated, so a playable that resolves to null at the
    // front does not use up the first turn.
    bool first = true;
    for (const AnimatorWeightedPlayable& entry : record.outputs)
    {
        AnimationPlayable* playable = Resolve(entry);
        if (playable == nullptr)
            continue;
        // The playable's memory must fit the constant now in force before either pass uses it.
        if (playable->GetBindingsDirty() || playable->GetRootNeedsRebind() || !playable->IsMemoryAllocated())
            RefreshEvaluationMemory(*playable, constant);
        if (rootPass && playable->GetStateChanged())
        {
            AnimationEvalState none;
            playable->FinishEvaluation(constant, none);
        }
        // A copy for each entry, so the override set for one does not reach the next or the
        // Animator's own input.
        AnimationEvalInput input = m_EvalInput;
        if (!single)
            input.defaultValuesOverride = first ? nullptr : m_EvalState->values;
        AnimationEvalOutput target;
        target.state = single ? m_EvalState : scratch;
        PrepareState(constant, input, *target.state, rootPass);
        if (rootPass)
            playable->ProcessMotion(constant, input, target);
        else
            playable->ProcessAnimation(constant, input, target);
        // Done before the merge, so that the values the playable did not write hold defaults and
        // nothing left from the entry before.
        CompleteState(constant, input, *target.state, rootPass);
        if (single)
        {
            output.footIK = target.footIK;
            output.ikPass = target.ikPass;
        }
        else
            MergeEntry(constant, input, output, target, entry.weight, rootPass);
        first = false;
    }
    // The root pass leaves both flags alone; they come from the pose evaluation only.
    if (!rootPass)
    {
        m_EvalFlags.footIK = output.footIK;
        m_EvalFlags.ikPassRequested = output.ikPass;
    }
    if (scratch != nullptr)
        DestroyAnimationEvalState(scratch, temporary);
}

// The first phase's job. It evaluates the root values, turns the motion into a delta for
// ApplyRootDeltaStep and collects the event ranges that FireAnimationEvents delivers on the main
// thread.
void Animator::ProcessRootDeltaJob(AnimatorJobRecord& record)
{
    if (!m_Bound || m_EvalState == nullptr || m_EvalValueMask == nullptr)
        return;
    // The pose the root delta starts from; ApplyRootDeltaStep later places the transform from this
    // same field.
    m_AvatarRootX = WorldPose(record.access);
    // Reset even when no root motion is requested, so the deltas of an earlier frame are not
    // reported again.
    m_RootMotion.ResetDeltas();
    SetUpEvaluationInput(m_EvalInput, *m_EvalValueMask, m_EvalConstant, m_AvatarInput, record, true);
    m_BoundHandles.RefreshSceneTransforms();
    EvaluateWeightedPlayables(record, true);
    if ((record.flags & kAnimatorRecordRootMotionRequested) != 0 && m_EvalState->motion != nullptr)
    {
        // Human motion is scaled by the avatar's human scale; a generic figure uses 1.
        const float h = m_EvalConstant.isHuman ? m_AvatarConstant->m_Human->m_Scale : 1.0f;
        const float3 pivot = m_AvatarMemory != nullptr ? float3(m_AvatarMemory->m_Pivot.x, m_AvatarMemory->m_Pivot.y, m_AvatarMemory->m_Pivot.z)
                                                        : float3(0.0f, 0.0f, 0.0f);
        ComputeAnimatorRootDelta(*m_EvalState->motion, m_AvatarRootX, pivot, h, m_RootMotion);
    }
    // During its own event delivery the Animator collects nothing, because FireAnimationEvents
    // would refuse to deliver it.
    if ((m_BusyFlags & kAnimatorBusyEvents) == 0)
        for (const AnimatorWeightedPlayable& entry : record.outputs)
            if (AnimationPlayable* playable = Resolve(entry))
                playable->CollectAnimationEvents(record.events, 1.0f);
}

void Animator::ProcessPoseJob(AnimatorJobRecord& record)
{
    if (!m_Bound || m_EvalState == nullptr || m_EvalValueMask == nullptr)
        return;
    // Read again, since the first phase may have moved the transform.
    m_AvatarRootX = WorldPose(record.access);
    SetUpEvaluationInput(m_EvalInput, *m_EvalValueMask, m_EvalConstant, m_AvatarInput, record, false);
    EvaluateWeightedPlayables(record, false);
    // Handed over here because RetargetJob, next in the chain, prepares the goals from this input.
    if (m_EvalConstant.isHuman && m_AvatarInput != nullptr)
        m_AvatarInput->m_StabiliseFeet = m_EvalFlags.footIK;
}

// Copies the evaluated human pose into the avatar's output and prepares the IK goals from it. It
// runs once per phase, ahead of the first solve; the later IK passes solve again without it.
void Animator::RetargetJob(AnimatorJobRecord&)
{
    if (!m_Bound || m_EvalState == nullptr || m_AvatarOutput == nullptr || m_AvatarMemory == nullptr || m_AvatarWorkspace == nullptr ||
        m_AvatarInput == nullptr || m_AvatarOutput->m_HumanPose == nullptr || m_EvalState->humanPose == nullptr)
        return;
    // Controller playables of at most one layer each (as many as the
    // outputs) need no copy of the second pose.
    bool reuse = m_EvalConstant.noSecondPose || m_EvalState->secondHumanPose == nullptr;
    // Two outputs with two controllers of one layer each allow the reuse; if one of them has three
    // layers it is off.
    if (!reuse && m_ControllerPlayables.size() == m_Outputs.size())
    {
        reuse = true;
        for (AnimationPlayable* playable : m_ControllerPlayables)
            reuse = reuse && static_cast<AnimatorControllerPlayable*>(playable)->GetLayerCount() <= 1;
    }
    HumanPoseCopy(*m_AvatarOutput->m_HumanPose, *m_EvalState->humanPose);
    // The base pose is the second pose where the state has one, and the first otherwise.
    if (m_AvatarOutput->m_HumanPoseBase != nullptr)
        HumanPoseCopy(*m_AvatarOutput->m_HumanPoseBase,
                      m_EvalState->secondHumanPose != nullptr ? *m_EvalState->secondHumanPose : *m_EvalState->humanPose);
    m_AvatarMemory->m_AvatarX = m_AvatarRootX;
    // Also clears the goal weights: scripts set them again in every IK pass.
    PrepareHumanGoals(*m_AvatarConstant, *m_AvatarInput, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarWorkspace, reuse);
}

void Animator::SolveIKJob(AnimatorJobRecord& record)
{
    if (!m_Bound || m_AvatarOutput == nullptr || m_AvatarMemory == nullptr || m_AvatarWorkspace == nullptr)
        return;
    // Read at each solve, since a script in the pass before may have moved the transform.
    m_AvatarRootX = WorldPose(record.access);
    // With the solve switched off, the pose in the avatar output stays as the last solve left it.
    if (m_EvalFlags.ikSolve)
    {
        RunHumanGoalPass(*m_AvatarConstant, *m_AvatarOutput, *m_AvatarMemory, *m_AvatarWorkspace, m_EvalFlags.ikInitial);
        xform identity;
        WriteHumanToAvatarPose(*m_AvatarConstant, *m_AvatarOutput, identity, *m_AvatarWorkspace);
    }
}

// Writes the evaluated pose to the transforms, in a job. Records that share a hierarchy must reach
// it one after the other, which the groups see to.
void Animator::WriteJob(AnimatorJobRecord& record)
{
    if (!m_Bound || !m_EvalFlags.needsWrite || m_EvalState == nullptr)
        return;
    // Lowered with the write, so the record is not written twice when a later batch includes it
    // again.
    m_EvalFlags.needsWrite = false;
    if (m_HasTransformHierarchy)
    {
        if (m_EvalConstant.isHuman && m_AvatarOutput != nullptr && m_AvatarOutput->m_SkeletonPose != nullptr)
            WriteSkeletonTransformsInJob(*m_AvatarOutput->m_SkeletonPose, record.changeMask);
        // The generic values go out after the human skeleton, so on a transform that both reach
        // they are the ones that stay.
        WriteGenericTransformsInJob(*m_EvalState->values, record.changeMask);
        return;
    }
    if (!m_AvatarConstant->m_AvatarSkeleton.IsNull() && m_EvalSkeletonPose != nullptr && m_EvalGlobalPose != nullptr)
    {
        const Skeleton& skeleton = *m_AvatarConstant->m_AvatarSkeleton;
        // A human's pose is the goal pass's; a generic figure's comes from
        // the values over the default pose, its root the Animator's.
        SkeletonPose& pose = m_EvalConstant.isHuman && m_AvatarOutput != nullptr && m_AvatarOutput->m_SkeletonPose != nullptr
                                 ? *m_AvatarOutput->m_SkeletonPose
                                 : *m_EvalSkeletonPose;
        if (!m_EvalConstant.isHuman)
        {
            if (!m_AvatarConstant->m_AvatarSkeletonPose.IsNull())
                SkeletonPoseFromValues(skeleton, *m_AvatarConstant->m_AvatarSkeletonPose, *m_EvalState->values, m_EvalSkeletonBindings.data(),
                                       pose, nullptr, 0);
            // With the Animator's world pose at the root, the global pose computed next is in
            // world space.
            if (pose.m_Count > 0)
                pose.m_X[0] = m_AvatarRootX;
        }
        SkeletonPoseComputeGlobal(skeleton, pose, *m_EvalGlobalPose);
        WriteExposedTransformsInJob(*m_EvalGlobalPose, record.access, record.changeMask);
    }
    // Reached only on the route without a transform hierarchy, as the other one returns above;
    // FirstPhase lowers it again.
    m_PoseWritten = true;
}

void Animator::FireAnimationEvents(AnimatorJobRecord& record)
{
    // A receiver may evaluate this Animator again; the inner call then returns here and does not
    // start a second round within the first.
    if ((m_BusyFlags & kAnimatorBusyEvents) != 0)
        return;
    m_BusyFlags |= kAnimatorBusyEvents;
    if (m_FireEvents)
        for (const AnimationClipEventRange& range : record.events)
        {
            // A receiver may have unbound the Animator, and the remaining ranges are then dropped.
            if (!m_Bound)
                break;
            if (range.clip != nullptr)
                range.clip->FireAnimationEvents(range, *this);
        }
    // Emptied even when firing is switched off, so the ranges do not wait for a later call.
    record.events.clear();
    m_BusyFlags &= ~kAnimatorBusyEvents;
}

// Offers the root move to scripts first, then to the state behaviours, and applies it itself only
// if neither took it. The order matters, as each stage depends on whether the move was delivered
// before.
void Animator::ApplyRootDeltaStep(AnimatorJobRecord& record)
{
    m_BusyFlags |= kAnimatorBusyRootMotion;
    // Lowers the busy flag on every way out, the early returns included.
    struct ClearOnExit
    {
        uint32_t& flags;
        ~ClearOnExit() { flags &= ~kAnimatorBusyRootMotion; }
    } clear{m_BusyFlags};

    bool delivered = false;
    if (GetGameObjectPtr() != nullptr && GetGameObject().WillHandleMessage(kOnAnimatorMove))
    {
        GetGameObject().SendMessage(kOnAnimatorMove);
        delivered = true;
    }
    // Without behaviours no script runs here, and the restriction (a global
    // exchange each way) is not taken.
    if (m_HasStateMachineBehaviours)
    {
        ExecutionRestrictionsScope restricted(kDisallowImmediateDestruction);
        // The call stands left of the ||, so the behaviours get the message even when the game
        // object's handler has already run.
        delivered = FireStateMachineMessages(kStateMachineMessageStateMove, -1) || delivered;
    }
    if (!m_Bound)
        return;
    if (!delivered && m_ApplyRootMotion)
    {
        // The built-in receivers get the deltas in this record and answer through `handled`. The
        // transform is set directly only when none of them took the move over.
        RootMotionData data;
        data.deltaPosition = m_RootMotion.deltaPosition;
        data.deltaRotation = m_RootMotion.deltaRotation;
        // Without a bound avatar or a motion result the gravity weight is 0.
        data.gravityWeight = m_AvatarBound && m_EvalState != nullptr && m_EvalState->motion != nullptr ? m_EvalState->motion->gravityWeight : 0.0f;
        data.handled = false;
        if (GetGameObjectPtr() != nullptr)
        {
            MessageData message = MessageData::Pointer(TypeOf<RootMotionData>(), &data);
            GetGameObject().SendMessage(kOnAnimatorMoveBuiltin, message);
        }
        if (!data.handled)
            if (Transform* own = OwnTransform(*this))
                own->SetPositionAndRotation(Vector3f(m_AvatarRootX.t.x, m_AvatarRootX.t.y, m_AvatarRootX.t.z),
                                            Quaternionf(m_AvatarRootX.q.x, m_AvatarRootX.q.y, m_AvatarRootX.q.z, m_AvatarRootX.q.w));
        // The message above may have unbound the Animator, and then its root channels must not be
        // written.
        if (!m_Bound)
            return;
    }
    if (m_EvalState != nullptr && m_EvalState->values != nullptr)
        WriteRootChannels(*m_EvalState->values, delivered || m_ApplyRootMotion);
    (void)record;
}

// Runs one layer's IK scripts, the game object's handler before the state behaviours. The goals
// they set are used by the solve SecondPhase schedules afterwards.
void Animator::IKPass(int32_t layer)
{
    m_BusyFlags |= kAnimatorBusyIKPass;
    if (GetGameObjectPtr() != nullptr && GetGameObject().WillHandleMessage(kOnAnimatorIK))
    {
        MessageData data = MessageData::Int(layer);
        GetGameObject().SendMessage(kOnAnimatorIK, data);
    }
    FireStateMachineMessages(kStateMachineMessageStateIK, layer);
    m_BusyFlags &= ~kAnimatorBusyIKPass;
}

// The main-thread end of the second phase: the transforms were written by the jobs, and the
// properties follow here.
void Animator::WriteStep(float dt, float)
{
    if (!GameObjectActive(*this) || m_EvalState == nullptr || m_EvalState->values == nullptr)
        return;
    m_BusyFlags |= kAnimatorBusyWrite;
    const ValueArray& values = *m_EvalState->values;
    WriteFloatProperties(values);
    // Tested after the float writes, and the remaining writes depend on it.
    if (m_Bound)
    {
        WriteObjectProperties(values);
        WriteIntProperties(values);
        m_BoundHandles.WriteSceneProperties();
        if (Transform* own = OwnTransform(*this))
            GetTransformChangeDispatch().QueueHierarchy(*own);
        // An evaluation with a delta of 0 does not use up the request, so the next one that
        // advances time is still a full one.
        if (dt != 0.0f)
            m_FullEvaluationRequested = false;
    }
    m_BusyFlags &= ~kAnimatorBusyWrite;
}
