#pragma once

// The display link's rate and the touch pump for a wanted frame rate: 0 or
// less takes the engine's target; the rate never passes the screen's
// maximum; the pump runs at the maximum on a device with more than one
// processor (the frame then leaves no idle time for touches).
struct DisplayLinkRate
{
    int preferredFramesPerSecond = 0;
    bool touchPump = false;
};
DisplayLinkRate ComputeDisplayLinkRate(int framesPerSecond, int engineTarget, int screenMaximum, int processorCount);
