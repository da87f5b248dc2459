#pragma once

namespace ios
{
// Work of another thread whose result the main thread waits for (a movie's
// asynchronous load): while one is held, the main run loop's virtual clock
// does not move on when a pass finds nothing to do; the loop waits for a
// dispatched block instead (at most one tick of real time at a go), so a
// headless run sees the work end at the same virtual time whatever the
// machine's speed. From any thread; each hold is released once (a run loop
// reset forgets them all).
void HoldVirtualTime();
void ReleaseVirtualTime();
} // namespace ios
