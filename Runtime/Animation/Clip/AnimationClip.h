#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Animation/Clip/AnimationClipRecords.h"
#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"

class AnimationClip;
class AnimationState;
class Animator;
class Component;
struct AnimationClipEventRange;

// What a clip needs of the legacy animation: its hook, called as (clip, the
// legacy states playing it) when the clip changed and as (null, the states)
// when the clip is going away. The legacy animation installs it when it starts
// and removes it when it shuts down; null until it lands.
struct AnimationClipLegacyServices
{
    void (*clipChanged)(AnimationClip* clip, List<ListNode<AnimationState>>& states) = nullptr;
};
VELTO_SEAM(AnimationClipLegacyServices, GetAnimationClipLegacyServices, "")

// A clip's playback settings, held in memory only (no transfer stores them):
// copied into the muscle clip when it is generated.
struct AnimationClipSettings
{
    PPtr<AnimationClip> m_ReferencePoseClip;
    float m_ReferencePoseTime = 0.0f;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_HasReferencePose = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
    bool m_Mirror = false;
};

// The animation clip asset (class 74): authored curves by kind (rotation,
// Euler, position, scale, float, object reference), events, sampling settings
// and, for the animator, a compiled muscle clip constant in its own chained
// allocator with the binding constant that says which property each compiled
// value drives.
//
// Rotation curves are always plain in memory; a compressed clip stores them
// packed and rebuilds them on read. Every read checks the compiled constant
// (CheckClipMuscleConstant, and one binding per value): a damaged one is
// released with one error naming the clip, whose curves stay usable while it
// answers as a clip without a muscle clip.
class AnimationClip : public Motion
{
    VELTO_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 74;
    static constexpr size_t kBlobBlockSize = 4096;
    // A transfer option: a compressed clip's stored form then leaves out its
    // compressed rotation curves (no caller of the engine sets it).
    static constexpr TransferFlags kTransferWithoutCompressedRotationCurves = 0x02000000;

    using AnimationStateList = List<ListNode<AnimationState>>;

    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // The renaming of older field names ("m_UseCompression", "m_MuscleClipInfo").
    static void InitializeClass();
    static void RegisterRenames();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override { m_WrapMode = 0; }
    // Users hear "OnDidModifyMotion" when the name really changes.
    void SetName(const char* name) override;

    // The start and stop time (cached until the clip changes).
    std::pair<float, float> GetRange();
    // Null without a usable constant (none, or image size 0).
    const gestalo::ClipMuscleConstant* GetRuntimeMuscleClip() const { return IsMuscleClipValid() ? m_MuscleClip : nullptr; }
    bool IsMuscleClipValid() const { return m_MuscleClip != nullptr && m_MuscleClipSize != 0; }
    gestalo::ClipMuscleConstant* GetMuscleClip() { return m_MuscleClip; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // Makes constant (built in GetClipAllocator()) the clip's, with its image size.
    void SetMuscleClip(gestalo::ClipMuscleConstant* constant, uint32_t imageSize);
    gestalo::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }

    // Change callbacks hear 0, then the constant, its allocator's chunks and
    // the bindings are released.
    void ClearMuscleClip();
    // Drops every curve (not the events), then ClipWasModified(true).
    void ClearCurves();
    // Optionally drops the muscle clip, then tells users, forgets the range
    // and calls the legacy hook.
    void ClipWasModified(bool clearMuscleClip);

    // Compiles the curves into a new muscle clip and its bindings (nothing for
    // a legacy clip, which only loses its muscle clip); sets the two summary
    // flags and reports float and object-reference curves without a type.
    void GenerateMuscleClip();
    // GenerateMuscleClip when the clip has no muscle clip.
    void EnsureMuscleClip();
    // Copies the settings into the constant, records its start and stop
    // values and measures its average speeds; when the settings name a
    // reference clip with a usable constant, fills the constant's reference
    // pose from it through the binding set of the two clips.
    static void ApplySettingsToMuscleClip(AnimationClip& clip, const AnimationClipSettings& settings, bool humanoid,
                                          gestalo::ClipMuscleConstant& constant, gestalo::memory::RuntimeBaseAllocator& allocator);
    // Sets the constant's reference pose (one float per value delta, zero
    // where nothing is sent; none for a constant without deltas) to the
    // reference constant's clip sampled at the time: each value the layout
    // binds in both clips goes from the reference's place (tables other) to
    // this clip's (tables self), rotations converted between quaternions and
    // Euler angles in degrees, and the humanoid values by the index arrays.
    static void ComputeReferencePose(gestalo::ClipMuscleConstant& constant, const gestalo::ClipMuscleConstant& reference,
                                     const gestalo::ValueArrayConstant& layout, const gestalo::ClipValueBindings& self,
                                     const gestalo::ClipValueBindings& other, gestalo::memory::RuntimeBaseAllocator& allocator, float time);
    const AnimationClipSettings& GetAnimationClipSettings() const { return m_AnimationClipSettings; }
    void SetAnimationClipSettings(const AnimationClipSettings& settings) { m_AnimationClipSettings = settings; }

    // The add operations only append.
    void AddRotationCurve(const AnimationCurveQuaternion& curve, const core::string& path);
    void AddPositionCurve(const AnimationCurveVector3& curve, const core::string& path);
    void AddScaleCurve(const AnimationCurveVector3& curve, const core::string& path);
    void AddFloatCurve(const AnimationCurve& curve, const core::string& path, const Type* type, const core::string& attribute,
                       InstanceID script);
    void AddPPtrCurve(const dynamic_array<PPtrKeyframe>& keys, const core::string& path, const Type* type, const core::string& attribute,
                      InstanceID script);

    // Packs every rotation curve into compressed (resized to match), with one
    // log message per call when a curve starts before 0.
    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const;
    // Rebuilds the rotation curves from compressed; a packed vector that does
    // not hold its items gives a curve without keys and one warning.
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed);

    // Motion.
    float GetAverageDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;
    dynamic_array<int32_t> CollectAnimationClips() const override;
    bool IsLegacy() const override { return m_Legacy; }

    bool GetLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    bool GetHasGenericRootTransform() const { return m_HasGenericRootTransform; }
    bool GetHasMotionFloatCurves() const { return m_HasMotionFloatCurves; }

    dynamic_array<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    dynamic_array<Vector3Curve>& GetEulerCurves() { return m_EulerCurves; }
    dynamic_array<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    dynamic_array<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    dynamic_array<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    dynamic_array<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    dynamic_array<AnimationEvent>& GetEvents() { return m_Events; }
    // Fires the events the step from the range's start time to its end time
    // passed (AnimationEvents.cpp), in the playing direction's time order,
    // from the firing Animator with the range's state and clip.
    void FireAnimationEvents(const AnimationClipEventRange& range, Component& animator);
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    AnimationStateList& GetAnimationStates() { return m_AnimationStates; }

private:
    template <class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    template <class TransferFunction> void TransferMuscleClip(TransferFunction& transfer);
    // The version-4 renaming of the animator's motion curves to root curves.
    void UpgradeMotionCurveNames();
    // After a read: the check of the compiled data; a refused constant is
    // released.
    void CheckReadMuscleClip();
    void InvalidateRange();

    gestalo::memory::ChainedAllocator m_ClipAllocator;
    AnimationStateList m_AnimationStates;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    dynamic_array<QuaternionCurve> m_RotationCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_EulerCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_PositionCurves{kMemAnimation};
    dynamic_array<Vector3Curve> m_ScaleCurves{kMemAnimation};
    dynamic_array<FloatCurve> m_FloatCurves{kMemAnimation};
    dynamic_array<PPtrCurve> m_PPtrCurves{kMemAnimation};
    dynamic_array<AnimationEvent> m_Events{kMemAnimation};
    bool m_Legacy = false;
    bool m_HasGenericRootTransform = false;
    bool m_HasMotionFloatCurves = false;
    gestalo::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AnimationClipSettings m_AnimationClipSettings;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    AABB m_Bounds = AABB::zero;
};

template <class TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    using namespace gestalo::blob_detail;
    const bool leaveOutCompressed = m_Compressed && (transfer.GetFlags() & kTransferWithoutCompressedRotationCurves) != 0;
    if constexpr (kIsTypeTree<TransferFunction> || kIsBinaryWrite<TransferFunction>)
    {
        dynamic_array<QuaternionCurve> noCurves(kMemTempAlloc);
        dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
        transfer.Transfer(m_Compressed ? noCurves : m_RotationCurves, "m_RotationCurves", kHideInEditor);
        transfer.Align();
        if (!leaveOutCompressed)
        {
            if constexpr (kIsBinaryWrite<TransferFunction>)
                if (m_Compressed)
                    CompressRotationCurves(compressed);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditor);
            transfer.Align();
        }
    }
    else
    {
        dynamic_array<QuaternionCurve> dropped(kMemTempAlloc);
        dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
        transfer.Transfer(m_Compressed ? dropped : m_RotationCurves, "m_RotationCurves", kHideInEditor);
        transfer.Align();
        if (!leaveOutCompressed)
        {
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditor);
            transfer.Align();
            bool present = true;
            if constexpr (kIsSafeRead<TransferFunction>)
                present = transfer.DidReadLastField();
            if (m_Compressed && present)
                DecompressRotationCurves(compressed);
        }
    }
}

template <class TransferFunction> void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    if constexpr (gestalo::blob_detail::kIsTypeTree<TransferFunction>)
    {
        // Described from a fresh constant: describing changes nothing.
        gestalo::ClipMuscleConstant local;
        TRANSFER(m_MuscleClipSize);
        void* previous = transfer.GetUserData();
        transfer.SetUserData(&m_ClipAllocator);
        transfer.Transfer(local, "m_MuscleClip");
        transfer.SetUserData(previous);
    }
    else
        gestalo::TransferBlobRoot(transfer, m_MuscleClipSize, m_MuscleClip, m_ClipAllocator, "m_MuscleClipSize", "m_MuscleClip");
}

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    using namespace gestalo::blob_detail;
    constexpr FieldMetaFlags kFlagField = 0x10;
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        // Only these hold references.
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditor);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditor);
        transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
        transfer.Transfer(m_Events, "m_Events", kHideInEditor);
    }
    else
    {
        transfer.Transfer(m_Legacy, "m_Legacy");
        transfer.Transfer(m_Compressed, "m_Compressed", kFlagField);
        transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kFlagField);
        transfer.Align();
        TransferRotationCurves(transfer);
        transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHideInEditor);
        transfer.Align();
        transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditor);
        transfer.Align();
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditor);
        transfer.Align();
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditor);
        transfer.Align();
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditor);
        transfer.Align();
        TRANSFER(m_SampleRate);
        TRANSFER(m_WrapMode);
        TRANSFER(m_Bounds);
        if constexpr (kIsSafeRead<TransferFunction>)
        {
            if (transfer.IsStoredVersionAtMost(4) && !IsHumanMotion())
                UpgradeMotionCurveNames();
            if (transfer.IsStoredVersionAtMost(5))
            {
                // 1 was the legacy kind; a clip stored without the field is legacy.
                int32_t animationType = 1;
                transfer.Transfer(animationType, "m_AnimationType");
                m_Legacy = animationType == 1;
            }
        }
        TransferMuscleClip(transfer);
        TRANSFER(m_ClipBindingConstant);
        transfer.Transfer(m_HasGenericRootTransform, "m_HasGenericRootTransform", kFlagField);
        transfer.Transfer(m_HasMotionFloatCurves, "m_HasMotionFloatCurves", kFlagField);
        transfer.Align();
        transfer.Transfer(m_Events, "m_Events", kHideInEditor);
        transfer.Align();
        if constexpr (kIsSafeRead<TransferFunction> || kIsBinaryRead<TransferFunction>)
            CheckReadMuscleClip();
    }
}

void RegisterClass_AnimationClip(const char* moduleName);
