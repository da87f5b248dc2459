/*
 * Turns curves over normalised time into piecewise cubics that can be integrated once or twice in
 * closed form, and finds the range of the results. Curves with a ready polynomial use a pair of
 * two-segment halves; the others use a table of up to kMaxSegments segments. Both follow one
 * order: build, integrate in place once, then evaluate or take the range, because the evaluators
 * expect scaled coefficients. The free functions at the end pick the form from the curve's mode
 * and merge the maximum and minimum curve into one range, which the displacement bounds are built
 * from.
 */
#include "Runtime/ParticleSystem/IntegratedCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Geometry/Intersection.h"

namespace
{
// Rows hold the highest power first: q0 u^3 + q1 u^2 + q2 u + q3. Integrating divides by 4, 3, 2
// and 1, doing it twice by 20, 12, 6 and 2, and the powers of u that this adds are supplied by the
// row evaluators. A constant 6 stays 6 and reads as 6u, or becomes 3 and reads as 3u^2.
constexpr float kIntegrate[4] = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
constexpr float kDoubleIntegrate[4] = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f};
constexpr float kDifferentiate[4] = {4.0f, 3.0f, 2.0f, 1.0f};

void ScaleRow(float row[4], const float by[4])
{
    for (int i = 0; i < 4; ++i)
        row[i] *= by[i];
}

// u (q3 + u (q2 + u (q1 + u q0))).
float IntegratedRow(const float q[4], float u)
{
    // The factor u makes this 0 at the segment's start, so the area of earlier segments has to be
    // added by the caller.
    return u * (q[3] + u * (q[2] + u * (q[1] + u * q[0])));
}

// u^2 (q3 + u (q2 + u (q1 + u q0))).
float DoubleIntegratedRow(const float q[4], float u)
{
    // Both value and slope are 0 at the segment's start. The caller must add the earlier second
    // integral and also the earlier first integral times u.
    return u * u * (q[3] + u * (q[2] + u * (q[1] + u * q[0])));
}

void Include(float& lo, float& hi, float value)
{
    lo = std::min(lo, value);
    hi = std::max(hi, value);
}

// Roots of the derivative of an integrated row: the row times (4, 3, 2, 1).
int RootsOfUnintegrated(const float row[4], float roots[3])
{
    float cubic[4];
    // Undoes the scaling of a single integration, so the roots are the zeros of the original
    // curve, where its integral turns. A row scaled for the double integral would give wrong
    // roots. The roots are measured from the segment's start.
    for (int i = 0; i < 4; ++i)
        cubic[i] = row[i] * kDifferentiate[i];
    return SolveCubic(cubic[0], cubic[1], cubic[2], cubic[3], roots);
}

float EvaluateOne(void (*evaluate4)(const CubicCurveSegments::Half&, const float*, float*), const CubicCurveSegments::Half& half, float t)
{
    const float times[4] = {t, t, t, t};
    float out[4];
    evaluate4(half, times, out);
    return out[0];
}
} // namespace

void CubicCurveSegments::FromMinMaxCurve(CubicCurveSegments& pair, const MinMaxCurve& curve)
{
    // Zeroing first means a source without storage ends up as a curve that is 0 everywhere.
    std::memset(&pair, 0, sizeof(pair));
    // Half 0 is the maximum curve. Half 1 is the minimum curve, or the maximum again if there is
    // none, so callers can run over both halves without asking.
    const MinMaxCurveStorage* sources[2] = {curve.GetMaxStorage(), curve.UsesMinCurve() ? curve.GetMinStorage() : curve.GetMaxStorage()};
    for (int h = 0; h < 2; ++h)
    {
        if (sources[h] == nullptr)
            continue;
        const PolynomialCurve& polynomial = sources[h]->polynomial;
        for (int s = 0; s < 2; ++s)
            std::memcpy(pair.halves[h].segments[s], polynomial.segments[s].coeff, sizeof(float) * 4);
        pair.halves[h].split = polynomial.split;
    }
}

void CubicCurveSegments::Integrate(CubicCurveSegments& pair)
{
    // The coefficients are overwritten, so a second call would scale them again.
    for (Half& half : pair.halves)
        for (float* row : half.segments)
            ScaleRow(row, kIntegrate);
}

void CubicCurveSegments::DoubleIntegrate(CubicCurveSegments& pair)
{
    for (Half& half : pair.halves)
    {
        const float s = half.split;
        const float* c = half.segments[0];
        // Must run before the rows are scaled, as it needs the original coefficients. It is the
        // first segment's whole area, the slope with which the second integral enters the second
        // segment: a constant 2 up to a split of 0.5 gives 1.
        half.integralAtSplit = s * (c[3] + s * (c[2] / 2.0f + s * (c[1] / 3.0f + s * c[0] / 4.0f)));
        for (float* row : half.segments)
            ScaleRow(row, kDoubleIntegrate);
    }
}

void CubicCurveSegments::EvaluateIntegral4(const Half& half, const float t[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        // Splits the time without branching. With a split of 0.4, t = 0.7 gives u0 = 0.4 and u1 =
        // 0.3, while t = 0.2 gives 0.2 and 0, and a row at 0 adds nothing.
        const float u0 = std::min(t[i], half.split);
        const float u1 = std::max(t[i] - half.split, 0.0f);
        out[i] = IntegratedRow(half.segments[0], u0) + IntegratedRow(half.segments[1], u1);
    }
}

void CubicCurveSegments::EvaluateDoubleIntegral4(const Half& half, const float t[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        const float u0 = std::min(t[i], half.split);
        const float u1 = std::max(t[i] - half.split, 0.0f);
        // The middle term carries the first integral across the split. For a constant 2 with a
        // split of 0.5, t = 1 gives 0.25 + 0.5 + 0.25 = 1, which is 2 t^2 / 2.
        out[i] = DoubleIntegratedRow(half.segments[0], u0) + u1 * half.integralAtSplit + DoubleIntegratedRow(half.segments[1], u1);
    }
}

void CubicCurveSegments::GetIntegralRange(const Half& half, float& outMin, float& outMax)
{
    // The integral is 0 at t = 0, so the range starts there and contains 0. Beyond that, extremes
    // can lie only at a segment's end or where the curve itself crosses zero.
    float lo = 0.0f, hi = 0.0f;
    const float starts[2] = {0.0f, half.split};
    const float ends[2] = {half.split, 1.0f};
    for (int k = 0; k < 2; ++k)
    {
        float roots[3];
        const int count = RootsOfUnintegrated(half.segments[k], roots);
        for (int r = 0; r < count; ++r)
        {
            const float t = starts[k] + roots[r];
            // A cubic can have roots outside its own segment, where the other segment applies, so
            // these are dropped. The end point is included separately below.
            if (starts[k] <= t && t < ends[k])
                Include(lo, hi, EvaluateOne(&EvaluateIntegral4, half, t));
        }
        Include(lo, hi, EvaluateOne(&EvaluateIntegral4, half, ends[k]));
    }
    outMin = lo;
    outMax = hi;
}

// The second integral at 0.05, 0.10, .., 1.00, four at a time.
template <class Evaluate4> static void IncludeTwentySteps(float& lo, float& hi, Evaluate4&& evaluate4)
{
    // This range is sampled, not solved. Time 0 needs no sample, because the callers start lo and
    // hi at 0, the value there.
    float times[4] = {0.05f, 0.1f, 0.15f, 0.2f};
    for (int step = 0; step < 5; ++step)
    {
        float values[4];
        evaluate4(times, values);
        for (float value : values)
            Include(lo, hi, value);
        for (float& t : times)
            t += 0.2f;
    }
}

void CubicCurveSegments::GetDoubleIntegralRange(const Half& half, float& outMin, float& outMax)
{
    float lo = 0.0f, hi = 0.0f;
    IncludeTwentySteps(lo, hi, [&half](const float* t, float* out) { EvaluateDoubleIntegral4(half, t, out); });
    outMin = lo;
    outMax = hi;
}

// Counts the segments BuildFromCurve would need, including a constant piece before a late first
// key and after an early last one. Keys at 0.2, 0.5 and 0.8 need 2 + 1 + 1 = 4.
int SegmentedPolynomialCurve::CheckCurve(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return kCurveConvertible;
    int segments = keys - 1;
    if (curve.GetKey(0).time != 0.0f)
    {
        // A constant piece can stand in for the time before the first key only if the curve does
        // not wrap there, so these two modes are rejected. The same holds after the last key.
        if (curve.GetPreInfinity() == 0 || curve.GetPreInfinity() == 1)
            return kCurveStartsLateWithWrap;
        ++segments;
    }
    if (curve.GetKey(keys - 1).time != 1.0f)
    {
        if (curve.GetPostInfinity() == 0 || curve.GetPostInfinity() == 1)
            return kCurveEndsEarlyWithWrap;
        ++segments;
    }
    // Eight segments are the limit, so nine keys that run from 0 to 1 still fit.
    return segments >= 9 ? kCurveTooManySegments : kCurveConvertible;
}

bool SegmentedPolynomialCurve::BuildFromCurve(SegmentedPolynomialCurve& target, const AnimationCurve& curve, float factor)
{
    std::memset(&target, 0, sizeof(target));
    target.segmentCount = 1;
    // The default is one zero segment that covers the whole span. Ending at 1.01 instead of 1 lets
    // t = 1, or a value rounded slightly above it, still find the segment.
    target.endTimes[0] = 1.01f;
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        // A curve without keys is 0 everywhere, as its evaluation gives.
        return true;
    if (keys == 1)
    {
        // This path returns before the common scaling at the end, so the factor is applied here.
        target.coeff[0][3] = curve.GetKey(0).value * factor;
        return true;
    }
    int row = 0;
    auto addConstant = [&target, &row](float value, float end)
    {
        // Once the table is full, further pieces are dropped instead of written past its end.
        if (row == kMaxSegments)
            return;
        target.coeff[row][3] = value;
        target.endTimes[row] = end;
        ++row;
    };
    // Holds the first key's value until that key's time, so that the table starts at 0.
    if (curve.GetKey(0).time != 0.0f)
        addConstant(curve.GetKey(0).value, curve.GetKey(0).time);
    for (int i = 0; i + 1 < keys && row < kMaxSegments; ++i)
    {
        CurveSegmentCubic(curve.GetKey(i), curve.GetKey(i + 1), target.coeff[row]);
        target.endTimes[row] = curve.GetKey(i + 1).time;
        ++row;
    }
    if (curve.GetKey(keys - 1).time != 1.0f)
        addConstant(curve.GetKey(keys - 1).value, 1.01f);
    target.segmentCount = row;
    // At least two keys got here, so there is a last row. Its end moves to 1.01 even if the last
    // key sits exactly at 1.
    target.endTimes[row - 1] = 1.01f;
    for (int i = 0; i < row; ++i)
        for (float& c : target.coeff[i])
            c *= factor;
    return true;
}

void SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(SegmentedPolynomialCurve pair[2], const MinMaxCurve& curve)
{
    // Stands in for missing storage and yields a curve that is 0 everywhere.
    static const AnimationCurve kEmpty(kMemDefault);
    const MinMaxCurveStorage* max = curve.GetMaxStorage();
    BuildFromCurve(pair[0], max != nullptr ? max->curve : kEmpty, curve.scalar);
    if (curve.UsesMinCurve())
    {
        const MinMaxCurveStorage* min = curve.GetMinStorage();
        BuildFromCurve(pair[1], min != nullptr ? min->curve : kEmpty, curve.scalar);
    }
    else
        pair[1] = pair[0];
}

void SegmentedPolynomialCurve::ComputeIntegralOffsets()
{
    // integralOffsets[i] is the area of the segments before i. A constant 2 up to 0.5 makes entry
    // 1 equal to 1. The row is scaled in a copy, because coeff must still be unscaled here and the
    // callers scale it afterwards. The last segment's area is not needed, so its end at 1.01 does
    // not enter.
    integralOffsets[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        float row[4];
        std::memcpy(row, coeff[i], sizeof(row));
        ScaleRow(row, kIntegrate);
        integralOffsets[i + 1] = integralOffsets[i] + IntegratedRow(row, endTimes[i] - SegmentStart(i));
    }
}

void SegmentedPolynomialCurve::Integrate()
{
    ComputeIntegralOffsets();
    for (int i = 0; i < segmentCount; ++i)
        ScaleRow(coeff[i], kIntegrate);
}

void SegmentedPolynomialCurve::DoubleIntegrate()
{
    // The offsets have to come first: they are worked out from the unscaled coefficients that the
    // next loop overwrites.
    ComputeIntegralOffsets();
    for (int i = 0; i < segmentCount; ++i)
        ScaleRow(coeff[i], kDoubleIntegrate);
    doubleIntegralOffsets[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        // A segment whose end is not after its start counts as empty and leaves the offset
        // unchanged.
        const float d = std::max(endTimes[i] - SegmentStart(i), 0.0f);
        // Needs the rows already scaled for double integration. Each step adds the slope reached
        // so far times the width, and then the segment's own part.
        doubleIntegralOffsets[i + 1] = doubleIntegralOffsets[i] + integralOffsets[i] * d + DoubleIntegratedRow(coeff[i], d);
    }
}

void SegmentedPolynomialCurve::IntegratePair(SegmentedPolynomialCurve pair[2])
{
    pair[0].Integrate();
    pair[1].Integrate();
}

void SegmentedPolynomialCurve::DoubleIntegratePair(SegmentedPolynomialCurve pair[2])
{
    pair[0].DoubleIntegrate();
    pair[1].DoubleIntegrate();
}

void SegmentedPolynomialCurve::EvaluateIntegral4(const float t[4], float out[4]) const
{
    for (int k = 0; k < 4; ++k)
    {
        // The value for a time beyond every segment. The last segment ends at 1.01, so times from
        // 0 to 1 do not end up here.
        out[k] = 1.0f;
        for (int i = 0; i < segmentCount; ++i)
        {
            // The ends rise, so the first one not before t marks the segment. A time exactly on a
            // boundary takes the earlier segment, where the integral has reached the next one's
            // offset.
            if (endTimes[i] >= t[k])
            {
                out[k] = integralOffsets[i] + IntegratedRow(coeff[i], t[k] - SegmentStart(i));
                break;
            }
        }
    }
}

void SegmentedPolynomialCurve::EvaluateDoubleIntegral4(const float t[4], float out[4]) const
{
    for (int k = 0; k < 4; ++k)
    {
        out[k] = 1.0f;
        for (int i = 0; i < segmentCount; ++i)
        {
            if (endTimes[i] >= t[k])
            {
                const float u = t[k] - SegmentStart(i);
                out[k] = doubleIntegralOffsets[i] + u * integralOffsets[i] + DoubleIntegratedRow(coeff[i], u);
                break;
            }
        }
    }
}

void SegmentedPolynomialCurve::GetIntegralRange(float& outMin, float& outMax) const
{
    float lo = 0.0f, hi = 0.0f;
    auto valueAt = [this](float t)
    {
        const float times[4] = {t, t, t, t};
        float out[4];
        EvaluateIntegral4(times, out);
        return out[0];
    };
    for (int i = 0; i < segmentCount; ++i)
    {
        const float start = SegmentStart(i);
        float roots[3];
        const int count = RootsOfUnintegrated(coeff[i], roots);
        for (int r = 0; r < count; ++r)
        {
            const float t = start + roots[r];
            if (start <= t && t < endTimes[i])
                Include(lo, hi, valueAt(t));
        }
        // For the last segment this is t = 1.01, so the range takes in slightly more than the span
        // from 0 to 1.
        Include(lo, hi, valueAt(endTimes[i]));
    }
    outMin = lo;
    outMax = hi;
}

void SegmentedPolynomialCurve::GetDoubleIntegralRangePair(const SegmentedPolynomialCurve pair[2], float& outMin, float& outMax)
{
    float lo = 0.0f, hi = 0.0f;
    // Both curves widen the same lo and hi, so the result covers the pair together.
    for (int which : {1, 0})
        IncludeTwentySteps(lo, hi, [&pair, which](const float* t, float* out) { pair[which].EvaluateDoubleIntegral4(t, out); });
    outMin = lo;
    outMax = hi;
}

// Writes the real roots of af x^3 + bf x^2 + cf x + df and returns how many there are. Near-zero
// leading coefficients fall back to the quadratic and then the linear case; a constant gives 0
// roots, even if it is zero everywhere. The order of the roots is not fixed and a double root can
// appear twice, so callers test each one.
int SolveCubic(float af, float bf, float cf, float df, float roots[3])
{
    if (std::fabs(af) < 1e-4f)
    {
        if (std::fabs(bf) < 1e-5f)
        {
            if (std::fabs(cf) > 1e-5f)
            {
                roots[0] = -df / cf;
                return 1;
            }
            return 0;
        }
        const float disc = cf * cf - 4.0f * bf * df;
        if (disc < 0.0f)
            return 0;
        const float root = std::sqrt(disc);
        roots[0] = (root - cf) / (2.0f * bf);
        roots[1] = (-root - cf) / (2.0f * bf);
        return 2;
    }
    // Dividing by a and substituting x = y - f leaves y^3 + 3 g y + 2 r = 0. A positive g^3 + r^2
    // means one real root, otherwise all three are real.
    const double a = af, b = bf, c = cf, d = df;
    const double f = b / (3.0 * a);
    const double g = c / (3.0 * a) - f * f;
    const double h = g * g * g;
    const double r = d / (2.0 * a) + f * f * f - (c / (2.0 * a)) * f;
    const double discriminant = h + r * r;
    auto realCubeRoot = [](double v) { return v < 0.0 ? -std::pow(-v, 1.0 / 3.0) : std::pow(v, 1.0 / 3.0); };
    double x0;
    if (discriminant > 0.0)
    {
        double w = std::sqrt(discriminant) - r;
        // With g = 0 the other root of the resolvent gives the real root
        // where this one is 0 (x^3 + 1 = 0), and g / k stays defined.
        if (w == 0.0)
            w = -std::sqrt(discriminant) - r;
        const double k = realCubeRoot(w);
        x0 = k - f - g / k;
    }
    else
    {
        // In this branch h + r * r is not positive, so -h is at least r * r and the root is real.
        const double m = std::sqrt(-h);
        if (m == 0.0)
            // h = 0 and r = 0: a triple root.
            x0 = -f;
        else
        {
            // Rounding can push the ratio just outside -1 to 1, where acos would return NaN.
            const double angle = std::acos(std::clamp(-r / m, -1.0, 1.0));
            const double k = std::pow(m, 1.0 / 3.0);
            // k is the square root of -g and -g / k is the same value, so big is twice that root,
            // the amplitude of the three cosine solutions.
            const double big = k - g / k;
            // 2 pi and 4 pi of the single-precision pi.
            const double twoPi = 6.2831854820251465;
            const double fourPi = 12.566370964050293;
            const double x1 = big * std::cos(angle / 3.0) - f;
            const double x2 = big * std::cos((angle + twoPi) / 3.0) - f;
            const double x3 = big * std::cos((angle + fourPi) / 3.0) - f;
            x0 = std::max(x1, std::max(x2, x3));
        }
    }
    roots[0] = static_cast<float>(x0);
    const double qa = a;
    // Divides the cubic by (x - x0), which leaves a quadratic for the other two roots. For x^3 -
    // 6x^2 + 11x - 6 and x0 = 3 this gives x^2 - 3x + 2, with the roots 2 and 1.
    const double qb = x0 * a + b;
    const double qc = x0 * b + c + x0 * x0 * a;
    if (std::fabs(qa) < 1e-5)
    {
        if (std::fabs(qb) > 1e-5)
        {
            roots[1] = static_cast<float>(-qc / qb);
            return 2;
        }
        return 1;
    }
    const double disc = qb * qb - 4.0 * qa * qc;
    // The other two roots are complex, so x0 is the only one reported.
    if (disc < 0.0)
        return 1;
    const double root = std::sqrt(disc);
    roots[1] = static_cast<float>((root - qb) / (2.0 * qa));
    roots[2] = static_cast<float>((-root - qb) / (2.0 * qa));
    return 3;
}

// Widens the range passed in instead of replacing it. The caller must set ioMin and ioMax first
// and can gather several curves in one range; a curve without keys leaves it as it was.
void GetCurveValueRange(float& ioMin, float& ioMax, const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    Include(ioMin, ioMax, curve.GetKey(0).value);
    for (int i = 0; i + 1 < keys; ++i)
    {
        AnimationCurve::Cache segment;
        curve.FillSegmentCache(segment, i, i + 1, 0.0f);
        const float a = segment.coeff[0], b = segment.coeff[1], c = segment.coeff[2], d = segment.coeff[3];
        auto cubic = [a, b, c, d](float t) { return ((a * t + b) * t + c) * t + d; };
        const float t0 = curve.GetKey(i).time;
        const float t1 = curve.GetKey(i + 1).time;
        // Between two keys an extreme lies where the derivative 3a t^2 + 2b t + c is 0, with t
        // counted from the left key. If its leading term is close to zero, the single root of the
        // linear rest is used.
        const float qa = 3.0f * a;
        const float qb = 2.0f * b;
        float roots[2];
        int count = 0;
        if (std::fabs(qa) < 1e-5f)
        {
            if (std::fabs(qb) > 1e-5f)
                roots[count++] = -c / qb;
        }
        else
        {
            const float disc = qb * qb - 4.0f * qa * c;
            if (disc >= 0.0f)
            {
                roots[count++] = (std::sqrt(disc) - qb) / (2.0f * qa);
                roots[count++] = (-qb - std::sqrt(disc)) / (2.0f * qa);
            }
        }
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && t0 + roots[r] < t1)
                Include(ioMin, ioMax, cubic(roots[r]));
        Include(ioMin, ioMax, cubic(t1 - t0));
    }
}

void GetRangeRemap(float lower, float upper, float& outScale, float& outOffset)
{
    if (std::fabs(upper - lower) > 1e-9f)
    {
        // Gives value * scale + offset, which maps lower to 0 and upper to 1. For 2 and 6 the
        // scale is 0.25 and the offset -0.5.
        outScale = 1.0f / (upper - lower);
        outOffset = -lower * outScale;
        return;
    }
    // With equal limits there is no width to divide by. These values still map lower to 0: for 3
    // it is 3 * 3 - 9.
    outScale = lower;
    outOffset = -lower * lower;
}

void GetIntegralRange(const MinMaxCurve& curve, float& outMin, float& outMax)
{
    if (curve.minMaxState == kMinMaxCurveTwoScalars)
    {
        // A constant v integrates to v t, which is v itself at t = 1.
        outMin = std::min(curve.minScalar, curve.scalar);
        outMax = std::max(curve.minScalar, curve.scalar);
        return;
    }
    if (curve.minMaxState == kMinMaxCurveScalar)
    {
        // The integral runs from 0 to the scalar, so a scalar of -3 gives the range -3 to 0.
        outMin = std::min(0.0f, curve.scalar);
        outMax = std::max(0.0f, curve.scalar);
        return;
    }
    float lo[2], hi[2];
    if (curve.IsPolynomialReady())
    {
        CubicCurveSegments pair;
        CubicCurveSegments::FromMinMaxCurve(pair, curve);
        CubicCurveSegments::Integrate(pair);
        for (int h = 0; h < 2; ++h)
            CubicCurveSegments::GetIntegralRange(pair.halves[h], lo[h], hi[h]);
    }
    else
    {
        SegmentedPolynomialCurve pair[2];
        SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(pair, curve);
        SegmentedPolynomialCurve::IntegratePair(pair);
        for (int h = 0; h < 2; ++h)
            pair[h].GetIntegralRange(lo[h], hi[h]);
    }
    outMin = std::min(lo[0], lo[1]);
    outMax = std::max(hi[0], hi[1]);
}

void GetDoubleIntegralRange(const MinMaxCurve& curve, float& outMin, float& outMax)
{
    if (curve.minMaxState == kMinMaxCurveTwoScalars)
    {
        // A constant v integrated twice is v t^2 / 2, which is v / 2 at t = 1.
        outMin = std::min(curve.minScalar / 2.0f, curve.scalar / 2.0f);
        outMax = std::max(curve.minScalar / 2.0f, curve.scalar / 2.0f);
        return;
    }
    if (curve.minMaxState == kMinMaxCurveScalar)
    {
        outMin = std::min(0.0f, curve.scalar / 2.0f);
        outMax = std::max(0.0f, curve.scalar / 2.0f);
        return;
    }
    if (curve.IsPolynomialReady())
    {
        CubicCurveSegments pair;
        CubicCurveSegments::FromMinMaxCurve(pair, curve);
        CubicCurveSegments::DoubleIntegrate(pair);
        float lo[2], hi[2];
        for (int h = 0; h < 2; ++h)
            CubicCurveSegments::GetDoubleIntegralRange(pair.halves[h], lo[h], hi[h]);
        outMin = std::min(lo[0], lo[1]);
        outMax = std::max(hi[0], hi[1]);
        return;
    }
    SegmentedPolynomialCurve pair[2];
    SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(pair, curve);
    SegmentedPolynomialCurve::DoubleIntegratePair(pair);
    SegmentedPolynomialCurve::GetDoubleIntegralRangePair(pair, outMin, outMax);
}

MinMaxAABB GetIntegratedDisplacementBounds(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool inWorldSpace,
                                           const Matrix4x4f& matrix, float time)
{
    float lo[3], hi[3];
    GetIntegralRange(x, lo[0], hi[0]);
    GetIntegralRange(y, lo[1], hi[1]);
    GetIntegralRange(z, lo[2], hi[2]);
    // The ranges belong to normalised time, so time stretches them to the real duration. It must
    // not be negative, or the box's minimum and maximum would change places.
    MinMaxAABB box(Vector3f(time * lo[0], time * lo[1], time * lo[2]), Vector3f(time * hi[0], time * hi[1], time * hi[2]));
    if (!inWorldSpace)
        return box;
    Matrix4x4f rotationScale = matrix;
    // Elements 12 to 14 hold the translation. A displacement is a difference between positions, so
    // it is rotated and scaled but not moved.
    rotationScale[12] = rotationScale[13] = rotationScale[14] = 0.0f;
    MinMaxAABB out;
    // Transforms the corners and encloses them, so the result stays axis-aligned and can be larger
    // than the rotated box.
    TransformMinMaxAABBCorners(box, rotationScale, out);
    return out;
}
