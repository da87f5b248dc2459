#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationState;
class Component;
struct AnimationEvent;
struct AnimationClipEventRange;
struct AnimatorStateInfoRecord;

// Animation events: a clip's list of script methods to call when playback
// crosses their times. The clip's sweep (AnimationClip::FireAnimationEvents)
// picks the events an evaluation step passed, forward, backward and across
// the passes of a looping clip; FireAnimationEvent calls one event's method
// on every script of the firing component's game object, with at most one
// argument chosen by the method's parameter type.
//
// Threads: main thread only (managed calls).

// The clip an Animator event comes from, by value in the managed event.
struct AnimatorClipInfoRecord
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};

// The most loop passes one step fires: a step spanning more fires only its
// last passes (no ordinary frame comes near).
constexpr int64_t kMaxAnimationEventPasses = 1000;

// What the value of the managed event's source field says fired it.
enum AnimationEventSource : int32_t
{
    kAnimationEventSourceNone = 0,
    kAnimationEventSourceLegacy = 1,
    kAnimationEventSourceAnimator = 2,
};

// Calls the event's method on each script of the component's game object,
// in component order; the event's run-time fields name the sender, state and
// clip during each call and are null again after it. False (nothing called)
// when the game object is not active in the hierarchy; true otherwise, also
// when no script has the method.
bool FireAnimationEvent(AnimationEvent& event, Component& component, AnimationState* state, const AnimatorStateInfoRecord* stateInfo,
                        const AnimatorClipInfoRecord* clipInfo);

// One evaluation step of a clip: its times (in the clip's own time, not
// wrapped into one loop), the playback speed, the loop-start flag (0 when
// the clip's time was clamped to a multiple of its length: an event at 0 is
// then not fired in the last pass) and the clip's length and looping.
struct AnimationEventStep
{
    float previousTime = 0.0f;
    float currentTime = 0.0f;
    float speed = 1.0f;
    bool loopStart = true;
    float length = 0.0f;
    bool looping = false;
};

// Answers whether the sweep goes on (false once the events' owner is gone).
using AnimationEventFire = bool (*)(AnimationEvent& event, void* userData);

// Hands each event (of a list ordered by time) that the step passed to
// `fire`, in the time order of the playing direction. Forward (previous <
// current, speed not negative): events with previous < t <= current, over
// floor(current / length) + 1 passes of a looping clip (event times shifted
// by length * pass). Backward: events with current <= t < previous, last to
// first, over the same passes, the latest pass first. A step whose times
// are not finite fires nothing; one spanning more than
// kMaxAnimationEventPasses passes fires only its last passes.
void SweepAnimationEvents(dynamic_array<AnimationEvent>& events, const AnimationEventStep& step, AnimationEventFire fire, void* userData);

