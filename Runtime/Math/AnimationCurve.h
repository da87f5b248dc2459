#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Keyframed curves of floats, 3-vectors and quaternions (componentwise), each
// segment a cubic Hermite of the two keys' values and slopes.

// How a curve's key values are read component by component.
template <class T> struct CurveValueTraits;
template <> struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static float* Components(float& v) { return &v; }
    static const float* Components(const float& v) { return &v; }
    static constexpr float Splat(float s) { return s; }
};
template <> struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static float* Components(Vector3f& v) { return v.GetPtr(); }
    static const float* Components(const Vector3f& v) { return v.GetPtr(); }
    static constexpr Vector3f Splat(float s) { return Vector3f(s, s, s); }
};
template <> struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static float* Components(Quaternionf& v) { return v.GetPtr(); }
    static const float* Components(const Quaternionf& v) { return v.GetPtr(); }
    static constexpr Quaternionf Splat(float s) { return Quaternionf(s, s, s, s); }
};

// Which of a key's weights shape the curve: the in weight the segment ending at
// the key, the out weight the segment starting at it.
enum KeyframeWeightedMode : int32_t
{
    kKeyframeWeightedNone = 0,
    kKeyframeWeightedIn = 1,
    kKeyframeWeightedOut = 2,
    kKeyframeWeightedBoth = 3,
};

inline constexpr float kDefaultKeyframeWeight = 1.0f / 3.0f; // 0.33333334

// A key: stored as these seven fields in this order (28 bytes for floats).
template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;
    int32_t weightedMode;
    T inWeight;
    T outWeight;

    // Time, value and slopes 0, weighted mode 0, weights 1/3.
    KeyframeTpl() : KeyframeTpl(0.0f, CurveValueTraits<T>::Splat(0.0f)) {}
    KeyframeTpl(float time_, const T& value_)
        : time(time_), value(value_), inSlope(CurveValueTraits<T>::Splat(0.0f)), outSlope(CurveValueTraits<T>::Splat(0.0f)),
          weightedMode(kKeyframeWeightedNone), inWeight(CurveValueTraits<T>::Splat(kDefaultKeyframeWeight)),
          outWeight(CurveValueTraits<T>::Splat(kDefaultKeyframeWeight))
    {
    }

    bool operator==(const KeyframeTpl& other) const;

    // Stored as "Keyframe", version 3, with the seven fields by their names; its binary
    // form is never shorter than the seven fields, so a stored key count the
    // bytes left cannot hold is refused before the keys are allocated.
    static constexpr size_t kSerializedMinimumSize = sizeof(float) + sizeof(int32_t) + 5 * sizeof(T);
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
        transfer.Transfer(weightedMode, "weightedMode");
        transfer.Transfer(inWeight, "inWeight");
        transfer.Transfer(outWeight, "outWeight");
    }
};

using Keyframe = KeyframeTpl<float>;
static_assert(sizeof(Keyframe) == 28, "keys are stored as seven 4-byte fields");

// Wrap modes before the first and after the last key.
enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0, // back and forth over the key range
    kCurveWrapLoop = 1,     // the key range repeated
    kCurveWrapClamp = 2,    // the first or last key's value; a new curve's mode
    kCurveWrapDefault = 3,  // left to the owner; the curve itself clamps
};

inline constexpr int32_t kDefaultCurveRotationOrder = 4;

template <class T> class AnimationCurveTpl
{
public:
    using KeyframeType = KeyframeTpl<T>;
    using KeyframeArray = dynamic_array<KeyframeType>;

    // One cached segment: the cubic a·u³ + b·u² + c·u + d in u = time − `time`,
    // valid for `time` <= time < `timeEnd`. Holds no reference to the curve, so a
    // caller that gives every thread a cache of its own may evaluate one curve
    // from all of them at once. A cache belongs to one curve and must be
    // invalidated when that curve's keys change.
    struct Cache
    {
        int32_t index; // the segment's first key
        float time;
        float timeEnd;
        T coeff[4]; // a, b, c, d

        Cache() { Invalidate(); }
        // Index 0 and an empty time range (start +infinity): filled on first use.
        void Invalidate();
    };

    // No keys, wrap modes kCurveWrapClamp, rotation order 4; the keys are
    // allocated under the label.
    explicit AnimationCurveTpl(MemLabelId label = kMemDefault);

    // A new curve on the general heap ("Default" label) holding the keys.
    static AnimationCurveTpl* Create(const KeyframeType* keys, size_t count);
    // Null does nothing.
    static void Destroy(AnimationCurveTpl* curve);
    // The same pointer: true; either null: false; else equal keys, wrap modes
    // and rotation order.
    static bool Equals(const AnimationCurveTpl* a, const AnimationCurveTpl* b);

    // Replaces the keys, sorts them by time (equal times keep their order; keys
    // whose time is NaN go last) and resets both caches. The keys may come from
    // this curve.
    void SetKeys(const KeyframeType* keys, size_t count);
    // A copy under "TempAlloc".
    KeyframeArray GetKeys() const;
    // Inserts the key in time order and returns its index; -1 and no change when
    // a key with that time exists. Resets both caches.
    int AddKey(const KeyframeType& key);

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    // For edits in place; call InvalidateCache afterwards.
    KeyframeType& GetKey(int index) { return m_Curve[index]; }

    // The value at the time: 0 without keys, the key's value with one key, 0
    // when the first or last key time is not finite. Outside the key range the
    // wrap modes apply (the first and last keys' values under clamping). With
    // a cache only that cache is read and updated; without one the curve's own
    // caches are, so two threads must not evaluate one curve that way at once.
    // The result never depends on what a cache held before.
    T Evaluate(float time, Cache* cache = nullptr) const { return EvaluateWithCache(time, cache); }
    T EvaluateWithCache(float time, Cache* cache) const;

    // Caches the segment from key i to key j: index i, time range shifted by
    // the offset, and the Hermite cubic with dt = max(tj − ti, 1e-4) and
    // D = vj − vi: a = (si·dt + sj·dt − 2D) / dt³, b = (3D − 2·si·dt − sj·dt) / dt²,
    // c = si, d = vi (si key i's out slope, sj key j's in slope). An infinite
    // slope of either sign makes the segment stepped: a = b = c = 0. Indices
    // outside the keys log an error and leave the cache empty.
    void FillSegmentCache(Cache& out, int i, int j, float timeOffset) const;

    // Resets both of the curve's own caches.
    void InvalidateCache();
    // Drops, in order, every key whose time or value is not finite.
    void RemoveInvalidKeys();
    // Times multiplied and slopes divided by the factor, which must be positive
    // and finite (else an error is logged and nothing changes).
    void ScaleTime(float factor);

    // More than one key, and some key's weighted mode is not 0.
    bool HasWeightedKeys() const;
    // Copies source into target (keys, wrap modes, rotation order), replacing
    // each segment whose first key has an out weight or whose second key an in
    // weight by keys sampled every 1 / sampleRate along the weighted segment,
    // joined by straight lines. Returns whether any segment was replaced.
    static bool ConvertWeightedKeys(const AnimationCurveTpl& source, AnimationCurveTpl& target, float sampleRate);

    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    // Both reset the caches.
    void SetPreInfinity(int mode);
    void SetPostInfinity(int mode);
    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    MemLabelId GetMemoryLabel() const { return m_Curve.get_memory_label(); }

    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    // Stored as "AnimationCurve", version 2: "m_Curve" (the keys), the wrap
    // modes "m_PreInfinity" and "m_PostInfinity", "m_RotationOrder".
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Every field carries the hide-in-editor meta flag (1).
        constexpr uint32_t kHidden = 1u;
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", kHidden);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHidden);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHidden);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", kHidden);
        if constexpr (TransferFunction::kIsReading)
            InvalidateCache();
    }

private:
    int FindSegment(float time) const;
    T EvaluateInRange(float time, Cache& cache) const;

    KeyframeArray m_Curve;
    // In-range times, and times brought into range by the wrap modes.
    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVector3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuaternion = AnimationCurveTpl<Quaternionf>;
using KeyframeVector3 = KeyframeTpl<Vector3f>;
using KeyframeQuaternion = KeyframeTpl<Quaternionf>;

// (first key time, last key time); (+infinity, −infinity) without keys.
template <class T> std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<T>& curve);

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
extern template std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<float>&);
extern template std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<Vector3f>&);
extern template std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<Quaternionf>&);
