/*
 * Passes the managed Random class through to the engine's generator: each member ends in one
 * internal call, looked up by its managed signature, and no state is kept on this side. Describe
 * publishes the members under their managed names. Scalars come back as return values, while the
 * two vector getters give the engine a local to fill.
 */
#include "ScriptingApi/Core/Random.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;

// The text spells out the managed signature and the template argument the C++ one, so a change to
// either needs the same change in the other.
InternalCallSlot<float(float, float)> s_RandomRange("VeltoEngine.Random::Range(System.Single,System.Single)");
InternalCallSlot<int32_t(int32_t, int32_t)> s_RandomRangeInt("VeltoEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
InternalCallSlot<float()> s_RandomGetValue("VeltoEngine.Random::get_value()");
InternalCallSlot<void(Vector3*)> s_RandomInsideUnitSphere("VeltoEngine.Random::get_insideUnitSphere_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(Vector3*)> s_RandomOnUnitSphere("VeltoEngine.Random::get_onUnitSphere_Injected(VeltoEngine.Vector3&)");
} // namespace

void Random::Describe(managed::ClassBuilder<Random>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Random", "VeltoEngine.CoreModule.dll").Flags(kTypeAbstract | kTypeSealed);
    d.Method<&Random::Range>("Range", kStatic).Params({"minInclusive", "maxInclusive"});
    // Shares the name Range with the float overload; the parameter types tell them apart. Range(0,
    // 3) with integers gives 0, 1 or 2, with floats it can also give 3.
    d.Method<&Random::RangeInt>("Range", kStatic).Params({"minInclusive", "maxExclusive"});
    d.Method<&Random::RandomRangeInt>("RandomRangeInt", kMethodPrivate | kMethodStatic).Params({"minInclusive", "maxExclusive"});
    d.Property<&Random::get_value>("value", kStatic);
    d.Property<&Random::get_insideUnitSphere>("insideUnitSphere", kStatic);
    d.Property<&Random::get_onUnitSphere>("onUnitSphere", kStatic);
}
MANAGED_CLASS_DEFINE(Random)

float Random::Range(float min, float max)
{
    return s_RandomRange(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return s_RandomRangeInt(min, max);
}

float Random::get_value()
{
    return s_RandomGetValue();
}

Vector3 Random::get_insideUnitSphere()
{
    Vector3 result{};
    s_RandomInsideUnitSphere(&result);
    return result;
}

Vector3 Random::get_onUnitSphere()
{
    Vector3 result{};
    s_RandomOnUnitSphere(&result);
    return result;
}
} // namespace VeltoEngine
