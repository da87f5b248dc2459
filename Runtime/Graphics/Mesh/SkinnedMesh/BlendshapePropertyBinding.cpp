/*
 * Lets animation curves read and write the blend-shape weights of a skinned mesh renderer.
 * GenerateBinding turns an attribute name into a hash, GetBindingValueType resolves that hash to a
 * channel index on the target's current mesh, and the float calls then work from the index alone.
 * Two more calls translate between serialized weight paths and attribute names. The single binding
 * object lives in s_Binding between registration and unregistration.
 */
#include "Runtime/Graphics/Mesh/SkinnedMesh/BlendshapePropertyBinding.h"

#include <new>
#include <string>
#include <string_view>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Utilities/NumberParsing.h"

namespace
{
constexpr std::string_view kBlendShapePrefix = "blendShape.";
constexpr std::string_view kWeightsPathPrefix = "m_BlendShapeWeights.Array.data[";

BlendshapePropertyBinding* s_Binding = nullptr;

// Gives null both for a null target and for an object of another type, so callers need one check.
SkinnedMeshRenderer* TargetRenderer(Object* target)
{
    return target != nullptr && target->IsDerivedFrom<SkinnedMeshRenderer>() ? static_cast<SkinnedMeshRenderer*>(target) : nullptr;
}
} // namespace

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& curve) const
{
    SkinnedMeshRenderer* renderer = TargetRenderer(curve.targetObject);
    // The sign is tested before the cast, as -1 would turn into 4294967295. An unbound curve reads
    // as 0.
    return renderer != nullptr && curve.boundIndex >= 0 ? renderer->GetBlendShapeWeight(static_cast<uint32_t>(curve.boundIndex)) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& curve, float value) const
{
    // Without a renderer or with a negative index the value is dropped silently.
    if (SkinnedMeshRenderer* renderer = TargetRenderer(curve.targetObject))
        if (curve.boundIndex >= 0)
            renderer->SetBlendShapeWeight(static_cast<uint32_t>(curve.boundIndex), value);
}

bool BlendshapePropertyBinding::GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const
{
    const std::string_view name(attribute.c_str(), attribute.size());
    // The prefix match is case-sensitive, and outBinding is untouched on refusal.
    if (isReference || !name.starts_with(kBlendShapePrefix))
        return false;
    const std::string_view rest = name.substr(kBlendShapePrefix.size());
    // For "blendShape.Smile" only "Smile" is hashed, which is what channel name hashes are
    // compared with.
    outBinding.attribute = AnimationAttributeHash(rest.data(), rest.size());
    return true;
}

AnimationValueType BlendshapePropertyBinding::GetBindingValueType(Object* target, const GenericBinding& binding,
                                                                  int32_t& outBoundIndex) const
{
    SkinnedMeshRenderer* renderer = TargetRenderer(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // This return and the last one leave outBoundIndex as the caller set it.
    if (mesh == nullptr)
        return AnimationValueType();
    const std::vector<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    // The lowest index wins when hashes repeat: with matches at 2 and 5 the curve is bound to 2.
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == binding.attribute)
        {
            outBoundIndex = static_cast<int32_t>(i);
            return AnimationValueType::Float();
        }
    return AnimationValueType();
}

core::string BlendshapePropertyBinding::PathToAttributeName(Object* target, const core::string& propertyPath) const
{
    const std::string_view path(propertyPath.c_str(), propertyPath.size());
    if (!path.starts_with(kWeightsPathPrefix))
        return core::string();
    // The closing bracket is still in the text: "m_BlendShapeWeights.Array.data[3]" passes on
    // "3]".
    const int32_t index = StringToInt(path.substr(kWeightsPathPrefix.size()));
    SkinnedMeshRenderer* renderer = TargetRenderer(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return core::string();
    const std::vector<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    // Comparing as int64_t keeps a negative index negative, so -1 gets past this test and yields
    // the bare prefix. With 3 channels, index 3 is refused.
    if (index >= static_cast<int64_t>(channels.size()))
        return core::string();
    core::string attribute(kBlendShapePrefix.data(), kBlendShapePrefix.size());
    // A channel whose name has no characters pointer also yields the bare prefix.
    if (index >= 0 && channels[static_cast<size_t>(index)].name.c_str() != nullptr)
        attribute += channels[static_cast<size_t>(index)].name.c_str();
    return attribute;
}

core::string BlendshapePropertyBinding::BoundToPropertyPath(const BoundCurve& curve) const
{
    // Built from the index alone, with no check against a mesh: 3 gives
    // "m_BlendShapeWeights.Array.data[3]".
    core::string path(kWeightsPathPrefix.data(), kWeightsPathPrefix.size());
    path += std::to_string(curve.boundIndex).c_str();
    path += "]";
    return path;
}

void RegisterBlendshapePropertyBinding()
{
    IAnimationInterface* animation = GetAnimationInterface();
    // A repeated call does nothing, so the first object is neither leaked nor registered twice.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(BlendshapePropertyBinding), alignof(BlendshapePropertyBinding)))
        BlendshapePropertyBinding();
    animation->RegisterBinding(TypeOf<SkinnedMeshRenderer>(), kBlendshapePropertyBindingKind, s_Binding);
}

void UnregisterBlendshapePropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    // Placement new made the object, so destruction and freeing are separate steps. Nulling the
    // pointer lets a later registration make a new one.
    s_Binding->~BlendshapePropertyBinding();
    VELTO_FREE(kMemAnimation, s_Binding);
    s_Binding = nullptr;
}

const BlendshapePropertyBinding* GetBlendshapePropertyBinding()
{
    return s_Binding;
}
