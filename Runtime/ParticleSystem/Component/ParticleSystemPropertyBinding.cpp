// The animatable properties of the particle system: one table per module
// (path, value kind, field, limits), generated from one list per module so
// that the paths live in one place, and the binding that finds them by the
// CRC-32 of their path.

#include "Runtime/ParticleSystem/Component/ParticleSystemPropertyBinding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <new>

#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Tells ReadRow and WriteRow what a row's untyped field pointer points to. The kind has to match
// the type of the member the row's lambda returns, because the cast from void* is not checked: a
// float kind on a MinMaxCurve would take the curve's first bytes for a float.
enum ParticlePropertyKind : uint8_t
{
    kParticlePropertyBool,
    kParticlePropertyFloat,
    // Read by conversion to float, so beyond 16777216 neighbouring whole numbers can come back as
    // the same value.
    kParticlePropertyInt,
    kParticlePropertyCurveMax, // a MinMaxCurve's scalar
    kParticlePropertyCurveMin, // a MinMaxCurve's minScalar
};
// Bits for ParticlePropertyRow::flags. Without this bit a bool needs a value more than 0.001 away
// from zero, so 0.0005 sets the bool with the flag and clears it without. NoiseModule.damping is
// the row that carries it.
enum : uint8_t
{
    // A bool set by any value but 0.
    kParticlePropertyAnyNonZero = 1,
};
// Infinity as a limit lets ClampTo run on an unlimited row without a special case, as the smaller
// of a number and infinity is the number. WriteRow also compares against these two constants to
// tell limited sides from open ones, so an open side has to use them and not some large number.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();
constexpr float kNoLowerLimit = -std::numeric_limits<float>::infinity();

// One animatable property of one module. A row holds no pointer into a particular system: field
// and pair are functions that are given the modules at each access, so one constant table serves
// all systems. The position of a row in its table, plus the table's first index, is the index kept
// in the property map.
struct ParticlePropertyRow
{
    // Hashed by ParticlePropertyKey and not stored in the map. A changed spelling gives another
    // key, so curves bound under the old path no longer find the property.
    const char* path;
    // Kept apart from kind: it tells the animation system which value type to expect, while kind
    // decides how the member is read and stored. The two can differ, as for
    // CollisionModule.collidesWithDynamic, which is stored as a bool and announced as a float.
    bool isBool;
    ParticlePropertyKind kind;
    // Returns the address of the member within the given modules. A lambda without captures
    // converts to this plain function pointer, which keeps the row a simple aggregate.
    void* (*field)(ParticleSystemModules& m);
    // Both limits are inclusive and apply to float, int and curve kinds; a bool write ignores
    // them.
    float lo;
    float hi;
    uint8_t flags;
    // Components clamped together: the first of `pairCount` floats.
    float* (*pair)(ParticleSystemModules& m);
    // Zero when pair is null. pair gives the address of the first component and the others are
    // reached by stepping that float pointer, so they must lie next to each other in memory. Rows
    // of the same vector name the same first component, whichever component they write.
    int pairCount;
};

// An infinite limit leaves its side open: between 0 and infinity, 250 stays 250 and -3 becomes 0.
// The upper limit is applied last, so it would win if the two were ever crossed.
float ClampTo(float value, float lo, float hi)
{
    // A value that is not a number fails both comparisons and comes back as it is, since std::max
    // and std::min then return their first argument.
    return std::min(std::max(value, lo), hi);
}

// Turns an animated float into a bool, for the table rows and for the looping setting. Without the
// flag, values close to zero count as false: 0.001 and -0.0005 give false, 0.5 and -1 give true.
bool BoolFromFloat(float value, uint8_t flags)
{
    // An exact comparison: 0.0005 gives true here, and negative zero still gives false because it
    // equals zero.
    if ((flags & kParticlePropertyAnyNonZero) != 0)
        return value != 0.0f;
    // Not a number fails both comparisons and gives false, while the flagged comparison above
    // gives true for it.
    return value > 0.001f || value < -0.001f;
}

// Truncated toward zero; a value beyond the range or not a number gives its
// nearest whole number in range (0 for not a number).
int32_t IntFromFloat(float value)
{
    // Not a number is the one value that differs from itself. It is sorted out first because it
    // would fail both range tests and reach the cast, where converting it is undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is the greatest float below 2 to the 31st, floats there being 128 apart. It and
    // everything above it, infinity included, become INT32_MAX, so the cast below gets a value
    // that fits.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    // This limit is exactly INT32_MIN and has an exact float, so the test loses no value that is
    // in range; negative infinity ends here too.
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2. A rising positive curve
    // therefore changes the number when it reaches the next whole value, not halfway to it.
    return static_cast<int32_t>(value);
}

// Asks the row for the member's address in these modules and converts what is there to the float
// the animation system works with. The same field function serves reading and writing, so it
// returns a mutable pointer and the modules come in as non-const even for a read.
float ReadRow(const ParticlePropertyRow& row, ParticleSystemModules& modules)
{
    void* field = row.field(modules);
    // There is no default label, so a compiler can warn when a newly added kind is not handled
    // here.
    switch (row.kind)
    {
    case kParticlePropertyBool:
        return *static_cast<bool*>(field) ? 1.0f : 0.0f;
    case kParticlePropertyFloat:
        return *static_cast<float*>(field);
    case kParticlePropertyInt:
        return static_cast<float>(*static_cast<int32_t*>(field));
    // A curve property exposes one of the curve's two scalars, and the ending of the path tells
    // which: .scalar reads this one, .minScalar the next. Nothing else in the curve is consulted.
    case kParticlePropertyCurveMax:
        return static_cast<MinMaxCurve*>(field)->scalar;
    case kParticlePropertyCurveMin:
        return static_cast<MinMaxCurve*>(field)->minScalar;
    }
    // Reached for a kind outside the enumerators; it gives the same 0 that unknown properties read
    // as.
    return 0.0f;
}

// Stores an animated value in the way its kind asks for. Bool, int and curve writes finish inside
// the switch; a float leaves it by break, because the step that clamps neighbouring components
// follows there. Nothing in here waits for jobs, so the caller has to sync the system first, as
// SetFloatValue does.
void WriteRow(const ParticlePropertyRow& row, ParticleSystemModules& modules, float value)
{
    void* field = row.field(modules);
    switch (row.kind)
    {
    case kParticlePropertyBool:
        *static_cast<bool*>(field) = BoolFromFloat(value, row.flags);
        return;
    // Clamped on the way in: 1.5 written to a row limited to 0 and 1 is stored as 1.
    case kParticlePropertyFloat:
        *static_cast<float*>(field) = ClampTo(value, row.lo, row.hi);
        break;
    // The value is truncated to a whole number before the limits apply: for the burst count, 7.9
    // is stored as 7, and 12 becomes 8 through the upper limit.
    case kParticlePropertyInt:
    {
        int32_t n = IntFromFloat(value);
        // An open side is skipped because its limit is infinite, and converting infinity to an
        // integer is undefined. The finite limits of the int rows are small whole numbers, so
        // their cast is exact.
        if (row.lo != kNoLowerLimit)
            n = std::max(n, static_cast<int32_t>(row.lo));
        // Open for the mesh material index and the burst cycle counts, 8 for the burst count.
        if (row.hi != kNoLimit)
            n = std::min(n, static_cast<int32_t>(row.hi));
        *static_cast<int32_t*>(field) = n;
        return;
    }
    // Both kinds share these steps, as the row's address is that of the whole curve. When the row
    // has limits, writing one scalar clamps the other as well: writing 3 to startLifetime.scalar
    // while minScalar is 0 leaves 3 and 0.0001.
    case kParticlePropertyCurveMax:
    case kParticlePropertyCurveMin:
    {
        MinMaxCurve& curve = *static_cast<MinMaxCurve*>(field);
        (row.kind == kParticlePropertyCurveMax ? curve.scalar : curve.minScalar) = value;
        // Follows the assignment so that whatever the curve derives from its values takes in the
        // new one. For rows without limits this is the last step.
        curve.RebuildPolynomialCurves();
        // One finite side is enough to enter. ClampTo then leaves the open side alone, as for
        // startLifetime with its lower limit of 0.0001 and no upper limit.
        if (row.lo != kNoLowerLimit || row.hi != kNoLimit)
        {
            // The value was stored unclamped above and is brought into range here: -5 on a start
            // size row becomes 0.
            curve.scalar = ClampTo(curve.scalar, row.lo, row.hi);
            // Clamping may have changed scalar again, so the curve is rebuilt a second time.
            curve.RebuildPolynomialCurves();
            curve.minScalar = ClampTo(curve.minScalar, row.lo, row.hi);
        }
        return;
    }
    }
    // No kind but float gets here. The written component is already clamped; this pass brings its
    // neighbours into the same limits, so animating boxThickness.y to 0.5 while x is 3 also sets x
    // to 1.
    if (row.pair != nullptr)
    {
        float* components = row.pair(modules);
        for (int k = 0; k < row.pairCount; ++k)
            components[k] = ClampTo(components[k], row.lo, row.hi);
    }
}

// The main module's own rows. Their indices in the map start at 3, after looping, simulationSpeed
// and startDelay, so startLifetime.scalar has index 3 and gravityModifier.minScalar, the 27th row,
// has index 29. Rows can change places, since the map takes its indices from the table, but a
// row's kind has to agree with the ending of its path. The lower limit keeps a written lifetime
// above zero: 0 is stored as 0.0001.
const ParticlePropertyRow kInitialModuleRows[] = {
    {"InitialModule.startLifetime.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startLifetime; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startLifetime.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startLifetime; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startSpeed.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startSpeed; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startSpeed.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startSpeed; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startSize.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startSize; }, 0.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startSize.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startSize; }, 0.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startSizeY.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startSizeY; }, 0.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startSizeY.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startSizeY; }, 0.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startSizeZ.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startSizeZ; }, 0.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startSizeZ.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startSizeZ; }, 0.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.startRotationX.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startRotationX; }, -1745.3292f, 1745.3292f, 0, nullptr, 0},
    {"InitialModule.startRotationX.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startRotationX; }, -1745.3292f, 1745.3292f, 0, nullptr, 0},
    {"InitialModule.startRotationY.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startRotationY; }, -1745.3292f, 1745.3292f, 0, nullptr, 0},
    {"InitialModule.startRotationY.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startRotationY; }, -1745.3292f, 1745.3292f, 0, nullptr, 0},
    {"InitialModule.startRotation.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.startRotation; }, -1745.3292f, 1745.3292f, 0, nullptr, 0},
    {"InitialModule.startRotation.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.startRotation; }, -1745.3292f, 1745.3292f, 0, nullptr, 0},
    {"InitialModule.startColor.minColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.minColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startColor.minColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.minColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startColor.minColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.minColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startColor.minColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.minColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startColor.maxColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.maxColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startColor.maxColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.maxColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startColor.maxColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.maxColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.startColor.maxColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.startColor.maxColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InitialModule.randomizeRotationDirection", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.initial.randomizeRotationDirection; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"InitialModule.gravityModifier.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.initial.gravityModifier; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"InitialModule.gravityModifier.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.initial.gravityModifier; }, -100000.0f, 100000.0f, 0, nullptr, 0},
};
// The shape's rows use all five kinds. The three boxThickness rows name x as the first of three
// components, so a write to one clamps all three to between 0 and 1. The mesh material index is
// the int here and is held at 0 or more. Position, rotation and scale take negative values too.
const ParticlePropertyRow kShapeModuleRows[] = {
    {"ShapeModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.shape.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.radius.value", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.radius.value; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.radius.spread", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.radius.spread; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"ShapeModule.radius.speed.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.shape.radius.speed; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.radius.speed.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.shape.radius.speed; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.radiusThickness", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.radiusThickness; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"ShapeModule.angle", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.angle; }, 0.0f, 90.0f, 0, nullptr, 0},
    {"ShapeModule.length", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.length; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.boxThickness.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.boxThickness.x; }, 0.0f, 1.0f, 0, [](ParticleSystemModules& m) -> float* { return &m.shape.boxThickness.x; }, 3},
    {"ShapeModule.boxThickness.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.boxThickness.y; }, 0.0f, 1.0f, 0, [](ParticleSystemModules& m) -> float* { return &m.shape.boxThickness.x; }, 3},
    {"ShapeModule.boxThickness.z", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.boxThickness.z; }, 0.0f, 1.0f, 0, [](ParticleSystemModules& m) -> float* { return &m.shape.boxThickness.x; }, 3},
    {"ShapeModule.arc.value", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.arc.value; }, 0.0f, 360.0f, 0, nullptr, 0},
    {"ShapeModule.arc.spread", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.arc.spread; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"ShapeModule.arc.speed.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.shape.arc.speed; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.arc.speed.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.shape.arc.speed; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_MeshMaterialIndex", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.shape.m_MeshMaterialIndex; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_MeshNormalOffset", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_MeshNormalOffset; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_MeshSpawn.value", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_MeshSpawn.value; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_MeshSpawn.spread", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_MeshSpawn.spread; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"ShapeModule.m_MeshSpawn.speed.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.shape.m_MeshSpawn.speed; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_MeshSpawn.speed.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.shape.m_MeshSpawn.speed; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.alignToDirection", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.shape.alignToDirection; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.randomDirectionAmount", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.randomDirectionAmount; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"ShapeModule.sphericalDirectionAmount", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.sphericalDirectionAmount; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"ShapeModule.randomPositionAmount", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.randomPositionAmount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_UseMeshMaterialIndex", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.shape.m_UseMeshMaterialIndex; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_UseMeshColors", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.shape.m_UseMeshColors; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Position.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Position.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Position.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Position.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Position.z", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Position.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Rotation.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Rotation.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Rotation.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Rotation.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Rotation.z", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Rotation.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Scale.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Scale.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Scale.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Scale.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_Scale.z", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_Scale.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ShapeModule.m_TextureClipThreshold", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.shape.m_TextureClipThreshold; }, 0.0f, 1.0f, 0, nullptr, 0},
};
// EditData() is called inside the lambdas, at each access and for reads as well as writes, so no
// row keeps an address from an earlier call. The burst rows index slots 0 to 7 without looking at
// burstCount: a slot past the count can be written, and the storage has to hold eight bursts. The
// count itself is limited to the same eight.
const ParticlePropertyRow kEmissionModuleRows[] = {
    {"EmissionModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.emission.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.rateOverTime.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().rateOverTime; }, 0.0f, 10000000.0f, 0, nullptr, 0},
    {"EmissionModule.rateOverTime.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().rateOverTime; }, 0.0f, 10000000.0f, 0, nullptr, 0},
    {"EmissionModule.rateOverDistance.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().rateOverDistance; }, 0.0f, 10000000.0f, 0, nullptr, 0},
    {"EmissionModule.rateOverDistance.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().rateOverDistance; }, 0.0f, 10000000.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[0].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[0].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[0].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[0].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[1].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[1].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[1].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[1].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[2].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[2].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[2].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[2].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[3].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[3].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[3].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[3].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[4].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[4].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[4].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[4].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[5].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[5].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[5].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[5].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[6].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[6].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[6].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[6].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[7].countCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[7].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[7].countCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[0].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[0].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[1].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[1].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[2].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[2].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[3].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[3].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[4].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[4].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[5].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[5].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[6].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[6].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[7].time", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[7].time; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[0].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[0].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[1].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[1].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[2].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[2].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[3].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[3].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[4].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[4].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[5].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[5].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[6].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[6].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[7].cycleCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[7].cycleCount; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[0].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[0].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[1].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[2].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[2].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[3].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[3].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[4].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[4].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[5].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[5].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[6].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[6].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[7].repeatInterval", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[7].repeatInterval; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[0].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[0].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[1].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[1].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[2].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[2].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[3].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[3].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[4].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[4].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[5].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[5].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[6].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[6].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_Bursts.Array.data[7].probability", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().bursts[7].probability; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"EmissionModule.m_BurstCount", false, kParticlePropertyInt, [](ParticleSystemModules& m) -> void* { return &m.emission.EditData().burstCount; }, 0.0f, 8.0f, 0, nullptr, 0},
};
// Curve rows without limits: a write stores the scalar, rebuilds the curve once and skips the
// clamping, so negative values are kept as given.
const ParticlePropertyRow kSizeModuleRows[] = {
    {"SizeModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.size.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeModule.curve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.size.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeModule.curve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.size.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeModule.y.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.size.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeModule.y.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.size.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeModule.z.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.size.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeModule.z.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.size.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};
// The curve rows come in pairs that share one field, first the scalar and then the minScalar of
// the same curve. Their limits are open, in contrast to the start rotation rows of the main
// module, which end at 1745.3292 on both sides.
const ParticlePropertyRow kRotationModuleRows[] = {
    {"RotationModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.rotation.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationModule.x.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.rotation.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationModule.x.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.rotation.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationModule.y.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.rotation.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationModule.y.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.rotation.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationModule.curve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.rotation.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationModule.curve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.rotation.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};
// To this binding a colour channel is a plain float, with one row for each channel of the
// gradient's two colours. As the limits are open, a channel above 1 or below 0 is stored
// unchanged.
const ParticlePropertyRow kColorModuleRows[] = {
    {"ColorModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.color.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.minColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.minColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.minColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.minColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.minColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.minColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.minColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.minColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.maxColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.maxColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.maxColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.maxColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.maxColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.maxColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorModule.gradient.maxColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.color.gradient.maxColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};
// The frame curves end at 0.9999, so an animated 1 is stored as 0.9999 and the value stays below
// one. fps cannot be written as 0; it is raised to 0.0001. Either speedRange row clamps both ends
// to 0 or more, but the two ends are not put in order.
const ParticlePropertyRow kUVModuleRows[] = {
    {"UVModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.uv.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"UVModule.frameOverTime.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.uv.frameOverTime; }, 0.0f, 0.9999f, 0, nullptr, 0},
    {"UVModule.frameOverTime.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.uv.frameOverTime; }, 0.0f, 0.9999f, 0, nullptr, 0},
    {"UVModule.startFrame.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.uv.startFrame; }, 0.0f, 0.9999f, 0, nullptr, 0},
    {"UVModule.startFrame.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.uv.startFrame; }, 0.0f, 0.9999f, 0, nullptr, 0},
    {"UVModule.fps", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.uv.fps; }, 0.0001f, 100000.0f, 0, nullptr, 0},
    {"UVModule.speedRange.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.uv.speedRange.x; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.uv.speedRange.x; }, 2},
    {"UVModule.speedRange.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.uv.speedRange.y; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.uv.speedRange.x; }, 2},
};
// None of these rows has limits, the speed modifier included, so negative values pass through.
// enabled is an ordinary bool row: an animation can switch the module on and off, and the
// procedural prewarm tests the very flag this row writes.
const ParticlePropertyRow kVelocityModuleRows[] = {
    {"VelocityModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.velocity.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.x.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.x.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.y.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.y.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.z.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.z.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalX.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalX; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalX.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalX; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalY.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalY; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalY.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalY; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalZ.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalZ; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalZ.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalZ; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalOffsetX.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalOffsetX; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalOffsetX.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalOffsetX; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalOffsetY.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalOffsetY; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalOffsetY.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalOffsetY; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalOffsetZ.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalOffsetZ; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.orbitalOffsetZ.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.orbitalOffsetZ; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.radial.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.radial; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.radial.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.radial; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.speedModifier.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.velocity.speedModifier; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"VelocityModule.speedModifier.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.velocity.speedModifier; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};
// Both scalars of the curve are held between -100000 and 100000, and a write to one also brings
// the other into that range.
const ParticlePropertyRow kInheritVelocityModuleRows[] = {
    {"InheritVelocityModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.inheritVelocity.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"InheritVelocityModule.m_Curve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.inheritVelocity.m_Curve; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"InheritVelocityModule.m_Curve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.inheritVelocity.m_Curve; }, -100000.0f, 100000.0f, 0, nullptr, 0},
};
// randomizePerFrame is a bool like enabled and uses the 0.001 threshold, as its flags are 0. The
// curve rows are open on both sides, so values of either sign are stored.
const ParticlePropertyRow kForceModuleRows[] = {
    {"ForceModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.force.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ForceModule.x.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.force.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ForceModule.x.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.force.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ForceModule.y.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.force.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ForceModule.y.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.force.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ForceModule.z.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.force.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ForceModule.z.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.force.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ForceModule.randomizePerFrame", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.force.randomizePerFrame; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};
// The multiplier has no limits: a negative value is stored and not raised to 0.
const ParticlePropertyRow kExternalForcesModuleRows[] = {
    {"ExternalForcesModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.externalForces.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ExternalForcesModule.multiplier", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.externalForces.multiplier; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};
// The x, y, z and magnitude curves are held at 0 or more with no upper end; the one finite side is
// enough to send their writes through the clamping branch of WriteRow. dampen and drag have an
// upper limit too, 1 and 100000.
const ParticlePropertyRow kClampVelocityModuleRows[] = {
    {"ClampVelocityModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.x.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.x; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.x.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.x; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.y.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.y; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.y.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.y; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.z.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.z; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.z.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.z; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.magnitude.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.magnitude; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.magnitude.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.magnitude; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"ClampVelocityModule.dampen", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.dampen; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"ClampVelocityModule.drag.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.drag; }, 0.0f, 100000.0f, 0, nullptr, 0},
    {"ClampVelocityModule.drag.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.clampVelocity.drag; }, 0.0f, 100000.0f, 0, nullptr, 0},
};
// damping carries kParticlePropertyAnyNonZero, so 0.0005 turns it on, while the same value written
// to enabled turns the module off. octaveScale runs from 1 to 4: an animated 0 is stored as 1 and
// a 6 as 4. The position, rotation and size amounts are open, unlike strength, scroll speed and
// remap, which stop at 100000 in both directions.
const ParticlePropertyRow kNoiseModuleRows[] = {
    {"NoiseModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.noise.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"NoiseModule.strength.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.strength; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.strength.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.strength; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.strengthY.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.strengthY; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.strengthY.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.strengthY; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.strengthZ.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.strengthZ; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.strengthZ.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.strengthZ; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.frequency", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.noise.frequency; }, 0.0001f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.damping", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.noise.damping; }, kNoLowerLimit, kNoLimit, kParticlePropertyAnyNonZero, nullptr, 0},
    {"NoiseModule.octaveMultiplier", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.noise.octaveMultiplier; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"NoiseModule.octaveScale", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.noise.octaveScale; }, 1.0f, 4.0f, 0, nullptr, 0},
    {"NoiseModule.scrollSpeed.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.scrollSpeed; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.scrollSpeed.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.scrollSpeed; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.remap.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.remap; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.remap.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.remap; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.remapY.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.remapY; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.remapY.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.remapY; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.remapZ.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.remapZ; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.remapZ.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.remapZ; }, -100000.0f, 100000.0f, 0, nullptr, 0},
    {"NoiseModule.positionAmount.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.positionAmount; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"NoiseModule.positionAmount.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.positionAmount; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"NoiseModule.rotationAmount.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.rotationAmount; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"NoiseModule.rotationAmount.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.rotationAmount; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"NoiseModule.sizeAmount.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.noise.sizeAmount; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"NoiseModule.sizeAmount.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.noise.sizeAmount; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};
// The two range rows are clamped together because both point at range.x with a count of 2. A write
// of 4 to range.y while range.x is -1 leaves 0 and 4. The two are not compared with each other.
const ParticlePropertyRow kSizeBySpeedModuleRows[] = {
    {"SizeBySpeedModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeBySpeedModule.curve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeBySpeedModule.curve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeBySpeedModule.y.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeBySpeedModule.y.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeBySpeedModule.z.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeBySpeedModule.z.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.z; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"SizeBySpeedModule.range.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.range.x; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.sizeBySpeed.range.x; }, 2},
    {"SizeBySpeedModule.range.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.sizeBySpeed.range.y; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.sizeBySpeed.range.x; }, 2},
};
// The curve rows are open, while the range rows keep both ends at 0 or more. Their pair step
// relies on range.y lying directly after range.x.
const ParticlePropertyRow kRotationBySpeedModuleRows[] = {
    {"RotationBySpeedModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationBySpeedModule.x.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationBySpeedModule.x.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.x; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationBySpeedModule.y.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationBySpeedModule.y.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.y; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationBySpeedModule.curve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationBySpeedModule.curve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.curve; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"RotationBySpeedModule.range.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.range.x; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.rotationBySpeed.range.x; }, 2},
    {"RotationBySpeedModule.range.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.rotationBySpeed.range.y; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.rotationBySpeed.range.x; }, 2},
};
// Eight channel rows without limits, then the range pair. Channels are written as single floats,
// so animating one leaves the other seven alone, whereas the two range ends are clamped together.
const ParticlePropertyRow kColorBySpeedModuleRows[] = {
    {"ColorBySpeedModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.minColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.minColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.minColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.minColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.minColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.minColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.minColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.minColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.maxColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.maxColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.maxColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.maxColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.maxColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.maxColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.gradient.maxColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.gradient.maxColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"ColorBySpeedModule.range.x", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.range.x; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.colorBySpeed.range.x; }, 2},
    {"ColorBySpeedModule.range.y", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.colorBySpeed.range.y; }, 0.0f, kNoLimit, 0, [](ParticleSystemModules& m) -> float* { return &m.colorBySpeed.range.x; }, 2},
};
// collidesWithDynamic has a bool kind but false as its second value, so it is announced as a float
// and still stored through the 0.001 threshold. radiusScale cannot be written as 0; it is raised
// to 0.0001. The two kill speeds have no pair linking them, so a write to one leaves the other as
// it is.
const ParticlePropertyRow kCollisionModuleRows[] = {
    {"CollisionModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.collision.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CollisionModule.m_Dampen.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.collision.m_Dampen; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"CollisionModule.m_Dampen.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.collision.m_Dampen; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"CollisionModule.m_Bounce.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.collision.m_Bounce; }, 0.0f, 2.0f, 0, nullptr, 0},
    {"CollisionModule.m_Bounce.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.collision.m_Bounce; }, 0.0f, 2.0f, 0, nullptr, 0},
    {"CollisionModule.m_EnergyLossOnCollision.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.collision.m_EnergyLossOnCollision; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"CollisionModule.m_EnergyLossOnCollision.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.collision.m_EnergyLossOnCollision; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"CollisionModule.minKillSpeed", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.collision.minKillSpeed; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"CollisionModule.maxKillSpeed", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.collision.maxKillSpeed; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"CollisionModule.collidesWithDynamic", false, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.collision.collidesWithDynamic; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CollisionModule.radiusScale", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.collision.radiusScale; }, 0.0001f, kNoLimit, 0, nullptr, 0},
    {"CollisionModule.colliderForce", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.collision.colliderForce; }, 0.0f, kNoLimit, 0, nullptr, 0},
};
// radiusScale is limited like the one of the collision module: 0 is stored as 0.0001.
const ParticlePropertyRow kTriggerModuleRows[] = {
    {"TriggerModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.trigger.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TriggerModule.radiusScale", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trigger.radiusScale; }, 0.0001f, kNoLimit, 0, nullptr, 0},
};
// The five bools use the 0.001 threshold. The range and intensity curves are held at 0 or more,
// and either row of a curve clamps both of its scalars. ratio runs from 0 to 1, so 1.2 is stored
// as 1.
const ParticlePropertyRow kLightsModuleRows[] = {
    {"LightsModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.lights.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"LightsModule.ratio", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.lights.ratio; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"LightsModule.randomDistribution", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.lights.randomDistribution; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"LightsModule.useParticleColor", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.lights.useParticleColor; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"LightsModule.sizeAffectsRange", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.lights.sizeAffectsRange; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"LightsModule.alphaAffectsIntensity", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.lights.alphaAffectsIntensity; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"LightsModule.rangeCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.lights.rangeCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"LightsModule.rangeCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.lights.rangeCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"LightsModule.intensityCurve.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.lights.intensityCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"LightsModule.intensityCurve.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.lights.intensityCurve; }, 0.0f, kNoLimit, 0, nullptr, 0},
};
// lifetime is limited to between 0 and 1 here, unlike the main module's startLifetime, which has
// no upper limit. Width, minimum vertex distance and shadow bias are held at 0 or more and open
// upwards. The channels of both gradients are open on both sides.
const ParticlePropertyRow kTrailModuleRows[] = {
    {"TrailModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.trails.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.ratio", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.ratio; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"TrailModule.lifetime.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.trails.lifetime; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"TrailModule.lifetime.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.trails.lifetime; }, 0.0f, 1.0f, 0, nullptr, 0},
    {"TrailModule.minVertexDistance", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.minVertexDistance; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"TrailModule.dieWithParticles", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.trails.dieWithParticles; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.sizeAffectsWidth", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.trails.sizeAffectsWidth; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.sizeAffectsLifetime", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.trails.sizeAffectsLifetime; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.inheritParticleColor", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.trails.inheritParticleColor; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.minColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.minColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.minColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.minColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.minColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.minColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.minColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.minColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.maxColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.maxColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.maxColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.maxColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.maxColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.maxColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverLifetime.maxColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverLifetime.maxColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.widthOverTrail.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.trails.widthOverTrail; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"TrailModule.widthOverTrail.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.trails.widthOverTrail; }, 0.0f, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.minColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.minColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.minColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.minColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.minColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.minColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.minColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.minColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.maxColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.maxColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.maxColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.maxColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.maxColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.maxColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.colorOverTrail.maxColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.colorOverTrail.maxColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"TrailModule.shadowBias", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.trails.shadowBias; }, 0.0f, kNoLimit, 0, nullptr, 0},
};
// The paths carry the array positions in their names, so vector1_2 stands for vector[1][2] and
// color1 for color[1]. A write goes straight to the addressed member; apart from it, no setting of
// the module is looked at.
const ParticlePropertyRow kCustomDataModuleRows[] = {
    {"CustomDataModule.enabled", true, kParticlePropertyBool, [](ParticleSystemModules& m) -> void* { return &m.customData.enabled; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_0.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][0]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_0.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][0]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_1.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][1]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_1.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][1]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_2.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][2]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_2.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][2]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_3.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][3]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector0_3.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[0][3]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_0.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][0]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_0.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][0]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_1.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][1]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_1.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][1]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_2.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][2]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_2.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][2]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_3.scalar", false, kParticlePropertyCurveMax, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][3]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.vector1_3.minScalar", false, kParticlePropertyCurveMin, [](ParticleSystemModules& m) -> void* { return &m.customData.vector[1][3]; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.minColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].minColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.minColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].minColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.minColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].minColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.minColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].minColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.maxColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].maxColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.maxColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].maxColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.maxColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].maxColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color0.maxColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[0].maxColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.minColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].minColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.minColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].minColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.minColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].minColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.minColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].minColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.maxColor.r", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].maxColor.r; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.maxColor.g", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].maxColor.g; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.maxColor.b", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].maxColor.b; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
    {"CustomDataModule.color1.maxColor.a", false, kParticlePropertyFloat, [](ParticleSystemModules& m) -> void* { return &m.customData.color[1].maxColor.a; }, kNoLowerLimit, kNoLimit, 0, nullptr, 0},
};

// The properties of one module through its table; the main module's rows
// follow its three settings of the read-only state.
template <const ParticlePropertyRow* Rows, size_t Count, int32_t First, bool WaitsForGeometry>
class TableModulePropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    // Adds one entry per row and names this object as the one to ask. The map keeps a pointer to
    // it, so the object has to stay alive and in place for as long as the map is used. Entries go
    // in unsorted; the owner sorts them after the last module has registered.
    void RegisterProperties(ParticlePropertyMap& map) const override
    {
        for (size_t i = 0; i < Count; ++i)
            map.Add(Rows[i].path, *this, Rows[i].isBool, static_cast<int32_t>(i) + First);
    }
    float GetFloatValue(ParticleSystem& system, int32_t index) const override
    {
        // Undoes the offset added at registration: with First 3, index 3 gives row 0 and index 0
        // gives -3. The index is widened to 64 bits before the subtraction, so one near INT32_MIN
        // cannot overflow.
        const int64_t row = static_cast<int64_t>(index) - First;
        // Indices that belong elsewhere, such as 0 to 2 for the main module's table, read as 0
        // instead of leaving the table.
        if (row < 0 || row >= static_cast<int64_t>(Count))
            return 0.0f;
        return ReadRow(Rows[row], system.GetModules());
    }
    void SetFloatValue(ParticleSystem& system, int32_t index, float value) const override
    {
        // Checked before the sync, so an index outside the table causes no wait.
        const int64_t row = static_cast<int64_t>(index) - First;
        if (row < 0 || row >= static_cast<int64_t>(Count))
            return;
        // Has to come before the modules are changed, since work in flight may be using them. The
        // argument is true for ColorModule, ColorBySpeedModule, TrailModule and UVModule, whose
        // writes also wait for geometry work; the other tables pass false.
        system.SyncJobs(WaitsForGeometry);
        WriteRow(Rows[row], system.GetModules(), value);
    }
};

// Gives each table a class with a name of its own, which MakeBindings takes as its type argument.
// Count comes from the array itself, so a row added to a table is registered without further
// changes. A table can be a template argument because it has static storage and a fixed address.
#define VELTO_PARTICLE_PROPERTY_BINDINGS(Name, Rows, First, Geometry)                                                                     \
    class Name final : public TableModulePropertyBindings<Rows, sizeof(Rows) / sizeof(Rows[0]), First, Geometry>                          \
    {                                                                                                                                      \
    };
// First is 0 except for the main module, whose indices 0 to 2 belong to
// MainSettingsPropertyBindings. SubModule is the one module without a table, so none of its
// settings can be animated through here.
VELTO_PARTICLE_PROPERTY_BINDINGS(ClampVelocityModulePropertyBindings, kClampVelocityModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(CollisionModulePropertyBindings, kCollisionModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(ColorBySpeedModulePropertyBindings, kColorBySpeedModuleRows, 0, true)
VELTO_PARTICLE_PROPERTY_BINDINGS(ColorModulePropertyBindings, kColorModuleRows, 0, true)
VELTO_PARTICLE_PROPERTY_BINDINGS(CustomDataModulePropertyBindings, kCustomDataModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(ExternalForcesModulePropertyBindings, kExternalForcesModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(EmissionModulePropertyBindings, kEmissionModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(ForceModulePropertyBindings, kForceModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(InheritVelocityModulePropertyBindings, kInheritVelocityModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(InitialModulePropertyBindings, kInitialModuleRows, 3, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(LightsModulePropertyBindings, kLightsModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(NoiseModulePropertyBindings, kNoiseModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(RotationBySpeedModulePropertyBindings, kRotationBySpeedModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(RotationModulePropertyBindings, kRotationModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(ShapeModulePropertyBindings, kShapeModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(SizeBySpeedModulePropertyBindings, kSizeBySpeedModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(SizeModulePropertyBindings, kSizeModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(TrailModulePropertyBindings, kTrailModuleRows, 0, true)
VELTO_PARTICLE_PROPERTY_BINDINGS(TriggerModulePropertyBindings, kTriggerModuleRows, 0, false)
VELTO_PARTICLE_PROPERTY_BINDINGS(UVModulePropertyBindings, kUVModuleRows, 0, true)
VELTO_PARTICLE_PROPERTY_BINDINGS(VelocityModulePropertyBindings, kVelocityModuleRows, 0, false)
#undef VELTO_PARTICLE_PROPERTY_BINDINGS
} // namespace

// The main module adds the three main settings before its table.
namespace
{
// Joins two sources under one module: three settings that the system reads from its read-only
// state and changes through its own setters, and the table of the main module's fields. The map
// entries point past this class, either at m_Initial or at m_Table, so a lookup by key reaches one
// of those directly.
class MainSettingsPropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    // The first three entries name m_Initial as their bindings, and the table registers itself
    // with indices from 3 up, so the two index ranges do not meet.
    void RegisterProperties(ParticlePropertyMap& map) const override
    {
        // These three paths have no module prefix, unlike the table paths, and looping is the one
        // of them announced as a bool.
        map.Add("looping", m_Initial, true, 0);
        map.Add("simulationSpeed", m_Initial, false, 1);
        map.Add("startDelay", m_Initial, false, 2);
        // Puts the address of m_Table into the map, because the table registers itself; the key of
        // a table row therefore does not lead through Settings.
        m_Table.RegisterProperties(map);
    }
    // Both calls hand over to Settings, which can serve all indices: 0 to 2 itself and the rest
    // through the table.
    float GetFloatValue(ParticleSystem& system, int32_t index) const override { return m_Initial.GetFloatValue(system, index); }
    void SetFloatValue(ParticleSystem& system, int32_t index, float value) const override { m_Initial.SetFloatValue(system, index, value); }

private:
    // Answers for indices 0 to 2 and sends any other to the table, which subtracts its 3 and
    // checks the range. An index that fits neither, such as -1 or 100, ends in that check and
    // reads as 0 or writes nothing.
    class Settings final : public IParticleSystemModulePropertyBindings
    {
    public:
        // The table is borrowed and has to outlive this object, which holds because both are
        // members of the same owner.
        explicit Settings(const InitialModulePropertyBindings& table) : m_Table(table) {}
        // Empty because the owner adds the three paths on this object's behalf.
        void RegisterProperties(ParticlePropertyMap&) const override {}
        float GetFloatValue(ParticleSystem& system, int32_t index) const override
        {
            const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
            // The case numbers follow the Add calls in the owner's RegisterProperties; a change
            // there has to be made here and in SetFloatValue too.
            switch (index)
            {
            case 0:
                return settings.looping ? 1.0f : 0.0f;
            case 1:
                return settings.simulationSpeed;
            // The scalar alone is exposed; there is no second path for a minScalar as there is for
            // the curves in the tables.
            case 2:
                return settings.startDelay.scalar;
            default:
                return m_Table.GetFloatValue(system, index);
            }
        }
        // Writes go through the system's setters and not into the state that the read side uses.
        // The two floats are passed on as they came, without a clamp on this side.
        void SetFloatValue(ParticleSystem& system, int32_t index, float value) const override
        {
            switch (index)
            {
            // Flags of 0 select the 0.001 threshold: an animated 0.0005 turns looping off, 0.5
            // turns it on.
            case 0:
                system.SetLooping(BoolFromFloat(value, 0));
                return;
            case 1:
                system.SetSimulationSpeed(value);
                return;
            case 2:
                system.SetStartDelayScalar(value);
                return;
            default:
                m_Table.SetFloatValue(system, index, value);
            }
        }

    private:
        // A reference cannot be rebound, so a copied owner would leave this one pointing into the
        // object it was copied from.
        const InitialModulePropertyBindings& m_Table;
    };

    // Declared before m_Initial: members are built in declaration order, so the table exists when
    // its reference is taken, and it is destroyed after its user.
    InitialModulePropertyBindings m_Table;
    // The initializer hands over the table at construction, so the class needs no constructor of
    // its own and MakeBindings can create it like the table bindings.
    Settings m_Initial{m_Table};
};
} // namespace

// Registration and GenerateBinding both turn paths into keys here, and a key made in another way
// would not be found. path has to be non-null and zero-terminated, as strlen walks it. The path
// counts to the letter, case included.
int32_t ParticlePropertyKey(const char* path)
{
    // The terminator is not part of the checksum. The unsigned result is taken as signed, so
    // checksums from 0x80000000 up become negative keys; that does not disturb the lookup, since
    // sorting and searching compare the same signed values.
    return static_cast<int32_t>(ComputeCrc32(path, std::strlen(path)));
}

// Appends without looking for an equal key and without keeping an order, so Sort has to run after
// the last Add and before the first Find.
void ParticlePropertyMap::Add(const char* path, const IParticleSystemModulePropertyBindings& bindings, bool isBool, int32_t index)
{
    // The entry borrows the bindings object and does not own it; ParticleSystemPropertyBinding
    // frees it.
    m_Entries.push_back(ParticlePropertyEntry{ParticlePropertyKey(path), &bindings, isBool, index});
}

// Puts the entries in ascending key order, which the binary search in Find requires; adding
// anything afterwards would call for another Sort. Entries of different modules end up mixed,
// which is why each one carries its own bindings pointer and index.
void ParticlePropertyMap::Sort()
{
    // A signed comparison, the same as in Find: -5 stands before 3. Entries with equal keys may
    // end up in either order, because std::sort is not stable.
    std::sort(m_Entries.begin(), m_Entries.end(), [](const ParticlePropertyEntry& a, const ParticlePropertyEntry& b) { return a.key < b.key; });
}

// Binary search over the sorted entries. The result points into the map's own array and is good
// until the map is changed. A key that is not registered gives null, which the callers turn into a
// value of 0, an ignored write or a property that cannot be bound.
const ParticlePropertyEntry* ParticlePropertyMap::Find(int32_t key) const
{
    // One past the last entry. In an empty map it equals the start, so lower_bound returns it and
    // the result is null.
    const ParticlePropertyEntry* end = m_Entries.data() + m_Entries.size();
    // Gives the first entry whose key is not less than the wanted one, which is not yet a match:
    // with keys 10, 20 and 30, a search for 15 yields the entry of 20.
    const ParticlePropertyEntry* found =
        std::lower_bound(m_Entries.data(), end, key, [](const ParticlePropertyEntry& entry, int32_t k) { return entry.key < k; });
    // The test against end has to come first, since a key greater than all others yields end,
    // which must not be dereferenced.
    return found != end && found->key == key ? found : nullptr;
}

namespace
{
// Builds a bindings object in memory taken from kMemAnimation. Placement new keeps allocation and
// construction apart, so the owner has to undo both by hand. The pointer comes back as the
// interface, through which the owner later calls and destroys the object.
template <class T> IParticleSystemModulePropertyBindings* MakeBindings()
{
    // Size and alignment are those of the concrete class, so MainSettingsPropertyBindings, which
    // has members of its own, gets the room it needs.
    return new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(T), alignof(T))) T();
}
} // namespace

// Builds the bindings objects, lets them fill the map and sorts it, in that order. The lookups in
// GetValue, SetValue and the two binding methods rely on this having finished.
ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    // n counts up so that a line can be added or dropped without renumbering. The number of
    // assignments, 21, has to agree with the size of m_Modules, since the loop below and the
    // destructor go through every slot.
    int n = 0;
    m_Modules[n++] = MakeBindings<ClampVelocityModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<CollisionModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<ColorBySpeedModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<ColorModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<CustomDataModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<ExternalForcesModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<EmissionModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<ForceModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<InheritVelocityModulePropertyBindings>();
    // Stands in place of a plain InitialModulePropertyBindings, which it contains, so that the
    // three settings without a prefix are registered along with the main module's rows.
    m_Modules[n++] = MakeBindings<MainSettingsPropertyBindings>();
    m_Modules[n++] = MakeBindings<LightsModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<NoiseModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<RotationBySpeedModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<RotationModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<ShapeModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<SizeBySpeedModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<SizeModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<TrailModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<TriggerModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<UVModulePropertyBindings>();
    m_Modules[n++] = MakeBindings<VelocityModulePropertyBindings>();
    // The order of the modules does not matter to the lookup, as the map is sorted afterwards. Its
    // entries keep pointers to these objects, so a slot must not be replaced while the map is in
    // use.
    for (IParticleSystemModulePropertyBindings* module : m_Modules)
        module->RegisterProperties(m_Map);
    // Searching before this point could miss keys that are registered.
    m_Map.Sort();
}

// Undoes MakeBindings for each slot. The map's entries still point at the freed objects until the
// map itself is destroyed after this body, so no key may be looked up from here on.
ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding()
{
    for (IParticleSystemModulePropertyBindings*& module : m_Modules)
    {
        // The call goes through the interface, whose destructor has to be virtual for the concrete
        // class to be destroyed as well.
        module->~IParticleSystemModulePropertyBindings();
        // Uses the same label as MakeBindings. The address freed is the interface pointer, which
        // has to be the address of the block; the bindings classes derive from this interface
        // alone.
        VELTO_FREE(kMemAnimation, module);
        module = nullptr;
    }
}

// Finds the entry and asks the module behind it. An unknown key reads as 0, which cannot be told
// from a property whose value is 0.
float ParticleSystemPropertyBinding::GetValue(ParticleSystem& system, int32_t key) const
{
    const ParticlePropertyEntry* entry = m_Map.Find(key);
    // index is the number of the property within its own bindings object, not a position in the
    // map.
    return entry != nullptr ? entry->bindings->GetFloatValue(system, entry->index) : 0.0f;
}

// Silent for an unknown key: nothing is written and no error is reported. A table property is
// synced and limited further down, so writing 2 under the key of ShapeModule.arc.spread stores 1.
void ParticleSystemPropertyBinding::SetValue(ParticleSystem& system, int32_t key, float value) const
{
    if (const ParticlePropertyEntry* entry = m_Map.Find(key))
        entry->bindings->SetFloatValue(system, entry->index, value);
}

namespace
{
// Gives the particle system that a bound curve drives, or null if the curve has no target or its
// target is of another class. Both float methods for curves go through it, so such a curve reads
// as 0 and writes nothing.
ParticleSystem* AnimatedSystem(const BoundCurve& curve)
{
    Object* target = curve.targetObject;
    // The null test has to stand before the class test, which calls into the object. The class
    // test in turn is what makes the static_cast valid, since a cast to the wrong class would not
    // be noticed.
    return target != nullptr && target->IsDerivedFrom<ParticleSystem>() ? static_cast<ParticleSystem*>(target) : nullptr;
}
} // namespace

// Serves callers that have a bound curve instead of a system and a key. boundIndex is taken as a
// key, the CRC-32 of the path in the form GetBindingValueType puts out, and not as a row number.
float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& curve) const
{
    ParticleSystem* system = AnimatedSystem(curve);
    return system != nullptr ? GetValue(*system, curve.boundIndex) : 0.0f;
}

// Each call searches the map and, for a table property, syncs the system's jobs, even when the
// value has not changed.
void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& curve, float value) const
{
    if (ParticleSystem* system = AnimatedSystem(curve))
        SetValue(*system, curve.boundIndex, value);
}

// None of the registered properties is an object reference, so there is nothing to store;
// GenerateBinding refuses reference curves beforehand.
void ParticleSystemPropertyBinding::SetPPtrValue(const BoundCurve&, InstanceID) const
{
}

// Counterpart of the empty setter: the answer is the same for every curve.
InstanceID ParticleSystemPropertyBinding::GetPPtrValue(const BoundCurve&) const
{
    return kInstanceIDNone;
}

// Turns a property path into a binding and tells whether this class can animate it.
// outBinding.attribute is filled in even when the result is false, so the caller has to go by the
// return value and not by the attribute.
bool ParticleSystemPropertyBinding::GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const
{
    const int32_t key = ParticlePropertyKey(attribute.c_str());
    // Stored unsigned and cast back in GetBindingValueType; the bits are the same both ways, so a
    // negative key survives the trip.
    outBinding.attribute = static_cast<uint32_t>(key);
    // A reference curve is refused even if its path is that of a float property, and the search is
    // skipped for it.
    return !isReference && m_Map.Find(key) != nullptr;
}

// Reports the value type for an attribute written by GenerateBinding and hands out the number that
// the curve methods expect as boundIndex. The target is not used, because the set of properties is
// the same for all systems.
AnimationValueType ParticleSystemPropertyBinding::GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const
{
    (void)target;
    // Set before the checks, so it holds the key even when the type returned below is the default
    // one.
    outBoundIndex = static_cast<int32_t>(binding.attribute);
    // A default AnimationValueType is the answer for whatever cannot be bound: a reference curve
    // here, an unknown key below.
    if (binding.isPPtrCurve != 0)
        return AnimationValueType();
    // The path is no longer at hand at this point; the lookup depends on the attribute having come
    // from ParticlePropertyKey.
    const ParticlePropertyEntry* entry = m_Map.Find(static_cast<int32_t>(binding.attribute));
    if (entry == nullptr)
        return AnimationValueType();
    // Follows the row's isBool and not its kind, so collidesWithDynamic is reported as a float.
    // Properties reported as bool still travel through the float methods, where they read as 1 or
    // 0.
    return entry->isBool ? AnimationValueType::Bool() : AnimationValueType::Float();
}

namespace
{
// The one instance, created and destroyed by the two functions below. Null means that nothing is
// registered, and both functions test it, so repeating either call has no effect. There is no lock
// around it, so the two must not run at the same time on different threads.
ParticleSystemPropertyBinding* s_Binding = nullptr;
} // namespace

// Creates the binding and announces it to the animation system for the ParticleSystem class.
// Without an animation interface nothing is created, and a later call can try again.
void RegisterParticleSystemAnimationBinding()
{
    IAnimationInterface* animation = GetAnimationInterface();
    // The second test keeps the first object and its registration, where going on would lose the
    // pointer to it and register twice.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    // The constructor fills and sorts the whole map, so the object is ready before the interface
    // gets to see it.
    s_Binding = new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(ParticleSystemPropertyBinding), alignof(ParticleSystemPropertyBinding)))
        ParticleSystemPropertyBinding();
    // The interface is given a plain pointer, while s_Binding stays the one through which the
    // object is freed.
    animation->RegisterBinding(TypeOf<ParticleSystem>(), kParticleSystemBindingKind, s_Binding);
}

// Takes the object down in the two steps that match the placement new. It does nothing when no
// binding exists, so it may also follow a registration that found no animation interface.
void UnregisterParticleSystemAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    // The destructor comes first: it frees the module bindings, which it reaches through members
    // of the memory that is released next.
    s_Binding->~ParticleSystemPropertyBinding();
    VELTO_FREE(kMemAnimation, s_Binding);
    // Lets a later registration build a new object and makes the getter below return null instead
    // of a freed address.
    s_Binding = nullptr;
}

// Lends out the shared instance, whose values can then be read and written by key. The result is
// null before registration and after unregistration, so a caller has to test it and must not keep
// it beyond the unregistration.
const ParticleSystemPropertyBinding* GetParticleSystemAnimationBinding()
{
    return s_Binding;
}
