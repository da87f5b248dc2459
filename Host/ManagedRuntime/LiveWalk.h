#pragma once

#include <cstddef>

namespace managed
{

class Class;
class Object;

// The live-object walk: reports every object reachable from the roots it is
// given whose class matches the filter (the class itself, a subclass or an
// implementation; no filter reports every object), each object once per walk,
// in batches of at most kLiveObjectWalkBatchSize. Only managed references are
// followed: GC handles are not roots, so an object that only a native handle
// keeps is not reported.
inline constexpr size_t kLiveObjectWalkBatchSize = 512;

using LiveObjectReport = void (*)(Object** objects, size_t count, void* userData);
using WorldCallback = void (*)();

struct LiveObjectWalk;

// Takes the world lock, stops the world (Thread.h) and calls stopWorld (when
// given); the expected count only sizes the walk's working space. Null, with
// an error logged, when the world could not be stopped (the walk functions
// then do nothing).
LiveObjectWalk* BeginLiveObjectWalk(const Class* filter, size_t expectedCount, LiveObjectReport report, void* userData,
                                    WorldCallback stopWorld, WorldCallback startWorld);
// From every statics object made so far.
void WalkLiveObjectsFromStatics(LiveObjectWalk* walk);
// From one root (reported too when it matches).
void WalkLiveObjectsFromRoot(Object* root, LiveObjectWalk* walk);
// Clears the walk's marks, calls startWorld, lets the world run and
// releases the world lock.
void EndLiveObjectWalk(LiveObjectWalk* walk);

} // namespace managed
