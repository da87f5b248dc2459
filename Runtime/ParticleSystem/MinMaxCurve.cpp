/*
 * Evaluates a value over time from one scalar, two scalars, one curve or two curves, with the
 * pairs blended by r. Curve keys live in heap storages beside a polynomial copy that already has
 * the scalar multiplied in, and a flag bit tells Evaluate whether to read that copy instead of the
 * keys. Reset sets mode and scalars, refills the curves and then rebuilds the polynomials. After a
 * later change to the mode, the scalar or the keys, the bit must be cleared or the polynomials
 * rebuilt, or Evaluate reads stale coefficients. Each record owns its storages, so copying
 * duplicates them.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/ParticleSystem/IntegratedCurves.h"

PolynomialCurve::PolynomialCurve() : segments{}, split(1.0f) {}

bool PolynomialCurve::IsCurveSupported(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count > 3)
        return false;
    // Zero or one key means a constant, which converts whatever the key's time or weighting.
    if (count < 2)
        return true;
    for (int i = 0; i < count; ++i)
        if (curve.GetKey(i).weightedMode != kKeyframeWeightedNone)
            return false;
    // Two cubics that meet at one split can only stand in for the keys if these span the whole of
    // 0 to 1, here within 1e-4.
    return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(count - 1).time - 1.0f) <= 1e-4f;
}

// Hermite segment as a cubic in time since k0, highest power first. Keys (0, 0) and (1, 1) with
// both slopes 1 give d = 1 and coefficients 0, 0, 1, 0, which is the straight line t.
void CurveSegmentCubic(const Keyframe& k0, const Keyframe& k1, float out[4])
{
    const float infinity = std::numeric_limits<float>::infinity();
    // An infinite slope marks a stepped segment: it holds k0's value, and the infinity must not
    // reach the arithmetic below.
    if (k0.outSlope == infinity || k1.inSlope == infinity)
    {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = k0.value;
        return;
    }
    // The floor keeps the divisions finite when two keys share a time.
    const float dt = std::max(k1.time - k0.time, 1e-4f);
    const float d = k1.value - k0.value;
    const float s0dt = k0.outSlope * dt;
    const float s1dt = k1.inSlope * dt;
    out[0] = (s0dt + s1dt - 2.0f * d) / (dt * dt * dt);
    out[1] = (3.0f * d - 2.0f * s0dt - s1dt) / (dt * dt);
    out[2] = k0.outSlope;
    out[3] = k0.value;
}

// On failure the target is left untouched. The factor ends up inside the coefficients, so callers
// must not multiply the result by it again.
bool PolynomialCurve::BuildFromCurve(PolynomialCurve& polynomial, const AnimationCurve& curve, float factor)
{
    if (!IsCurveSupported(curve))
        return false;
    // Starts from zero coefficients and a split of 1, which is already the right answer for a
    // curve without keys.
    polynomial = PolynomialCurve();
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        const float value = curve.GetKey(0).value * factor;
        polynomial.segments[0].coeff[3] = value;
        polynomial.segments[1].coeff[3] = value;
        return true;
    }
    CurveSegmentCubic(curve.GetKey(0), curve.GetKey(1), polynomial.segments[0].coeff);
    if (count == 3)
    {
        CurveSegmentCubic(curve.GetKey(1), curve.GetKey(2), polynomial.segments[1].coeff);
        // Segment 1 is built in time since the middle key, so the split has to be that key's exact
        // time.
        polynomial.split = curve.GetKey(1).time;
    }
    else
        polynomial.segments[1] = polynomial.segments[0];
    for (Segment& segment : polynomial.segments)
        for (float& c : segment.coeff)
            c *= factor;
    return true;
}

float PolynomialCurve::Evaluate(float t) const
{
    const float* c0 = segments[0].coeff;
    const float* c1 = segments[1].coeff;
    const float p0 = ((c0[0] * t + c0[1]) * t + c0[2]) * t + c0[3];
    const float v = t - split;
    const float p1 = ((c1[0] * v + c1[1]) * v + c1[2]) * v + c1[3];
    // At t equal to split the first segment still applies.
    return t > split ? p1 : p0;
}

MinMaxCurve::MinMaxCurve(MemLabelId label, uint16_t mode, float value)
    : m_Label(label), minMaxState(kMinMaxCurveScalar), flags(0), minScalar(0.0f), scalar(0.0f), m_MinStorage(nullptr), m_MaxStorage(nullptr)
{
    // Reset reads the flags and both storage pointers, so the initialisers must have set them
    // first.
    Reset(mode, value);
}

static MinMaxCurveStorage* CopyStorage(const MinMaxCurveStorage* source, MemLabelId label)
{
    if (source == nullptr)
        return nullptr;
    void* block = VELTO_MALLOC_ALIGNED(label, sizeof(MinMaxCurveStorage), 16);
    // Placement new is needed because the block is raw memory; the assignments below require
    // constructed members.
    MinMaxCurveStorage* copy = new (block) MinMaxCurveStorage(label);
    copy->curve = source->curve;
    copy->polynomial = source->polynomial;
    return copy;
}

static void FreeStorage(MinMaxCurveStorage*& storage, MemLabelId label)
{
    if (storage == nullptr)
        return;
    // The destructor is called by hand to match the placement new, and the pointer is cleared
    // through the reference so that a second call does nothing.
    storage->~MinMaxCurveStorage();
    VELTO_FREE(label, storage);
    storage = nullptr;
}

MinMaxCurve::MinMaxCurve(const MinMaxCurve& other)
    : m_Label(other.m_Label), minMaxState(other.minMaxState), flags(static_cast<uint8_t>(other.flags & kMinMaxCurvePolynomialReady)),
      minScalar(other.minScalar), scalar(other.scalar), m_MinStorage(CopyStorage(other.m_MinStorage, other.m_Label)),
      m_MaxStorage(CopyStorage(other.m_MaxStorage, other.m_Label))
{
}

MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    if (this == &other)
        return *this;
    MinMaxCurve copy(other);
    // The copy is complete before anything is released. The old storages must go while m_Label
    // still holds the label they were allocated with, hence before it is overwritten below.
    FreeStorages();
    minMaxState = copy.minMaxState;
    flags = copy.flags;
    minScalar = copy.minScalar;
    scalar = copy.scalar;
    m_Label = copy.m_Label;
    // Leaves the temporary with null pointers, so its destructor frees nothing.
    std::swap(m_MinStorage, copy.m_MinStorage);
    std::swap(m_MaxStorage, copy.m_MaxStorage);
    return *this;
}

MinMaxCurve::~MinMaxCurve()
{
    FreeStorages();
}

void MinMaxCurve::FreeStorages()
{
    FreeStorage(m_MinStorage, m_Label);
    FreeStorage(m_MaxStorage, m_Label);
}

MinMaxCurveStorage& MinMaxCurve::GetOrCreateCurveStorage()
{
    if (m_MaxStorage == nullptr)
    {
        void* block = VELTO_MALLOC_ALIGNED(m_Label, sizeof(MinMaxCurveStorage), 16);
        m_MaxStorage = new (block) MinMaxCurveStorage(m_Label);
        ResetMaxCurve();
    }
    return *m_MaxStorage;
}

MinMaxCurveStorage& MinMaxCurve::GetOrCreateMinCurveStorage()
{
    if (m_MinStorage == nullptr)
    {
        void* block = VELTO_MALLOC_ALIGNED(m_Label, sizeof(MinMaxCurveStorage), 16);
        m_MinStorage = new (block) MinMaxCurveStorage(m_Label);
        ResetMinCurve();
    }
    return *m_MinStorage;
}

static void SetFlatCurve(AnimationCurve& curve, float scalarValue)
{
    // Keys hold a shape that the scalar multiplies later: a scalar of 5 or -3 gets a flat 1, and
    // one near zero a flat 0.
    const float value = std::fabs(scalarValue) > 1e-6f ? 1.0f : 0.0f;
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.SetKeys(keys, 2);
    curve.RemoveInvalidKeys();
    curve.InvalidateCache();
}

static void SetRampCurve(AnimationCurve& curve)
{
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    // Slopes of 1 at both ends make the segment a straight line; zero slopes would ease in and
    // out.
    keys[0].outSlope = 1.0f;
    keys[1].inSlope = 1.0f;
    curve.SetKeys(keys, 2);
    curve.RemoveInvalidKeys();
    curve.InvalidateCache();
}

void MinMaxCurve::ResetMinCurve()
{
    SetFlatCurve(m_MinStorage->curve, minScalar);
}

void MinMaxCurve::ResetMaxCurve()
{
    SetFlatCurve(m_MaxStorage->curve, scalar);
}

// Mode and scalars are set first because the curve resets and the mode tests read them. Existing
// storages are refilled, not freed, even when the new mode is scalar. In a curve mode with value
// 5, Evaluate at t = 0.5 then gives 0.5 * 5 = 2.5.
void MinMaxCurve::Reset(uint16_t mode, float value)
{
    minMaxState = mode;
    flags = static_cast<uint8_t>(flags & ~kMinMaxCurvePolynomialReady);
    minScalar = scalar = value;
    if (m_MinStorage != nullptr)
        ResetMinCurve();
    if (m_MaxStorage != nullptr)
        ResetMaxCurve();
    if (UsesMaxCurve())
    {
        SetRampCurve(EditMaxCurve());
        if (UsesMinCurve())
            SetRampCurve(EditMinCurve());
    }
    RebuildPolynomialCurves();
}

bool MinMaxCurve::BuildPolynomialCurves()
{
    if (!UsesMaxCurve())
        return false;
    MinMaxCurveStorage& max = GetOrCreateCurveStorage();
    const bool built = PolynomialCurve::BuildFromCurve(max.polynomial, max.curve, scalar);
    if (minMaxState == kMinMaxCurveCurve)
        return built;
    // Created before the result is tested, so two-curve mode has both storages even if the max
    // curve does not convert.
    MinMaxCurveStorage& min = GetOrCreateMinCurveStorage();
    if (!built)
        return false;
    return PolynomialCurve::BuildFromCurve(min.polynomial, min.curve, scalar);
}

void MinMaxCurve::RebuildPolynomialCurves()
{
    // One bit covers both curves. If only the max converts, its new polynomial stays unread
    // because the bit is cleared.
    if (BuildPolynomialCurves())
        flags = static_cast<uint8_t>(flags | kMinMaxCurvePolynomialReady);
    else
        flags = static_cast<uint8_t>(flags & ~kMinMaxCurvePolynomialReady);
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    switch (minMaxState)
    {
    case kMinMaxCurveTwoScalars:
        // r = 0 gives minScalar and r = 1 gives scalar; with 2 and 6, r = 0.25 gives 3.
        return minScalar + r * (scalar - minScalar);
    case kMinMaxCurveScalar:
        return scalar;
    default:
        break;
    }
    if (minMaxState == kMinMaxCurveTwoCurves && IsPolynomialReady())
    {
        // No null checks here: the bit is set only after the build has created the storages that
        // the current mode needs.
        const float lo = m_MinStorage->polynomial.Evaluate(t);
        const float hi = m_MaxStorage->polynomial.Evaluate(t);
        return lo + r * (hi - lo);
    }
    if (IsPolynomialReady())
        return m_MaxStorage->polynomial.Evaluate(t);
    // Caches of this call's own: jobs of several systems evaluate one record
    // at once (a force field's curves), and the curves' own caches are one
    // for every thread.
    AnimationCurve::Cache maxCache;
    // Raw keys lack the scalar, unlike the polynomials, so it is applied here. A missing storage
    // counts as 0.
    const float hi = m_MaxStorage != nullptr ? m_MaxStorage->curve.Evaluate(t, &maxCache) * scalar : 0.0f;
    if (minMaxState != kMinMaxCurveTwoCurves)
        return hi;
    AnimationCurve::Cache minCache;
    const float lo = m_MinStorage != nullptr ? m_MinStorage->curve.Evaluate(t, &minCache) * scalar : 0.0f;
    return lo + r * (hi - lo);
}

// Tests the keys themselves and not the ready bit, since the segmented form takes more keys than
// the two-segment polynomial. Two-curve mode needs both curves to pass.
bool MinMaxCurve::SupportsClosedForm() const
{
    if (!UsesMaxCurve())
        return true;
    if (m_MaxStorage == nullptr || SegmentedPolynomialCurve::CheckCurve(m_MaxStorage->curve) != SegmentedPolynomialCurve::kCurveConvertible)
        return false;
    return !UsesMinCurve() ||
           (m_MinStorage != nullptr && SegmentedPolynomialCurve::CheckCurve(m_MinStorage->curve) == SegmentedPolynomialCurve::kCurveConvertible);
}

void MinMaxCurve::GetRange(float& outMin, float& outMax) const
{
    switch (minMaxState)
    {
    case kMinMaxCurveScalar:
        // The range of a single scalar is stretched to include 0: 5 gives (0, 5) and -5 gives (-5,
        // 0). Two scalars are not stretched this way.
        outMin = std::min(scalar, 0.0f);
        outMax = std::max(scalar, 0.0f);
        return;
    case kMinMaxCurveTwoScalars:
        outMin = std::min(minScalar, scalar);
        outMax = std::max(minScalar, scalar);
        return;
    default:
        break;
    }
    // An inverted range that the first value found replaces; if still inverted afterwards, no
    // curve contributed.
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    if (m_MaxStorage != nullptr)
        GetCurveValueRange(lo, hi, m_MaxStorage->curve);
    if (minMaxState == kMinMaxCurveTwoCurves && m_MinStorage != nullptr)
        GetCurveValueRange(lo, hi, m_MinStorage->curve);
    // Returning here also keeps the infinities out of the multiplication, where a scalar of 0
    // would yield NaN.
    if (lo > hi)
    {
        // No keys anywhere: the curves give 0.
        outMin = outMax = 0.0f;
        return;
    }
    // A negative multiplier turns the range around.
    outMin = std::min(lo * scalar, hi * scalar);
    // For lo = 0.2, hi = 1 and scalar = -2 the products are -0.4 and -2, giving the range (-2,
    // -0.4).
    outMax = std::max(lo * scalar, hi * scalar);
}
