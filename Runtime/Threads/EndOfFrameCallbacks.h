#pragma once

// Work that must wait until the current frame, or the frame after it, has
// finished: graphics code defers the release of GPU programs and device
// objects that the frame may still use. The player loop's end-of-frame step
// runs the current queue and then makes the other queue current, so a
// callback queued for this frame runs at the next end-of-frame step and one
// queued for the next frame at the step after that.
//
// Threads: QueueEndOfFrameCallback from any thread; RunEndOfFrameCallbacks on
// the main thread. A callback queued on the current queue while it drains runs
// in the same drain.

// The queue neither copies nor frees the object; it must live until it runs.
class EndOfFrameCallback
{
public:
    virtual void Run() = 0;

protected:
    ~EndOfFrameCallback() = default;
};

void QueueEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame);

// Runs every callback of the current queue in order, then flips to the other.
void RunEndOfFrameCallbacks();

// The end-of-frame step under the name the player loop's graphics step uses.
inline void ProcessEndOfFrameCallbacks()
{
    RunEndOfFrameCallbacks();
}
