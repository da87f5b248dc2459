#pragma once

// Whether the program is at rest: the main thread has nothing to do until a
// time on the real clock (the next display refresh, a timer) or until input
// arrives, and sleeps until then. Threads that poll for a while before they
// sleep (job workers, the reader of a command stream) look at it while they
// poll and sleep at once when it is set: whatever they would wait for can
// only come after the main thread wakes, and a wake-up still reaches them
// through their own semaphore or futex. The hint changes no result, only how
// long a thread polls; a run on the virtual clock never rests, so that it
// keeps its pace.
//
// Enter and leave from the main thread, in pairs (a scope: IdleHintScope);
// any thread may read it.
void EnterIdleHint();
void LeaveIdleHint();
bool IsIdleHintSet();

class IdleHintScope
{
public:
    IdleHintScope() { EnterIdleHint(); }
    ~IdleHintScope() { LeaveIdleHint(); }
    IdleHintScope(const IdleHintScope&) = delete;
    IdleHintScope& operator=(const IdleHintScope&) = delete;
};
