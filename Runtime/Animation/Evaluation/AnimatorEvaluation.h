#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class Animator;

// How Animators are updated every frame. The animation outputs that target
// an Animator announce two phase callbacks (BeginPhase, EndPhase); the
// director calls each once per phase with all the outputs that announced it.
// Each phase builds one record per selected Animator on the main thread,
// runs the per-Animator work as parallel jobs (batches with no main-thread
// step between them as one chain of dependent batches), waits for them,
// and runs the script-facing steps (events, behaviour messages, root motion, IK passes,
// property writes) on the main thread between the batches. Write jobs are
// grouped by transform hierarchy, so one job writes all the Animators of
// one hierarchy one after the other.

// One source playable of an Animator with the weight of its output.
struct AnimatorWeightedPlayable
{
    float weight = 1.0f;
    HPlayable playable;
};

// Record flag bits.
enum AnimatorJobRecordFlags : uint8_t
{
    // Root motion was asked for when the record was built.
    kAnimatorRecordRootMotionRequested = 1,
};

// One Animator in one phase: read by its jobs, built and freed on the main
// thread.
struct AnimatorJobRecord
{
    // The Animator's own transform, taken after its hierarchy's fence.
    TransformAccess access;
    // Extra change bits of written transforms (update mode Physics: those
    // interested in changes made by animation).
    uint64_t changeMask = 0;
    Animator* animator = nullptr;
    // The Animator's own controller playable first, then output-list order.
    // Its storage stays with the pooled record from phase to phase, so a
    // record takes no allocation once its phase has run before
    // (docs/decisions/runtime-animation.md#the-records-playable-lists-keep-their).
    std::vector<AnimatorWeightedPlayable> outputs;
    // Filled by the root-motion job, emptied when fired.
    dynamic_array<AnimationClipEventRange> events{kMemTempJobAlloc};
    uint8_t flags = 0;
};

namespace AnimatorEvaluation
{
// The phase callbacks: the begin phase (state machines, root motion, events,
// behaviour messages, "OnAnimatorMove") and the end phase (pose, retarget,
// IK passes with "OnAnimatorIK", the write-back).
void BeginPhase(const dynamic_array<PlayableOutput*>& outputs, int32_t phase);
void EndPhase(const dynamic_array<PlayableOutput*>& outputs, int32_t phase);
// The common body; immediate evaluates disabled Animators too (an Animator
// that became visible).
void Evaluate(const dynamic_array<PlayableOutput*>& outputs, bool beginPhase, bool endPhase, bool immediate, int32_t phase = -1);
// The immediate evaluation of one Animator through its registered outputs.
void EvaluateNow(Animator& animator, bool withFirstPhase);

// Records per job of a for-each over n records: truncated sqrt(n) +
// 0.99999994, so that few Animators share a job and many are spread over
// the workers.
int MinimumRecordsPerJob(int recordCount);
// The records sorted by hierarchy and cut where it changes: each group is
// written by one job, its records one after the other (the order within a
// group is not fixed).
std::vector<std::vector<AnimatorJobRecord*>> GroupByHierarchy(const std::vector<AnimatorJobRecord*>& records);
} // namespace AnimatorEvaluation
