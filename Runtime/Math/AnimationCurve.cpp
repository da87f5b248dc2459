/*
 * Keeps keys in time order and evaluates the piecewise cubic between them, running the same code
 * over every component of a float, 3-vector or quaternion. An evaluation brings the time into the
 * key range by the wrap mode, finds the segment, stores its polynomial in a cache and evaluates
 * that; later times in the same segment reuse it. Changed keys therefore need InvalidateCache,
 * which the methods here that change keys call themselves, while edits through GetKey leave it to
 * the caller. Evaluation ignores key weights, so ConvertWeightedKeys has to turn weighted segments
 * into plain sampled keys first.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Shortest duration used when computing coefficients. It keeps the divisions by dt² and dt³ finite
// when two keys share a time.
constexpr float kMinSegmentDuration = 1e-4f;
// Weighted segments are sampled into at most this many new keys per curve, so
// that a long curve with a high rate never asks for a giant block.
constexpr double kMaxSampledKeys = 1000000.0;

template <class T> constexpr int Components()
{
    return CurveValueTraits<T>::kComponents;
}
template <class T> float& Component(T& v, int c)
{
    return CurveValueTraits<T>::Components(v)[c];
}
template <class T> float Component(const T& v, int c)
{
    return CurveValueTraits<T>::Components(v)[c];
}
template <class T> T Zero()
{
    return CurveValueTraits<T>::Splat(0.0f);
}

template <class T> bool ValuesEqual(const T& a, const T& b)
{
    // Exact comparison: a NaN component makes the values unequal, even to themselves, while 0 and
    // -0 count as equal.
    for (int c = 0; c < Components<T>(); ++c)
        if (!(Component(a, c) == Component(b, c)))
            return false;
    return true;
}

template <class T> bool IsFiniteValue(const T& v)
{
    for (int c = 0; c < Components<T>(); ++c)
        if (!std::isfinite(Component(v, c)))
            return false;
    return true;
}

// A strict weak order even with NaN times (they go last), as sorting needs.
template <class K> bool KeyTimeLess(const K& a, const K& b)
{
    // With a plain a.time < b.time, NaN would be equivalent to both 1 and 2 although 1 < 2, and
    // the sort and binary searches could not rely on the order.
    if (std::isnan(a.time))
        return false;
    return std::isnan(b.time) || a.time < b.time;
}

// time brought into [first, last] by the wrap mode. A time that is not finite,
// an empty range and the clamping modes clamp; NaN gives first.
float WrapTime(float time, float first, float last, int mode)
{
    const float range = last - first;
    if ((mode == kCurveWrapLoop || mode == kCurveWrapPingPong) && std::isfinite(time) && range > 0.0f)
    {
        const float period = mode == kCurveWrapLoop ? range : 2.0f * range;
        float x = time - first;
        // Floor rather than truncation keeps x in the period for times before first as well.
        // Looping over [1, 3], time 0 gives x = -1, floor(-0.5) = -1 and so x = 1, which is time
        // 2.
        x -= std::floor(x / period) * period;
        // The second half of the period runs backwards. Over [1, 3] the period is 4; time 4.5
        // gives x = 3.5, mirrored to 0.5, which is time 1.5.
        if (mode == kCurveWrapPingPong && x > range)
            x = period - x;
        time = first + x;
    }
    // The clamping modes rely on this line, and it also catches wrapped times that rounding pushed
    // past an end. NaN fails time > first and so becomes first.
    return time > first ? (time < last ? time : last) : first;
}

// Horner evaluation in time relative to the cached start, which keeps u small and makes u = 0
// return d exactly. Components are independent, so a quaternion result is not normalized.
template <class T> T EvaluateCache(const typename AnimationCurveTpl<T>::Cache& cache, float time)
{
    const float u = time - cache.time;
    T result;
    for (int c = 0; c < Components<T>(); ++c)
    {
        const float a = Component(cache.coeff[0], c);
        const float b = Component(cache.coeff[1], c);
        const float s = Component(cache.coeff[2], c);
        const float d = Component(cache.coeff[3], c);
        Component(result, c) = ((a * u + b) * u + s) * u + d;
    }
    return result;
}

// The weighted segment between two keys as a cubic Bezier in (time, value),
// one per component: the control points sit at the weights' fractions of the
// duration along the slopes; a side without its weight flag uses 1/3, which is
// the plain Hermite segment.
class WeightedSegment
{
public:
    WeightedSegment(float v0, float v1, float slope0, float slope1, float weight0, float weight1, float duration)
        : m_X1(Clamp01(weight0)), m_X2(1.0 - Clamp01(weight1)), m_Y0(v0), m_Y3(v1)
    {
        // The inner control values lie on the end tangents, at the same fractions of the duration
        // as the control times. With weight 1/3, duration 3 and slope 2, the first one is v0 + 2.
        m_Y1 = v0 + m_X1 * duration * slope0;
        m_Y2 = v1 - (1.0 - m_X2) * duration * slope1;
    }

    // The value at a fraction of the duration. With both weights in [0, 1] the
    // Bezier's time is non-decreasing, so bisection finds the parameter.
    float Evaluate(double fraction) const
    {
        double low = 0.0;
        double high = 1.0;
        // Each step halves the parameter interval, so 48 steps leave a width of 2^-48, far below
        // float precision. The loop needs no derivative, which can be zero at extreme weights.
        for (int i = 0; i < 48; ++i)
        {
            const double mid = 0.5 * (low + high);
            if (Bezier(0.0, m_X1, m_X2, 1.0, mid) < fraction)
                low = mid;
            else
                high = mid;
        }
        return static_cast<float>(Bezier(m_Y0, m_Y1, m_Y2, m_Y3, 0.5 * (low + high)));
    }

private:
    // NaN fails w > 0 and counts as weight 0.
    static double Clamp01(float w) { return w > 0.0f ? (w < 1.0f ? w : 1.0) : 0.0; }
    static double Bezier(double p0, double p1, double p2, double p3, double u)
    {
        const double v = 1.0 - u;
        return v * v * v * p0 + 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u * p3;
    }

    double m_X1, m_X2;
    double m_Y0, m_Y1, m_Y2, m_Y3;
};

// A segment is shaped by the out side of its first key and the in side of its second, so one flag
// on either is enough. The other two sides belong to the neighbouring segments.
template <class K> bool IsWeightedSegment(const K& left, const K& right)
{
    return (left.weightedMode & kKeyframeWeightedOut) != 0 || (right.weightedMode & kKeyframeWeightedIn) != 0;
}

// Interior sample times of a segment: first + k / rate for k = 1, 2, ... while
// below last.
double CountSegmentSamples(float first, float last, float sampleRate)
{
    const double span = static_cast<double>(last) - static_cast<double>(first);
    if (!(span > 0.0))
        return 0.0;
    // The ceiling minus one leaves out a sample that would fall on the end key. A span of 1 at
    // rate 4 gives 3 samples (0.25, 0.5, 0.75), and a span of 0.9 also gives 3; a span shorter
    // than one step gives none.
    const double count = std::ceil(span * sampleRate) - 1.0;
    return count > 0.0 ? count : 0.0;
}
} // namespace

template <class T> bool KeyframeTpl<T>::operator==(const KeyframeTpl& other) const
{
    return time == other.time && ValuesEqual(value, other.value) && ValuesEqual(inSlope, other.inSlope) &&
           ValuesEqual(outSlope, other.outSlope) && weightedMode == other.weightedMode && ValuesEqual(inWeight, other.inWeight) &&
           ValuesEqual(outWeight, other.outWeight);
}

template <class T> void AnimationCurveTpl<T>::Cache::Invalidate()
{
    index = 0;
    // The reversed range makes the hit test in EvaluateInRange fail for every time, infinities and
    // NaN included, so the next evaluation refills the cache.
    time = kInfinity;
    timeEnd = -kInfinity;
    for (T& c : coeff)
        c = Zero<T>();
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp), m_RotationOrder(kDefaultCurveRotationOrder)
{
}

template <class T> AnimationCurveTpl<T>* AnimationCurveTpl<T>::Create(const KeyframeType* keys, size_t count)
{
    void* memory =
        AllocateMemory(sizeof(AnimationCurveTpl), alignof(AnimationCurveTpl), kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    // Constructed in place in memory from AllocateMemory, so the curve must be released through
    // Destroy, which runs the destructor and frees under the same label, and not with delete.
    AnimationCurveTpl* curve = new (memory) AnimationCurveTpl(kMemDefault);
    curve->SetKeys(keys, count);
    return curve;
}

template <class T> void AnimationCurveTpl<T>::Destroy(AnimationCurveTpl* curve)
{
    if (curve == nullptr)
        return;
    curve->~AnimationCurveTpl();
    FreeMemory(curve, kMemDefault, __FILE__, __LINE__);
}

template <class T> bool AnimationCurveTpl<T>::Equals(const AnimationCurveTpl* a, const AnimationCurveTpl* b)
{
    // The pointer test comes first, so a curve equals itself even when a key holds NaN, whereas
    // two separate curves with NaN in their keys are unequal. The caches take no part in the
    // comparison.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->m_PreInfinity != b->m_PreInfinity || a->m_PostInfinity != b->m_PostInfinity || a->m_RotationOrder != b->m_RotationOrder)
        return false;
    if (a->m_Curve.size() != b->m_Curve.size())
        return false;
    for (size_t i = 0; i < a->m_Curve.size(); ++i)
        if (!(a->m_Curve[i] == b->m_Curve[i]))
            return false;
    return true;
}

template <class T> void AnimationCurveTpl<T>::SetKeys(const KeyframeType* keys, size_t count)
{
    m_Curve.assign(keys, keys + count);
    // Keys that are already ordered skip the sort. The stable sort keeps keys with equal times in
    // the given order, which decides which of them ends one segment and which starts the next.
    if (!std::is_sorted(m_Curve.begin(), m_Curve.end(), KeyTimeLess<KeyframeType>))
        std::stable_sort(m_Curve.begin(), m_Curve.end(), KeyTimeLess<KeyframeType>);
    InvalidateCache();
}

template <class T> typename AnimationCurveTpl<T>::KeyframeArray AnimationCurveTpl<T>::GetKeys() const
{
    return KeyframeArray(m_Curve, kMemTempAlloc);
}

template <class T> int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    // The first key not earlier than the new one, so a key with the same time can only be found
    // here. NaN equals nothing, so a key with a NaN time is not refused and goes after all keys
    // with ordinary times.
    KeyframeType* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key, KeyTimeLess<KeyframeType>);
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    // Taken before the insertion, which may move the keys to new storage and leave position
    // dangling.
    const int index = static_cast<int>(position - m_Curve.begin());
    m_Curve.insert(position, key);
    InvalidateCache();
    return index;
}

// Needs at least two keys, since the result is the first index of a pair. With keys at 0, 1 and 2,
// time 1 gives segment 1, and time 2 would give 2 but is held at 1. Among keys with equal times
// the last one is chosen, so the segment found for an in-range time has a positive length.
template <class T> int AnimationCurveTpl<T>::FindSegment(float time) const
{
    // The last key at or before the time, kept a segment's start.
    const KeyframeType* after =
        std::upper_bound(m_Curve.begin(), m_Curve.end(), time, [](float t, const KeyframeType& key) { return t < key.time; });
    const int last = static_cast<int>(m_Curve.size()) - 2;
    const int index = static_cast<int>(after - m_Curve.begin()) - 1;
    return index < 0 ? 0 : (index > last ? last : index);
}

template <class T> T AnimationCurveTpl<T>::EvaluateInRange(float time, Cache& cache) const
{
    // Written as a negation so that a NaN time or an invalidated cache counts as a miss. The end
    // is exclusive because a key's own time belongs to the segment it starts.
    if (!(time >= cache.time && time < cache.timeEnd))
    {
        const int i = FindSegment(time);
        FillSegmentCache(cache, i, i + 1, 0.0f);
    }
    return EvaluateCache<T>(cache, time);
}

template <class T> T AnimationCurveTpl<T>::EvaluateWithCache(float time, Cache* cache) const
{
    const size_t count = m_Curve.size();
    if (count == 0)
        return Zero<T>();
    // A single key gives its value at every time, before wrap modes or the finiteness of its time
    // matter.
    if (count == 1)
        return m_Curve[0].value;

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    // Checked before the in-range path too: a segment reaching an infinite key
    // time has infinite coefficients or offsets and would give NaN.
    if (!std::isfinite(first) || !std::isfinite(last))
        return Zero<T>();
    // In-range and wrapped times use separate caches of the curve, so alternating between them
    // does not refill one cache each time. A caller's cache serves both.
    if (time >= first && time < last)
        return EvaluateInRange(time, cache ? *cache : m_Cache);

    // Each key's time gives exactly its value; the last key starts no segment.
    if (time == last)
        return m_Curve[count - 1].value;
    // Reached for times outside the range and for NaN, which fails every comparison above and is
    // wrapped to the first key. Under looping, the last key's exact time was already answered with
    // that key's value; only later times start again from the first key.
    const float wrapped = WrapTime(time, first, last, time < first ? m_PreInfinity : m_PostInfinity);
    if (wrapped >= last)
        return m_Curve[count - 1].value;
    return EvaluateInRange(wrapped, cache ? *cache : m_ClampCache);
}

// Key weights are not read: the result is the plain Hermite cubic. The indices need not be
// neighbours, and the offset moves the segment in time without changing its shape, since
// evaluation subtracts out.time.
template <class T> void AnimationCurveTpl<T>::FillSegmentCache(Cache& out, int i, int j, float timeOffset) const
{
    const int count = GetKeyCount();
    if (i < 0 || j < 0 || i >= count || j >= count)
    {
        ErrorString("AnimationCurve::FillSegmentCache: key index out of range");
        out.Invalidate();
        return;
    }
    const KeyframeType& left = m_Curve[i];
    const KeyframeType& right = m_Curve[j];
    const float dt = std::max(right.time - left.time, kMinSegmentDuration);
    const float dt2 = dt * dt;
    const float dt3 = dt2 * dt;

    out.index = i;
    out.time = left.time + timeOffset;
    out.timeEnd = right.time + timeOffset;
    for (int c = 0; c < Components<T>(); ++c)
    {
        const float v0 = Component(left.value, c);
        const float s0 = Component(left.outSlope, c);
        const float s1 = Component(right.inSlope, c);
        Component(out.coeff[3], c) = v0;
        // Tested per component, so x can step while y stays smooth. The zeros are written out
        // because infinite slopes in the formulas below would give infinities or NaN.
        if (std::isinf(s0) || std::isinf(s1))
        {
            Component(out.coeff[0], c) = 0.0f;
            Component(out.coeff[1], c) = 0.0f;
            Component(out.coeff[2], c) = 0.0f;
            continue;
        }
        const float d = Component(right.value, c) - v0;
        // Values 0 and 1 with zero slopes and dt = 1 give a = -2, b = 3, c = 0 and d = 0, so
        // halfway the result is -0.25 + 0.75 = 0.5.
        Component(out.coeff[0], c) = (s0 * dt + s1 * dt - 2.0f * d) / dt3;
        Component(out.coeff[1], c) = (3.0f * d - 2.0f * s0 * dt - s1 * dt) / dt2;
        Component(out.coeff[2], c) = s0;
    }
}

template <class T> void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template <class T> void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    size_t kept = 0;
    // Compacts in place: kept never passes i, so a slot is overwritten only after it was read.
    // Slopes are not tested, since an infinite slope is the valid mark of a stepped segment.
    for (size_t i = 0; i < m_Curve.size(); ++i)
        if (std::isfinite(m_Curve[i].time) && IsFiniteValue(m_Curve[i].value))
            m_Curve[kept++] = m_Curve[i];
    m_Curve.resize_initialized(kept);
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    // The negated test also refuses NaN. A positive factor keeps the keys in order, so no new sort
    // is needed.
    if (!(factor > 0.0f) || !std::isfinite(factor))
    {
        ErrorString("AnimationCurve::ScaleTime: the factor must be positive and finite");
        return;
    }
    for (KeyframeType& key : m_Curve)
    {
        // Slope times duration must stay the same for the curve to keep its shape: with factor 2,
        // a key at 3 moves to 6 and slope 1 becomes 0.5. Infinite slopes stay infinite, and
        // weights are fractions of the duration and need no change.
        key.time *= factor;
        for (int c = 0; c < Components<T>(); ++c)
        {
            Component(key.inSlope, c) /= factor;
            Component(key.outSlope, c) /= factor;
        }
    }
    InvalidateCache();
}

template <class T> bool AnimationCurveTpl<T>::HasWeightedKeys() const
{
    if (m_Curve.size() < 2)
        return false;
    // Looks at each key's mode alone, so an in weight on the first key or an out weight on the
    // last counts although it shapes no segment. ConvertWeightedKeys may then still replace
    // nothing.
    for (const KeyframeType& key : m_Curve)
        if (key.weightedMode != kKeyframeWeightedNone)
            return true;
    return false;
}

template <class T>
bool AnimationCurveTpl<T>::ConvertWeightedKeys(const AnimationCurveTpl& source, AnimationCurveTpl& target, float sampleRate)
{
    target.m_PreInfinity = source.m_PreInfinity;
    target.m_PostInfinity = source.m_PostInfinity;
    target.m_RotationOrder = source.m_RotationOrder;
    target.InvalidateCache();
    // A curve converted into itself keeps its keys, weights included. Clearing the output further
    // down would otherwise destroy the source.
    if (&source == &target)
        return false;

    const KeyframeArray& keys = source.m_Curve;
    const size_t count = keys.size();
    double samples = 0.0;
    for (size_t s = 0; s + 1 < count; ++s)
        if (IsWeightedSegment(keys[s], keys[s + 1]))
            samples += CountSegmentSamples(keys[s].time, keys[s + 1].time, sampleRate);
    const bool rateUsable = sampleRate > 0.0f && std::isfinite(sampleRate);
    // Checked before the cast to size_t below, which is undefined for a double too large for it.
    // An infinite key span gives an infinite count and is caught here too.
    if (!rateUsable || samples > kMaxSampledKeys)
    {
        ErrorString(rateUsable ? "AnimationCurve::ConvertWeightedKeys: too many samples; the keys are copied unchanged"
                               : "AnimationCurve::ConvertWeightedKeys: the sample rate must be positive and finite");
        target.m_Curve.assign(keys.begin(), keys.end());
        return false;
    }

    KeyframeArray& out = target.m_Curve;
    out.clear();
    out.reserve(count + static_cast<size_t>(samples));
    if (count == 0)
        return false;
    out.push_back(keys[0]);
    bool replaced = false;
    for (size_t s = 0; s + 1 < count; ++s)
    {
        KeyframeType right = keys[s + 1];
        const size_t leftIndex = out.size() - 1;
        // Copies, because push_back may move the array. The left key comes from the output, where
        // the previous segment may have changed its in side; its out side, which matters here, is
        // still the source's.
        const KeyframeType left = out[leftIndex];
        if (!IsWeightedSegment(left, right) || !(right.time > left.time))
        {
            out.push_back(right);
            continue;
        }
        // Set even when the segment is too short for a sample; it then becomes one straight line
        // between its two keys.
        replaced = true;

        const float duration = right.time - left.time;
        const size_t sampleCount = static_cast<size_t>(CountSegmentSamples(left.time, right.time, sampleRate));
        for (size_t k = 1; k <= sampleCount; ++k)
        {
            // Computed from the segment start in double instead of adding a step each time, so
            // rounding errors do not build up.
            const float t = static_cast<float>(static_cast<double>(left.time) + static_cast<double>(k) / sampleRate);
            // At large times, neighbouring samples can round to the same float or onto the end
            // key. Skipping them keeps times strictly increasing, which the slope division below
            // needs.
            if (!(t > out.back().time && t < right.time))
                continue;
            KeyframeType sample(t, Zero<T>());
            for (int c = 0; c < Components<T>(); ++c)
            {
                const float s0 = Component(left.outSlope, c);
                const float s1 = Component(right.inSlope, c);
                if (std::isinf(s0) || std::isinf(s1))
                {
                    // A stepped component holds its first value up to the next key.
                    Component(sample.value, c) = Component(left.value, c);
                    continue;
                }
                const float w0 = (left.weightedMode & kKeyframeWeightedOut) ? Component(left.outWeight, c) : kDefaultKeyframeWeight;
                const float w1 = (right.weightedMode & kKeyframeWeightedIn) ? Component(right.inWeight, c) : kDefaultKeyframeWeight;
                const WeightedSegment segment(Component(left.value, c), Component(right.value, c), s0, s1, w0, w1, duration);
                Component(sample.value, c) = segment.Evaluate((static_cast<double>(t) - left.time) / duration);
            }
            out.push_back(sample);
        }
        out.push_back(right);

        // Straight lines between consecutive keys of the replaced span, except
        // for stepped components, which stay stepped.
        out[leftIndex].weightedMode &= ~kKeyframeWeightedOut;
        out[leftIndex].outWeight = CurveValueTraits<T>::Splat(kDefaultKeyframeWeight);
        out.back().weightedMode &= ~kKeyframeWeightedIn;
        out.back().inWeight = CurveValueTraits<T>::Splat(kDefaultKeyframeWeight);
        for (int c = 0; c < Components<T>(); ++c)
        {
            const bool stepped = std::isinf(Component(left.outSlope, c)) || std::isinf(Component(right.inSlope, c));
            for (size_t k = leftIndex; k + 1 < out.size(); ++k)
            {
                KeyframeType& a = out[k];
                KeyframeType& b = out[k + 1];
                // Equal slopes at both ends make the Hermite cubic a line: values 1 and 2 over 0.5
                // give slope 2, and both a and b become 0. An infinite slope keeps each piece
                // stepped.
                const float slope = stepped ? kInfinity : (Component(b.value, c) - Component(a.value, c)) / (b.time - a.time);
                // For a stepped component the two original keys keep their own slopes. Every piece
                // still has an infinite slope: from an inserted key or, without samples, from the
                // original pair.
                if (k != leftIndex || !stepped)
                    Component(a.outSlope, c) = slope;
                if (k + 2 != out.size() || !stepped)
                    Component(b.inSlope, c) = slope;
            }
        }
    }
    return replaced;
}

// Values other than loop and ping-pong are accepted and clamp in WrapTime.
template <class T> void AnimationCurveTpl<T>::SetPreInfinity(int mode)
{
    m_PreInfinity = mode;
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SetPostInfinity(int mode)
{
    m_PostInfinity = mode;
    InvalidateCache();
}

template <class T> std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<T>& curve)
{
    const int count = curve.GetKeyCount();
    // The reversed range of an empty curve leaves a running minimum and maximum over several
    // curves unchanged. Otherwise the ends are read straight from the first and last keys, which
    // relies on their order.
    if (count == 0)
        return {kInfinity, -kInfinity};
    return {curve.GetKey(0).time, curve.GetKey(count - 1).time};
}

// The header declares these instantiations extern and the bodies are in this source file, so
// another value type needs its own CurveValueTraits and matching lines in both places.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
template std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<float>&);
template std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<Vector3f>&);
template std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<Quaternionf>&);
