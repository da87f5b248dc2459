#pragma once

#include <cstddef>

namespace managed
{

// Runs a full collection on the main thread (elsewhere it does nothing and
// answers 0): the pending finalizers first, then the cycle collector. Objects
// that only other unreachable objects refer to (reference cycles nothing else
// holds) have their weak handles cleared, their finalizers run once, and are
// freed; an object a finalizer stores somewhere again survives with what it
// reaches. Returns the number of objects freed.
//
// The collector stops the world (Thread.h) and counts, for every object, the
// references other managed objects hold to it (from the field metadata); an
// object with more references than that is held from outside (a Ref on a
// C++ stack, a GC handle, a statics object) and keeps everything it reaches.
// The finalizers and the freeing run with the world going again. When the
// world cannot be stopped (a thread reached no safe point in time) the
// collection is skipped with an error and answers 0.
size_t CollectGarbage();

} // namespace managed
