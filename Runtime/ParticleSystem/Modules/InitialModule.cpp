/*
 * Gives new particles their starting state and applies gravity as they move. Births come in two
 * ways: InitializeSlots fills slots that already exist and applies the emit overrides, while
 * InitializeBatch appends groups of up to four and drops a group whose particles would all be dead
 * already. Both pull from the module's one generator, so the order and number of draws decide the
 * outcome for a given seed. Update adds gravity to velocity and clears the animated velocity,
 * which has to happen before other modules add their part to it.
 */
#include "Runtime/ParticleSystem/Modules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

InitialModule::InitialModule(MemLabelId label)
    : ParticleSystemModule(true), startLifetime(label), startSpeed(label), startColor(label), startSize(label), startSizeY(label),
      startSizeZ(label), startRotationX(label), startRotationY(label), startRotation(label), gravityModifier(label)
{
    // The initializer list covers the base and the curves; the plain flags and numbers get their
    // values here.
    ResetDefaults();
}

void InitialModule::ResetDefaults()
{
    enabled = true;
    startLifetime.Reset(kMinMaxCurveScalar, 5.0f);
    startSpeed.Reset(kMinMaxCurveScalar, 5.0f);
    startColor.Reset(kMinMaxGradientColor);
    startSize.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeY.Reset(kMinMaxCurveScalar, 1.0f);
    startSizeZ.Reset(kMinMaxCurveScalar, 1.0f);
    startRotationX.Reset(kMinMaxCurveScalar, 0.0f);
    startRotationY.Reset(kMinMaxCurveScalar, 0.0f);
    startRotation.Reset(kMinMaxCurveScalar, 0.0f);
    gravityModifier.Reset(kMinMaxCurveScalar, 0.0f);
    randomizeRotationDirection = 0.0f;
    maxNumParticles = 1000;
    size3D = false;
    rotation3D = false;
    emitOverrides = EmitOverrides();
    legacyInheritVelocity = 0.0f;
}

namespace
{
// Random offset of the per-particle gravity modifier.
constexpr uint32_t kGravityModifierRandomOffset = 0xE2B7C3C3u;

// Whether the fallback warning was written in this run; set by whichever
// update thread first needs it.
std::atomic<bool> s_GravityWarningWritten{false};

// Adds v, scaled by each particle's own blend of the modifier, to velocity. The blend comes from
// the seed, so a particle keeps its fraction from step to step.
template <MinMaxCurveForm Form>
void AddRandomGravity(const MinMaxCurve& modifier, ParticleSystemParticles& particles, size_t first, size_t end, float t, const Vector3f& v)
{
    // The modifier is read at the system's time in its cycle, the same for all particles, and not
    // at the particle's age.
    const __m128 time = _mm_set1_ps(t);
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 r = ParticleRandomFirst4(particles.randomSeed.data() + i, kGravityModifierRandomOffset);
        alignas(16) float m[4];
        _mm_store_ps(m, EvaluateMinMaxCurve4<Form>(modifier, time, r));
        // Four seeds are read at once, but velocity is written just inside the range: with first 0
        // and end 6 the second group writes two lanes.
        const size_t lanes = std::min<size_t>(4, end - i);
        for (size_t k = 0; k < lanes; ++k)
        {
            particles.velocity.x[i + k] += v.x * m[k];
            particles.velocity.y[i + k] += v.y * m[k];
            particles.velocity.z[i + k] += v.z * m[k];
        }
    }
}
} // namespace

const char kParticleGravityFallbackWarning[] =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec for "
    "gravity. Disable stripping in Player Settings to fix this.";

void ResetParticleGravityWarningForTests()
{
    s_GravityWarningWritten.store(false, std::memory_order_relaxed);
}

Vector3f InitialModule::GetGravity() const
{
    // A zero scalar answers before the physics interface is asked, so it cannot set off the
    // fallback warning.
    if (gravityModifier.scalar == 0.0f)
        return Vector3f::zero;
    if (IPhysics* physics = GetPhysicsInterface())
        return physics->GetGravity();
    // exchange returns the previous value, so of several threads arriving together one sees false
    // and writes the message. Relaxed order is enough, as the flag guards no other data.
    if (!s_GravityWarningWritten.exchange(true, std::memory_order_relaxed))
    {
        LogRecord record;
        record.message = kParticleGravityFallbackWarning;
        record.mode = kLogModeScriptingWarning;
        EmitLogRecord(record);
    }
    return Vector3f(0.0f, -9.81f, 0.0f);
}

void InitialModule::Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                           size_t first, size_t end, float dt, bool spinModulesEnabled) const
{
    if (first >= end)
        return;
    const Vector3f gravity = GetGravity();
    // Position in the cycle: 1.5 seconds into a length of 5 gives 0.3. The length must not be
    // zero.
    const float t = state.time / readOnlyState.lengthInSec;
    const bool world = readOnlyState.moveWithTransform == kParticleSpaceWorld;
    const uint16_t mode = gravityModifier.minMaxState;
    // These two modes blend by a random fraction per particle, so no single velocity change fits
    // the whole range.
    if (mode == kMinMaxCurveTwoCurves || mode == kMinMaxCurveTwoScalars)
    {
        Vector3f v = gravity * dt;
        // Gravity is given in world axes, but velocity is stored in the simulation's space, so a
        // system outside world space needs it rotated first.
        if (!world)
            v = state.worldToSimulationRotation.MultiplyVector3(v);
        switch (SelectMinMaxCurveForm(gravityModifier))
        {
        case kMinMaxCurveFormRandomConstants:
            AddRandomGravity<kMinMaxCurveFormRandomConstants>(gravityModifier, particles, first, end, t, v);
            break;
        case kMinMaxCurveFormRandomPolynomials:
            AddRandomGravity<kMinMaxCurveFormRandomPolynomials>(gravityModifier, particles, first, end, t, v);
            break;
        // Random curves without a polynomial form end up here and take the general evaluation.
        default:
            AddRandomGravity<kMinMaxCurveFormGeneral>(gravityModifier, particles, first, end, t, v);
            break;
        }
    }
    else if (gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z > 1e-8f)
    {
        // Reached when gravity is longer than about 1e-4. The modifier is the same for the whole
        // range and the mode reads no random fraction, hence the draw of 0. Gravity -9.81 with dt
        // 0.02 and modifier 0.5 changes velocity by -0.0981.
        const float m = gravityModifier.Evaluate(t, 0.0f);
        Vector3f v = gravity * (dt * m);
        if (!world)
            v = state.worldToSimulationRotation.MultiplyVector3(v);
        for (size_t i = first; i < end; ++i)
        {
            particles.velocity.x[i] += v.x;
            particles.velocity.y[i] += v.y;
            particles.velocity.z[i] += v.z;
        }
    }

    // Velocity carries over between steps, while animated velocity is rebuilt in each one. Without
    // this reset the additions of InheritVelocityModule would pile up.
    for (size_t i = first; i < end; ++i)
    {
        particles.animatedVelocity.x[i] = 0.0f;
        particles.animatedVelocity.y[i] = 0.0f;
        particles.animatedVelocity.z[i] = 0.0f;
    }
    // Angular velocity is cleared just when a spin module is there to fill it again; otherwise the
    // stored value stays. The x and y arrays are touched for 3D rotation alone.
    if (particles.usesAngularVelocity && spinModulesEnabled)
        for (size_t i = first; i < end; ++i)
        {
            particles.angularVelocity.z[i] = 0.0f;
            if (particles.uses3DRotation)
            {
                particles.angularVelocity.x[i] = 0.0f;
                particles.angularVelocity.y[i] = 0.0f;
            }
        }
}

namespace
{
// Random offset of the start rotation's direction.
constexpr uint32_t kStartRotationDirectionOffset = 0xFF2BB1A4u;

// One draw of the four generators as seeds and as fractions.
struct Draw4
{
    uint32_t bits[4];
    alignas(16) float values[4];

    // Constructing a Draw4 advances the generator by one step in each lane. Moving, adding or
    // removing one changes the values of all later draws.
    explicit Draw4(Rand4& random)
    {
        random.Get(bits);
        for (int e = 0; e < 4; ++e)
            values[e] = RandomBitsToFloat(bits[e]);
    }
    __m128 Values() const { return _mm_load_ps(values); }
};

void Store4(float* destination, __m128 value)
{
    // Unaligned, because a group can start at a slot that is not a multiple of four.
    _mm_storeu_ps(destination, value);
}

Vector3f NormalizeDirection(const Vector3f& d)
{
    const float q = d.x * d.x + d.y * d.y + d.z * d.z;
    // Too short a vector yields zero instead of a division by nearly nothing. (0, 3, 4) has q 25
    // and becomes (0, 0.6, 0.8).
    return q > 1e-30f ? d * (1.0f / std::sqrt(q)) : Vector3f::zero;
}

// The per-particle bits and trail rings of the slots of one group that hold
// particles: bits cleared, rings emptied (only what the storage has).
void ClearFlagsAndTrails(ParticleSystemParticles& particles, size_t i, size_t end, bool trails)
{
    // Unlike the four-wide stores, this stops at the end of the occupied slots. The size checks
    // are needed because the bit sets and trail rings can hold fewer slots than asked for.
    for (size_t slot = i; slot < end && slot < i + 4; ++slot)
    {
        if (particles.usesLightBits && slot < particles.lightBits.GetBitCount())
            particles.lightBits.Set(slot, false);
        // Without `trails` just the light bit is cleared; trigger bits and trail rings stay as
        // they are.
        if (!trails)
            continue;
        if (particles.usesTriggerBits && slot < particles.triggerBits.GetBitCount())
            particles.triggerBits.Set(slot, false);
        if (particles.usesTrailHistory && slot < particles.trailHistory.slotCount)
            particles.trailHistory.ClearSlot(slot);
    }
}

uint8_t RoundedProduct(uint8_t c, uint8_t o)
{
    // Rounded c * o / 255 without a division. For 255 and 128, p is 32640, p + 128 is 32768,
    // adding its upper part 128 gives 32896, and the shift leaves 128, so 255 acts as one.
    const uint32_t p = static_cast<uint32_t>(c) * o;
    return static_cast<uint8_t>((p + 128u + ((p + 128u) >> 8)) >> 8);
}
} // namespace

void InitialModule::InitializeWithOverrides(ParticleSystemParticles& particles, const Vector3f& position, const Vector3f& direction, size_t first,
                                            const float times[4])
{
    // A stride of 0 makes each group read the same four times, so `times` needs just four entries
    // however many particles follow `first`.
    InitializeSlots(particles, position, direction, first, particles.GetParticleCount(), times, 0);
}

void InitialModule::InitializeRange(ParticleSystemParticles& particles, const Vector3f& position, const Vector3f& direction, size_t first, size_t end,
                                    const float* slotTimes)
{
    // With a stride of 4 each group has its own times, counted from `first`. The array must be
    // filled up to a multiple of four, since whole groups are read.
    InitializeSlots(particles, position, direction, first, std::min(end, particles.GetParticleCount()), slotTimes, 4);
}

void InitialModule::InitializeSlots(ParticleSystemParticles& particles, const Vector3f& position, const Vector3f& direction, size_t first, size_t count,
                                    const float* times, size_t timeStride)
{
    // Nothing is drawn for an empty range, so the generator does not move.
    if (first >= count)
        return;
    const EmitOverrides& o = emitOverrides;
    alignas(16) float t[4];
    // Velocity starts as this unit direction; the start speed is not applied in this function.
    const Vector3f u = NormalizeDirection(direction);
    const MinMaxCurveForm lifetimeForm = SelectMinMaxCurveForm(startLifetime);
    const MinMaxCurveForm sizeForm = SelectMinMaxCurveForm(startSize);
    const MinMaxCurveForm sizeYForm = SelectMinMaxCurveForm(startSizeY);
    const MinMaxCurveForm sizeZForm = SelectMinMaxCurveForm(startSizeZ);
    const MinMaxCurveForm rotationForm = SelectMinMaxCurveForm(startRotation);
    const MinMaxCurveForm rotationXForm = SelectMinMaxCurveForm(startRotationX);
    const MinMaxCurveForm rotationYForm = SelectMinMaxCurveForm(startRotationY);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    uint32_t trailBits;
    // Copies the float's bits unchanged, with no numeric conversion.
    std::memcpy(&trailBits, &o.trailValue, sizeof(trailBits));

    // Most stores write four lanes even in a partial last group, so the arrays need room for up to
    // three slots past `count`.
    for (size_t i = first; i < count; i += 4)
    {
        // With first 8 and i 16 this is group 2: stride 4 reads from times[8], stride 0 from
        // times[0].
        const float* groupTimes = times + timeStride * ((i - first) / 4);
        // A finite override time replaces the slot's own; NaN or infinity means that none was
        // given.
        for (int e = 0; e < 4; ++e)
            t[e] = std::isfinite(o.time) ? o.time : groupTimes[e];
        const __m128 time = _mm_load_ps(t);
        // The seed is the group's first draw. Later per-particle fractions, such as the rotation
        // direction below, derive from it without using the generator.
        const Draw4 seeds(random);
        for (int e = 0; e < 4; ++e)
            particles.randomSeed.data()[i + e] = seeds.bits[e];

        Store4(particles.position.x.data() + i, _mm_set1_ps(position.x));
        Store4(particles.position.y.data() + i, _mm_set1_ps(position.y));
        Store4(particles.position.z.data() + i, _mm_set1_ps(position.z));
        Store4(particles.velocity.x.data() + i, _mm_set1_ps(u.x));
        Store4(particles.velocity.y.data() + i, _mm_set1_ps(u.y));
        Store4(particles.velocity.z.data() + i, _mm_set1_ps(u.z));
        Store4(particles.animatedVelocity.x.data() + i, zero);
        Store4(particles.animatedVelocity.y.data() + i, zero);
        Store4(particles.animatedVelocity.z.data() + i, zero);
        Store4(particles.agePercent.data() + i, zero);

        const Draw4 lifetimeDraw(random);
        const __m128 lifetime = EvaluateMinMaxCurve4(lifetimeForm, startLifetime, time, lifetimeDraw.Values());
        // The floor keeps the reciprocal finite: a lifetime of 0 is stored as 1 / 1e-5. The
        // override's scale is applied before the floor, so a scale of 0 is covered too.
        const __m128 scaled = _mm_max_ps(_mm_set1_ps(1e-5f), _mm_mul_ps(_mm_set1_ps(o.lifetimeScale), lifetime));
        Store4(particles.invStartLifetime.data() + i, _mm_div_ps(one, scaled));

        const Draw4 sizeDraw(random);
        // A curve may dip below zero; the size is cut at 0 before the override's scale is applied.
        const __m128 size = _mm_max_ps(zero, EvaluateMinMaxCurve4(sizeForm, startSize, time, sizeDraw.Values()));
        Store4(particles.size.x.data() + i, _mm_mul_ps(_mm_set1_ps(o.sizeScale.x), size));
        if (particles.uses3DSize)
        {
            // Storage with three sizes but a module with one reuses the x value, so a uniform size
            // stays uniform apart from the per-axis scale, and no extra draws are taken.
            __m128 sizeY = size;
            __m128 sizeZ = size;
            if (size3D)
            {
                const Draw4 drawY(random);
                sizeY = _mm_max_ps(zero, EvaluateMinMaxCurve4(sizeYForm, startSizeY, time, drawY.Values()));
                const Draw4 drawZ(random);
                sizeZ = _mm_max_ps(zero, EvaluateMinMaxCurve4(sizeZForm, startSizeZ, time, drawZ.Values()));
            }
            Store4(particles.size.y.data() + i, _mm_mul_ps(_mm_set1_ps(o.sizeScale.y), sizeY));
            Store4(particles.size.z.data() + i, _mm_mul_ps(_mm_set1_ps(o.sizeScale.z), sizeZ));
        }
        // Copied from the stored size, so this has to follow the size stores above.
        if (particles.usesNoiseSize)
        {
            Store4(particles.noiseSize.x.data() + i, _mm_loadu_ps(particles.size.x.data() + i));
            if (particles.uses3DSize)
            {
                Store4(particles.noiseSize.y.data() + i, _mm_loadu_ps(particles.size.y.data() + i));
                Store4(particles.noiseSize.z.data() + i, _mm_loadu_ps(particles.size.z.data() + i));
            }
        }

        alignas(16) float sign[4];
        // The sign comes from the seed and so costs no generator draw. With a share of 0.25,
        // particles whose fraction is at most 0.25 turn the other way.
        for (int e = 0; e < 4; ++e)
            sign[e] = RandomFromSeed(seeds.bits[e], kStartRotationDirectionOffset) <= randomizeRotationDirection ? -1.0f : 1.0f;
        const __m128 s = _mm_load_ps(sign);
        const Draw4 rotationDraw(random);
        const __m128 rotationZ = EvaluateMinMaxCurve4(rotationForm, startRotation, time, rotationDraw.Values());
        // The sign covers the offset as well: offset 0.5 and curve value 1 with sign -1 give -1.5.
        Store4(particles.rotation.z.data() + i, _mm_mul_ps(s, _mm_add_ps(_mm_set1_ps(o.rotationOffset.z), rotationZ)));
        if (particles.uses3DRotation)
        {
            // The storage can hold three angles while the module sets one; x and y are then 0 and
            // take no draws.
            __m128 rotationX = zero;
            __m128 rotationY = zero;
            if (rotation3D)
            {
                const Draw4 drawX(random);
                const __m128 a = EvaluateMinMaxCurve4(rotationXForm, startRotationX, time, drawX.Values());
                const Draw4 drawY(random);
                const __m128 b = EvaluateMinMaxCurve4(rotationYForm, startRotationY, time, drawY.Values());
                rotationX = _mm_mul_ps(s, _mm_add_ps(_mm_set1_ps(o.rotationOffset.x), a));
                rotationY = _mm_mul_ps(s, _mm_add_ps(_mm_set1_ps(o.rotationOffset.y), b));
            }
            Store4(particles.rotation.x.data() + i, rotationX);
            Store4(particles.rotation.y.data() + i, rotationY);
        }

        if (particles.usesAngularVelocity)
        {
            Store4(particles.angularVelocity.z.data() + i, zero);
            if (particles.uses3DRotation)
            {
                Store4(particles.angularVelocity.x.data() + i, zero);
                Store4(particles.angularVelocity.y.data() + i, zero);
            }
        }
        // Particles made this way inherit no emitter velocity, so the initial mode of
        // InheritVelocityModule adds nothing to them.
        if (particles.usesInheritedEmitterVelocity)
            for (ParticleFloatArray* a : {&particles.inheritedEmitterVelocity.x, &particles.inheritedEmitterVelocity.y, &particles.inheritedEmitterVelocity.z})
                Store4(a->data() + i, zero);
        if (particles.usesAccumulatedNoise)
            for (ParticleFloatArray* a : {&particles.accumulatedNoise.x, &particles.accumulatedNoise.y, &particles.accumulatedNoise.z})
                Store4(a->data() + i, zero);
        if (particles.usesCurrentNoise)
            for (ParticleFloatArray* a : {&particles.currentNoise.x, &particles.currentNoise.y, &particles.currentNoise.z})
                Store4(a->data() + i, zero);
        if (particles.usesSpeedModifier)
            Store4(particles.speedModifier.data() + i, one);

        // The last generator draw of the group; the next group goes on from here with its seeds.
        const Draw4 colorDraw(random);
        ColorRGBA32 colors[4];
        startColor.EvaluateToColor32(t, colorDraw.values, colors);
        for (int e = 0; e < 4; ++e)
        {
            const ColorRGBA32 c = colors[e];
            // The override colour multiplies the evaluated one channel by channel, so white leaves
            // it unchanged.
            particles.color.data()[i + e] =
                ColorRGBA32(RoundedProduct(c.r, o.color.r), RoundedProduct(c.g, o.color.g), RoundedProduct(c.b, o.color.b), RoundedProduct(c.a, o.color.a));
        }

        if (particles.usesAxisOfRotation)
        {
            Store4(particles.axisOfRotation.x.data() + i, _mm_set1_ps(o.axisOfRotation.x));
            Store4(particles.axisOfRotation.y.data() + i, _mm_set1_ps(o.axisOfRotation.y));
            Store4(particles.axisOfRotation.z.data() + i, _mm_set1_ps(o.axisOfRotation.z));
        }
        // Cleared so that a particle doesn't start with a remainder left in the slot by an earlier
        // one.
        for (int a = 0; a < particles.emitAccumulatorCount; ++a)
            Store4(particles.emitAccumulator[a].data() + i, zero);
        for (int stream = 0; stream < 2; ++stream)
            if (particles.usesCustomData[stream])
                for (ParticleFloatArray& component : particles.customData[stream])
                    Store4(component.data() + i, zero);
        // The trail value is the storage's ribbon group, kept as the
        // float's bits: equal values group together, and the default 0
        // is the channel's own default.
        if (particles.usesRibbonGroup)
            for (int e = 0; e < 4; ++e)
                particles.ribbonGroup.data()[i + e] = trailBits;
        // Passing `count` keeps the flags of the padding lanes untouched, unlike the stores above.
        ClearFlagsAndTrails(particles, i, count, true);
    }
}

// Appends the batch to the end of the storage. Fewer particles than batch.count can be added,
// because groups already dead on arrival are left out.
void InitialModule::InitializeBatch(const ParticleSystemReadOnlyState& readOnlyState, ParticleSystemParticles& particles, const Matrix4x4f& emitterFrame,
                                    const Vector3f& emitterVelocity, const ParticleEmissionBatch& batch)
{
    const bool world = readOnlyState.moveWithTransform == kParticleSpaceWorld;
    // The matrix is stored by columns: elements 12 to 14 are the emitter's position and 8 to 10
    // its z axis. Outside world space particles start at the origin and head along +z.
    const Vector3f position = world ? Vector3f(emitterFrame.m_Data[12], emitterFrame.m_Data[13], emitterFrame.m_Data[14]) : Vector3f::zero;
    const Vector3f u =
        world ? NormalizeDirection(Vector3f(emitterFrame.m_Data[8], emitterFrame.m_Data[9], emitterFrame.m_Data[10])) : Vector3f(0.0f, 0.0f, 1.0f);
    const Vector3f initialVelocity = world ? emitterVelocity : Vector3f::zero;
    alignas(16) float t[4];
    // The whole batch reads its start curves at one moment of the cycle, however its ages are
    // spread.
    for (float& e : t)
        e = batch.cycleTime / readOnlyState.lengthInSec;
    const __m128 time = _mm_load_ps(t);
    const MinMaxCurveForm lifetimeForm = SelectMinMaxCurveForm(startLifetime);
    const MinMaxCurveForm sizeForm = SelectMinMaxCurveForm(startSize);
    const MinMaxCurveForm sizeYForm = SelectMinMaxCurveForm(startSizeY);
    const MinMaxCurveForm sizeZForm = SelectMinMaxCurveForm(startSizeZ);
    const MinMaxCurveForm rotationForm = SelectMinMaxCurveForm(startRotation);
    const MinMaxCurveForm rotationXForm = SelectMinMaxCurveForm(startRotationX);
    const MinMaxCurveForm rotationYForm = SelectMinMaxCurveForm(startRotationY);
    const __m128 zero = _mm_setzero_ps();

    for (uint32_t k0 = 0; k0 < batch.count; k0 += 4)
    {
        alignas(16) float age[4];
        for (uint32_t e = 0; e < 4; ++e)
        {
            const uint32_t k = k0 + e;
            // Spaced particles were born at different moments within the step. With baseAge 0.01,
            // spacing 0.1 and firstIndex 2, particle k 1 has age 0.01 + 0.1 * 3 = 0.31; those from
            // spacedCount on share baseAge.
            age[e] = k < batch.spacedCount ? batch.baseAge + batch.spacing * static_cast<float>(batch.firstIndex + k) : batch.baseAge;
        }
        const Draw4 lifetimeDraw(random);
        alignas(16) float lifetime[4];
        // The floor keeps the divisions by lifetime below finite.
        _mm_store_ps(lifetime, _mm_max_ps(_mm_set1_ps(1e-6f), EvaluateMinMaxCurve4(lifetimeForm, startLifetime, time, lifetimeDraw.Values())));
        // Only the lanes that belong to the batch decide; the others are
        // written but never counted.
        bool anyAlive = false;
        // One living lane keeps the whole group, so a particle past its lifetime can still be
        // added. Its age percentage is then 100 or more.
        for (uint32_t e = 0; e < 4 && k0 + e < batch.count; ++e)
            anyAlive = anyAlive || lifetime[e] - age[e] > 0.0f;
        // A dropped group has used its lifetime draw and nothing else, so the groups after it
        // depend on how many were dropped.
        if (!anyAlive)
            continue;

        const size_t i = particles.GetParticleCount();
        // Room for four is needed even when fewer particles are added, because the stores below
        // write whole groups. With 10 particles and one left to add, the count becomes 11 but the
        // capacity must reach 14.
        if (particles.GetCapacity() < i + 4)
            particles.Reserve(i + 4);
        particles.Resize(i + std::min<uint32_t>(4, batch.count - k0));
        // Here the seeds are drawn after the lifetime, while InitializeSlots draws them first, so
        // the two do not give the same particles from the same generator state.
        const Draw4 seeds(random);
        for (int e = 0; e < 4; ++e)
        {
            particles.randomSeed.data()[i + e] = seeds.bits[e];
            particles.invStartLifetime.data()[i + e] = 1.0f / lifetime[e];
            // Lifetime 4 and age 1 give 1 - 3 / 4 = 0.25, stored as 25. A negative age is held at
            // 0.
            particles.agePercent.data()[i + e] = std::max(0.0f, 1.0f - (lifetime[e] - age[e]) / lifetime[e]) * 100.0f;
        }
        Store4(particles.position.x.data() + i, _mm_set1_ps(position.x));
        Store4(particles.position.y.data() + i, _mm_set1_ps(position.y));
        Store4(particles.position.z.data() + i, _mm_set1_ps(position.z));
        Store4(particles.velocity.x.data() + i, _mm_set1_ps(u.x));
        Store4(particles.velocity.y.data() + i, _mm_set1_ps(u.y));
        Store4(particles.velocity.z.data() + i, _mm_set1_ps(u.z));
        Store4(particles.animatedVelocity.x.data() + i, zero);
        Store4(particles.animatedVelocity.y.data() + i, zero);
        Store4(particles.animatedVelocity.z.data() + i, zero);

        const Draw4 sizeDraw(random);
        const __m128 size = _mm_max_ps(zero, EvaluateMinMaxCurve4(sizeForm, startSize, time, sizeDraw.Values()));
        Store4(particles.size.x.data() + i, size);
        if (particles.uses3DSize)
        {
            __m128 sizeY = size;
            __m128 sizeZ = size;
            if (size3D)
            {
                // As in InitializeSlots, y and z take their own draws when both the storage and
                // the module are 3D.
                const Draw4 drawY(random);
                sizeY = _mm_max_ps(zero, EvaluateMinMaxCurve4(sizeYForm, startSizeY, time, drawY.Values()));
                const Draw4 drawZ(random);
                sizeZ = _mm_max_ps(zero, EvaluateMinMaxCurve4(sizeZForm, startSizeZ, time, drawZ.Values()));
            }
            Store4(particles.size.y.data() + i, sizeY);
            Store4(particles.size.z.data() + i, sizeZ);
        }
        if (particles.usesNoiseSize)
        {
            Store4(particles.noiseSize.x.data() + i, _mm_loadu_ps(particles.size.x.data() + i));
            if (particles.uses3DSize)
            {
                Store4(particles.noiseSize.y.data() + i, _mm_loadu_ps(particles.size.y.data() + i));
                Store4(particles.noiseSize.z.data() + i, _mm_loadu_ps(particles.size.z.data() + i));
            }
        }
        alignas(16) float sign[4];
        // Same offset and rule as in InitializeSlots, so a seed leads to the same direction on
        // both paths.
        for (int e = 0; e < 4; ++e)
            sign[e] = RandomFromSeed(seeds.bits[e], kStartRotationDirectionOffset) <= randomizeRotationDirection ? -1.0f : 1.0f;
        const __m128 s = _mm_load_ps(sign);
        const Draw4 rotationDraw(random);
        Store4(particles.rotation.z.data() + i, _mm_mul_ps(s, EvaluateMinMaxCurve4(rotationForm, startRotation, time, rotationDraw.Values())));
        if (particles.uses3DRotation)
        {
            __m128 rotationX = zero;
            __m128 rotationY = zero;
            if (rotation3D)
            {
                const Draw4 drawX(random);
                rotationX = _mm_mul_ps(s, EvaluateMinMaxCurve4(rotationXForm, startRotationX, time, drawX.Values()));
                const Draw4 drawY(random);
                rotationY = _mm_mul_ps(s, EvaluateMinMaxCurve4(rotationYForm, startRotationY, time, drawY.Values()));
            }
            Store4(particles.rotation.x.data() + i, rotationX);
            Store4(particles.rotation.y.data() + i, rotationY);
        }
        if (particles.usesAngularVelocity)
        {
            Store4(particles.angularVelocity.z.data() + i, zero);
            if (particles.uses3DRotation)
            {
                Store4(particles.angularVelocity.x.data() + i, zero);
                Store4(particles.angularVelocity.y.data() + i, zero);
            }
        }
        if (particles.usesInheritedEmitterVelocity)
        {
            // Stores the emitter's velocity at birth for the initial mode of
            // InheritVelocityModule. It is zero outside world space, where that module does
            // nothing.
            Store4(particles.inheritedEmitterVelocity.x.data() + i, _mm_set1_ps(initialVelocity.x));
            Store4(particles.inheritedEmitterVelocity.y.data() + i, _mm_set1_ps(initialVelocity.y));
            Store4(particles.inheritedEmitterVelocity.z.data() + i, _mm_set1_ps(initialVelocity.z));
        }
        if (particles.usesAccumulatedNoise)
            for (ParticleFloatArray* a : {&particles.accumulatedNoise.x, &particles.accumulatedNoise.y, &particles.accumulatedNoise.z})
                Store4(a->data() + i, zero);
        if (particles.usesCurrentNoise)
            for (ParticleFloatArray* a : {&particles.currentNoise.x, &particles.currentNoise.y, &particles.currentNoise.z})
                Store4(a->data() + i, zero);
        if (particles.usesSpeedModifier)
            Store4(particles.speedModifier.data() + i, _mm_set1_ps(1.0f));

        const Draw4 colorDraw(random);
        // Writes four colours straight into the storage, which the capacity check above has made
        // room for.
        startColor.EvaluateToColor32(t, colorDraw.values, particles.color.data() + i);
        // Without overrides the rotation axis is z.
        if (particles.usesAxisOfRotation)
        {
            Store4(particles.axisOfRotation.x.data() + i, zero);
            Store4(particles.axisOfRotation.y.data() + i, zero);
            Store4(particles.axisOfRotation.z.data() + i, _mm_set1_ps(1.0f));
        }
        for (int a = 0; a < particles.emitAccumulatorCount; ++a)
            Store4(particles.emitAccumulator[a].data() + i, zero);
        for (int stream = 0; stream < 2; ++stream)
            if (particles.usesCustomData[stream])
                for (ParticleFloatArray& component : particles.customData[stream])
                    Store4(component.data() + i, zero);
        // The new particle count is the end, so a partial last group clears just its own slots.
        ClearFlagsAndTrails(particles, i, particles.GetParticleCount(), false);
    }
}
