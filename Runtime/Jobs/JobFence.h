#pragma once

#include <cstdint>

struct JobGroup;

// Handle of scheduled work: the job group and the tag of the use of that
// group it refers to. All zero is the empty fence (nothing pending). Groups
// are reused once complete; a fence whose tag no longer matches its group's is
// complete, so a fence may be copied, kept and tested at any time.
struct JobFence
{
    JobGroup* m_Group = nullptr;
    uint64_t m_Tag = 0;

    bool IsEmpty() const { return m_Group == nullptr; }
    // True for the empty fence and once the group has run.
    bool IsComplete() const;
    // Forgets the work without waiting for it.
    void Clear() { *this = JobFence(); }

    friend bool operator==(const JobFence&, const JobFence&) = default;
};

// Waits until the group behind the fence has completed, then clears the
// fence; the empty fence returns at once. A group that has not started runs
// on the waiting thread; while other threads run it, the waiting thread runs
// other queued jobs of the same queue.
void SyncFence(JobFence& fence);
// The same wait, without clearing the fence.
void WaitForJobGroup(const JobFence& fence);

// One fence for all of them: the empty fence for none, the common fence when
// every non-empty fence is the same one, else the fence of an empty job that
// depends on all of them.
JobFence CombineJobFences(const JobFence* fences, int count);
// SyncFence on each.
void SyncFences(JobFence* fences, int count);
