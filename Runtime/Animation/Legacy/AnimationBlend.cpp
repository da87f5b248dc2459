/*
 * Turns the curves of the enabled clips, read at each state's wrapped time, into one value per
 * bound property. SampleAndBlend drives the pass, and its order matters: Rebind builds m_Bound
 * plus one curve table per state, where slot i belongs to m_Bound[i], and the sort must come
 * before the weights are worked out. UpdateActiveStates condenses the tables into a bit mask per
 * property for BlendActive, while BlendAllStates reads the tables directly when there are too many
 * states for a mask. Both get their weights from LegacyLayerWeights and write through
 * PropertyBlender.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistryGeneration.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

// The sampling pass of the legacy Animation component: bindings kept
// current, states sorted by layer, the active states chosen, their samples
// blended per property by layer weights and written to the hierarchy.

namespace
{
// A weight must exceed this to count. States at or below it are not sampled, and a weight total no
// larger than it gives all zeros instead of a division by a tiny number.
constexpr float kWeightEpsilon = 1e-4f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kEulerOrderYXZ = 4;
// Scratch of fewer entries lives on the stack.
constexpr size_t kStackScratchEntries = 500;

// Binding keys hold the addresses of these strings, not copies, so the names must outlive the key
// set built in Rebind. A temporary string passed in their place would leave a dangling pointer in
// the key.
const core::string kLocalRotation("m_LocalRotation");
const core::string kLocalEuler("m_LocalEuler");
const core::string kLocalPosition("m_LocalPosition");
const core::string kLocalScale("m_LocalScale");

// Scratch of n floats or flags: on the stack below the limit, else TempAlloc.
template <class T> class Scratch
{
public:
    // The stack path leaves the elements unset, so callers write an entry before reading it. A
    // count of 499 uses the stack, 500 the heap.
    explicit Scratch(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count < kStackScratchEntries)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_initialized(count);
            m_Data = m_Heap.data();
        }
    }
    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T m_Stack[kStackScratchEntries];
    dynamic_array<T> m_Heap;
    // Points into this same object on the stack path, which ties the pointer to the place where
    // the Scratch was built.
    T* m_Data = nullptr;
};

// A range test: it relies on the transform kinds being consecutive in their enum, with position
// first and Euler last.
bool IsTransformKind(int32_t kind)
{
    return kind >= kBoundTransformPosition && kind <= kBoundTransformEuler;
}

bool NotifiesTarget(int32_t kind)
{
    return kind == kBoundFloat || kind == kBoundBool || kind == kBoundInt || kind == kBoundScriptEnum;
}

// Tests the first and last key times only. An empty or rejected curve leaves its table slot null
// in Rebind, so the state does not contribute to that property.
template <class Curve> bool HasFiniteKeys(const Curve& curve)
{
    const int count = curve.GetKeyCount();
    return count > 0 && std::isfinite(curve.GetKey(0).time) && std::isfinite(curve.GetKey(count - 1).time);
}

// The tables store untyped pointers, so the casts in these samplers are right only because Rebind
// files a curve solely under a property of a matching kind.
float SampleFloat(const void* curve, float time)
{
    return static_cast<const AnimationCurve*>(curve)->Evaluate(time);
}

Vector3f SampleVector(const void* curve, float time)
{
    return static_cast<const AnimationCurveVector3*>(curve)->Evaluate(time);
}

Quaternionf SampleRotation(int32_t kind, const void* curve, float time)
{
    if (kind == kBoundTransformEuler)
        return EulerToQuaternion(SampleVector(curve, time) * kDegreesToRadians, kEulerOrderYXZ);
    return static_cast<const AnimationCurveQuaternion*>(curve)->Evaluate(time);
}

// Blends one property over the contributing states and writes it; the
// remembered target hears the animation write when a run of its curves ends.
struct PropertyBlender
{
    uint64_t changeMask = 0;
    // The target of the current run of notifying properties, null before the first one and after
    // Finish.
    Object* remembered = nullptr;

    // Calls the previous target only when a different one turns up, so neighbouring properties of
    // one object cost a single call made after all of them are written. For targets A, A, B, A is
    // called when B arrives and B by Finish. A target whose properties are not adjacent is called
    // once per run.
    void Notify(Object* target)
    {
        if (target == remembered)
            return;
        if (remembered != nullptr)
            remembered->AwakeAfterLoad(kAwakeAnimationWrite);
        remembered = target;
    }
    // The last run has no successor to trigger its call, so a pass must end with this or its final
    // target never hears of the write.
    void Finish()
    {
        if (remembered != nullptr)
            remembered->AwakeAfterLoad(kAwakeAnimationWrite);
        remembered = nullptr;
    }

    // contributors[k] names a state and its weight; discrete is the index of
    // the contributor whose sample a discrete property takes (-1: none).
    void Blend(const LegacyBoundProperty& property, int32_t index, AnimationState* const* states, const float* weights,
               const int32_t* contributors, int32_t count, int32_t discrete)
    {
        // With no contributor the property keeps the value it has; nothing is written.
        if (count == 0)
            return;
        const int32_t kind = property.kind;
        if (kind == kBoundTransformPosition || kind == kBoundTransformScale)
        {
            Vector3f sum = Vector3f::zero;
            for (int32_t c = 0; c < count; ++c)
            {
                AnimationState& state = *states[contributors[c]];
                // The weights are already normalized, so the plain weighted sum is an average and
                // needs no division here.
                sum += SampleVector(state.GetCurveTable()[index], state.GetWrappedTime()) * weights[contributors[c]];
            }
            auto& transform = *static_cast<Transform*>(property.target);
            if (kind == kBoundTransformPosition)
                transform.SetLocalPositionWithMask(sum, changeMask);
            else
                transform.SetLocalScaleWithMask(sum, changeMask);
            return;
        }
        if (kind == kBoundTransformRotation || kind == kBoundTransformEuler)
        {
            Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (int32_t c = 0; c < count; ++c)
            {
                AnimationState& state = *states[contributors[c]];
                Quaternionf sample = SampleRotation(kind, state.GetCurveTable()[index], state.GetWrappedTime());
                // A quaternion and its negation are the same rotation, but summed as they stand
                // they would cancel out. Flipping the sample to the side of the running sum
                // prevents that. The first sample meets a zero sum, gives a dot product of 0 and
                // is taken unchanged.
                if (Dot(sum, sample) < 0.0f)
                    sample = Quaternionf(-sample.x, -sample.y, -sample.z, -sample.w);
                const float w = weights[contributors[c]];
                sum = Quaternionf(sum.x + sample.x * w, sum.y + sample.y * w, sum.z + sample.z * w, sum.w + sample.w * w);
            }
            const float length = std::sqrt(Dot(sum, sum));
            // A weighted sum of unit quaternions is generally shorter than 1 and must be rescaled
            // to be a rotation. A sum too short to give a direction becomes the identity, which
            // also avoids dividing by zero.
            const float inverse = length < 1e-5f ? 0.0f : 1.0f / length;
            const Quaternionf rotation =
                length < 1e-5f ? Quaternionf::identity() : Quaternionf(sum.x * inverse, sum.y * inverse, sum.z * inverse, sum.w * inverse);
            static_cast<Transform*>(property.target)->SetLocalRotationWithMask(rotation, changeMask);
            return;
        }
        float value = 0.0f;
        // An enum value halfway between two others has no meaning, so one state's sample is taken
        // whole instead of a weighted sum. Bool and int kinds do go through the sum below.
        if (kind == kBoundScriptEnum)
        {
            if (discrete >= 0)
            {
                AnimationState& state = *states[discrete];
                value = SampleFloat(state.GetCurveTable()[index], state.GetWrappedTime());
            }
        }
        else
        {
            for (int32_t c = 0; c < count; ++c)
            {
                AnimationState& state = *states[contributors[c]];
                value += SampleFloat(state.GetCurveTable()[index], state.GetWrappedTime()) * weights[contributors[c]];
            }
        }
        WriteLegacyBoundFloat(property, value);
        if (NotifiesTarget(kind))
            Notify(property.target);
    }
};
} // namespace

// States of one layer must be adjacent, as SortStates leaves them; a layer split in two would be
// treated as two layers. Example: a state of weight 0.25 on layer 1 above two of weight 1 on layer
// 0. The first gets 0.25 and leaves 0.75; the lower sum is 2, so the factor is 0.375 and each
// lower state gets 0.375.
void LegacyLayerWeights(AnimationState* const* states, int32_t count, const bool* takesPart, float* outWeights)
{
    float remaining = 1.0f;
    int32_t i = 0;
    while (i < count)
    {
        // One group: the states of one layer, consecutive in list order.
        const int32_t layer = states[i]->GetLayer();
        int32_t end = i;
        float sum = 0.0f;
        bool any = false;
        while (end < count && states[end]->GetLayer() == layer)
        {
            if (takesPart[end])
            {
                sum += states[end]->GetWeight();
                any = true;
            }
            ++end;
        }
        // A layer whose sum is below 1 is not scaled up, which leaves a share for the layers
        // beneath. Above 1 it is scaled down, so it hands out exactly what remained.
        const float factor = any ? remaining / std::max(sum, 1.0f) : 0.0f;
        for (int32_t k = i; k < end; ++k)
            outWeights[k] = takesPart[k] ? states[k]->GetWeight() * factor : 0.0f;
        if (any)
        {
            // A sum of 1 or more makes this zero or negative, and the clamp then gives every lower
            // layer 0. A layer in which no state takes part skips this and passes the share on
            // untouched.
            remaining *= 1.0f - sum;
            if (!(remaining > 0.0f))
                remaining = 0.0f;
        }
        i = end;
    }
    float total = 0.0f;
    for (int32_t k = 0; k < count; ++k)
        total += outWeights[k];
    // Fills up what no layer claimed: a lone state of weight 0.5 ends at 1, so it writes its full
    // pose and not half of it.
    const float scale = total > kWeightEpsilon ? 1.0f / total : 0.0f;
    for (int32_t k = 0; k < count; ++k)
        outWeights[k] *= scale;
}

void Animation::ValidateBoundTargets()
{
    // While the registry has neither gained nor lost an object since the
    // last walk found every target, every id still names its target.
    const uint64_t generation = GetObjectRegistryGeneration();
    if (m_BoundTargetsChecked && generation == m_BoundTargetsGeneration)
        return;
    for (const LegacyBoundProperty& property : m_Bound)
    {
        // Looks the target up by id and compares pointers without dereferencing the stored one,
        // which may belong to an object that is gone. One mismatch drops all bindings;
        // SampleAndBlend tests the rebind flag right after this call, so they are rebuilt in the
        // same pass.
        if (InstanceIDToObjectIfLoaded(property.targetInstanceID) != property.target)
        {
            m_Bound.clear();
            m_AnimatedTransforms.clear();
            m_DirtyFlags |= kDirtyRebind;
            m_BoundTargetsChecked = false;
            return;
        }
    }
    m_BoundTargetsChecked = true;
    m_BoundTargetsGeneration = generation;
}

// Works in two passes over the states: the first collects the keys of all clips so that the states
// share one property list, the second gives each state a table of its curves parallel to that
// list. The early returns leave kDirtyRebind set, so the next pass tries again.
void Animation::Rebind()
{
    Transform* root = GetTransformPtr();
    if (root == nullptr)
        return;
    AnimationBindingCache* cache = GetAnimationBindingCache();
    if (cache == nullptr)
        return;
    LegacyCurveBindingSet set;
    set.Reserve();
    const auto keyOf = [](const core::string& path, const Type* type, const core::string& attribute, InstanceID script)
    {
        LegacyCurveBindingKey key;
        key.path = &path;
        key.type = type;
        key.attribute = &attribute;
        key.script = script;
        ComputeLegacyCurveBindingHash(key);
        return key;
    };
    const Type* transformType = TypeOf<Transform>();
    for (AnimationState* state : m_States)
    {
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        for (const QuaternionCurve& curve : clip->GetRotationCurves())
            set.Add(keyOf(curve.path, transformType, kLocalRotation, kInstanceIDNone));
        for (const Vector3Curve& curve : clip->GetEulerCurves())
            set.Add(keyOf(curve.path, transformType, kLocalEuler, kInstanceIDNone));
        for (const Vector3Curve& curve : clip->GetPositionCurves())
            set.Add(keyOf(curve.path, transformType, kLocalPosition, kInstanceIDNone));
        for (const Vector3Curve& curve : clip->GetScaleCurves())
            set.Add(keyOf(curve.path, transformType, kLocalScale, kInstanceIDNone));
        for (const FloatCurve& curve : clip->GetFloatCurves())
            set.Add(keyOf(curve.path, curve.classID, curve.attribute, curve.script.GetInstanceID()));
    }
    BindLegacyCurveBindings(*cache, set, *root, m_Bound, m_AnimatedTransforms);
    m_BoundTargetsChecked = false;
    // Must come before the tables are filled, because the lookups below use their indices against
    // the compacted list.
    set.CompactBound(m_Bound);

    const size_t keyCount = std::max<size_t>(set.size(), 1);
    for (AnimationState* state : m_States)
    {
        // The parentheses null every slot, and null means that the state has no curve for that
        // property. A state without a clip still gets such a table.
        const void** table = new const void*[keyCount]();
        state->SetCurveTable(table, true);
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        // A curve goes in its state's table only for a bound property of its
        // own kind: a float curve named like a transform channel shares that
        // channel's key and must not be read as a vector or rotation curve.
        const auto place = [&](const core::string& path, const Type* type, const core::string& attribute, InstanceID script,
                               const void* curve, bool transformChannel, int32_t expectedKind)
        {
            const std::optional<int32_t> index = set.Find(keyOf(path, type, attribute, script));
            if (!index || size_t(*index) >= m_Bound.size())
                return;
            const LegacyBoundProperty& property = m_Bound[*index];
            if (transformChannel)
            {
                if (property.kind != expectedKind || !state->ShouldAnimateTransform(*static_cast<Transform*>(property.target)))
                    return;
            }
            else if (IsTransformKind(property.kind))
                return;
            // The table borrows the clip's own curve, so it holds only while the clip keeps that
            // curve in place. When two curves of a clip share a key, the later one replaces the
            // earlier.
            table[*index] = curve;
        };
        for (const QuaternionCurve& curve : clip->GetRotationCurves())
            if (HasFiniteKeys(curve.curve))
                place(curve.path, transformType, kLocalRotation, kInstanceIDNone, &curve.curve, true, kBoundTransformRotation);
        for (const Vector3Curve& curve : clip->GetEulerCurves())
            if (HasFiniteKeys(curve.curve))
                place(curve.path, transformType, kLocalEuler, kInstanceIDNone, &curve.curve, true, kBoundTransformEuler);
        for (const Vector3Curve& curve : clip->GetPositionCurves())
            if (HasFiniteKeys(curve.curve))
                place(curve.path, transformType, kLocalPosition, kInstanceIDNone, &curve.curve, true, kBoundTransformPosition);
        for (const Vector3Curve& curve : clip->GetScaleCurves())
            if (HasFiniteKeys(curve.curve))
                place(curve.path, transformType, kLocalScale, kInstanceIDNone, &curve.curve, true, kBoundTransformScale);
        // The trailing 0 is a filler: the expected kind is read only for transform channels.
        for (const FloatCurve& curve : clip->GetFloatCurves())
            if (HasFiniteKeys(curve.curve))
                place(curve.path, curve.classID, curve.attribute, curve.script.GetInstanceID(), &curve.curve, false, 0);
    }
    // The properties are new and their masks not yet filled, while m_Active may still list the
    // same states. A count of 0 makes UpdateActiveStates see a difference and build the masks as
    // soon as one state is active.
    m_ActiveCount = 0;
    m_DirtyFlags &= ~kDirtyRebind;
}

// Compares names by bytes, so "walk" comes before "run", and where one name is the start of
// another the longer goes first: "run2" before "run". States equal in layer and name keep their
// order.
void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(),
                     [](const AnimationState* a, const AnimationState* b)
                     {
                         if (a->GetLayer() != b->GetLayer())
                             return a->GetLayer() > b->GetLayer();
                         const core::string& x = a->GetName();
                         const core::string& y = b->GetName();
                         const int order = std::memcmp(x.c_str(), y.c_str(), std::min(x.size(), y.size()));
                         if (order != 0)
                             return order > 0;
                         return x.size() > y.size();
                     });
}

bool Animation::UpdateActiveStates()
{
    int32_t count = 0;
    bool changed = false;
    for (AnimationState* state : m_States)
    {
        // Written as a negated comparison so that a NaN weight is also left out.
        if (state->GetClip() == nullptr || !state->IsEnabled() || !(state->GetWeight() > kWeightEpsilon))
            continue;
        // A 33rd state would need a bit that the 32-bit mask does not have, so the caller falls
        // back to BlendAllStates.
        if (count == kMaxActiveStates)
            return false;
        if (m_Active[count] != state)
        {
            m_Active[count] = state;
            changed = true;
        }
        ++count;
    }
    if (!changed && count == m_ActiveCount)
        return true;
    m_ActiveCount = count;
    // Bit k stands for m_Active[k], not for a position in m_States. If the first and third active
    // states have a curve for the property, its mask is 1 + 4 = 5.
    for (size_t i = 0; i < m_Bound.size(); ++i)
    {
        uint32_t mask = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            const void** table = m_Active[k]->GetCurveTable();
            if (table != nullptr && table[i] != nullptr)
                mask |= 1u << k;
        }
        m_Bound[i].stateMask = mask;
    }
    return true;
}

void Animation::BlendActive()
{
    PropertyBlender blender;
    blender.changeMask = m_AnimatePhysics ? GetTransformChangeDispatch().GetInterestMask(kTransformChangeByAnimation) : 0;
    float weights[kMaxActiveStates] = {};
    bool takesPart[kMaxActiveStates] = {};
    int32_t contributors[kMaxActiveStates];
    uint32_t weightsMask = 0;
    bool computed = false;
    for (size_t i = 0; i < m_Bound.size(); ++i)
    {
        const LegacyBoundProperty& property = m_Bound[i];
        const uint32_t mask = property.stateMask;
        if (mask == 0)
            continue;
        // Weights depend on which states take part, hence on the mask alone during this pass.
        // Neighbouring properties with the same mask reuse them.
        if (!computed || mask != weightsMask)
        {
            for (int32_t k = 0; k < m_ActiveCount; ++k)
                takesPart[k] = (mask & (1u << k)) != 0;
            LegacyLayerWeights(m_Active, m_ActiveCount, takesPart, weights);
            weightsMask = mask;
            computed = true;
        }
        int32_t count = 0;
        int32_t discrete = -1;
        for (int32_t k = 0; k < m_ActiveCount; ++k)
        {
            if ((mask & (1u << k)) == 0)
                continue;
            contributors[count++] = k;
            // Picks the heaviest state for discrete properties. The strict comparison lets the
            // earlier state, thus the higher layer, win a tie: weights 0.25, 0.375, 0.375 give
            // index 1.
            if (weights[k] > kWeightEpsilon && (discrete < 0 || weights[k] > weights[discrete]))
                discrete = k;
        }
        blender.Blend(property, int32_t(i), m_Active, weights, contributors, count, discrete);
    }
    blender.Finish();
}

// Handles any number of states by testing each one's table for every property and computing the
// weights afresh each time, so it costs more than BlendActive and needs neither m_Active nor the
// masks.
void Animation::BlendAllStates()
{
    PropertyBlender blender;
    blender.changeMask = m_AnimatePhysics ? GetTransformChangeDispatch().GetInterestMask(kTransformChangeByAnimation) : 0;
    const int32_t stateCount = int32_t(m_States.size());
    Scratch<float> weights{size_t(stateCount)};
    Scratch<bool> takesPart{size_t(stateCount)};
    Scratch<int32_t> contributors{size_t(stateCount)};
    for (size_t i = 0; i < m_Bound.size(); ++i)
    {
        for (int32_t k = 0; k < stateCount; ++k)
        {
            const AnimationState& state = *m_States[k];
            const void** table = state.GetCurveTable();
            takesPart[k] = state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon && table != nullptr &&
                           table[i] != nullptr;
        }
        LegacyLayerWeights(m_States.data(), stateCount, takesPart.data(), weights.data());
        int32_t count = 0;
        int32_t discrete = -1;
        for (int32_t k = 0; k < stateCount; ++k)
        {
            // A state fully covered by higher layers has weight 0 here and is dropped before its
            // curve is sampled.
            if (!takesPart[k] || !(weights[k] > kWeightEpsilon))
                continue;
            contributors[count++] = k;
            discrete = k;
        }
        blender.Blend(m_Bound[i], int32_t(i), m_States.data(), weights.data(), contributors.data(), count, discrete);
    }
    blender.Finish();
}

void Animation::SampleAndBlend()
{
    // Comes first because it can raise kDirtyRebind, which the next test must see before any
    // stored target is used.
    ValidateBoundTargets();
    if ((m_DirtyFlags & kDirtyRebind) != 0)
        Rebind();
    if ((m_DirtyFlags & kDirtySort) != 0)
    {
        SortStates();
        m_DirtyFlags &= ~kDirtySort;
        // Sorting can change which state each mask bit stands for, so the masks have to be
        // rebuilt.
        m_ActiveCount = 0;
    }
    if (m_Bound.empty())
        return;
    if (!UpdateActiveStates())
        BlendAllStates();
    else if (m_ActiveCount > 0)
        BlendActive();
    // Runs after all writes, and also when no state was active; only an empty property list skips
    // it.
    for (Transform* transform : m_AnimatedTransforms)
        GetTransformChangeDispatch().QueueHierarchy(*transform);
}
