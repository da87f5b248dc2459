#pragma once

namespace managed
{
class Object;

// System.GC as native code calls it.
struct GC
{
    // The object's finalizer will not run (a disposed object has nothing
    // left to finalize). A null object raises System.ArgumentNullException.
    static void SuppressFinalize(Object* object);
};
} // namespace managed
