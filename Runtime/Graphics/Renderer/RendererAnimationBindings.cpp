/*
 * Lets animation curves drive a renderer's material slots, its material properties, its shadow
 * receiving and its sorting order. GenerateBinding turns a curve's path into an attribute number,
 * GetBindingValueType turns that attribute into the index kept in the bound curve, and the value
 * getters and setters decode that index on use. Initialize creates the three binding objects held
 * in the file's statics and registers them for the Renderer type; Cleanup destroys them.
 */
#include "Runtime/Graphics/Renderer/RendererAnimationBindings.h"

#include <new>
#include <string_view>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/Binding/GenericPropertyBinding.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Renderer/RendererAnimationPaths.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
RendererAnimationBinding* s_MaterialSlotBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialPropertyBinding = nullptr;
GenericPropertyBindingT* s_GenericBinding = nullptr;
FastPropertyName s_EmissionColor;

// Null when the curve has no target or the target is not a Renderer. The callers treat that as
// nothing to do: setters return and getters give 0 or no instance id.
Renderer* TargetRenderer(const BoundCurve& curve)
{
    Object* target = curve.targetObject;
    return target != nullptr && target->IsDerivedFrom<Renderer>() ? static_cast<Renderer*>(target) : nullptr;
}

// A slot index of the renderer's materials (negative indices never are).
bool IsMaterialSlot(const Renderer& renderer, int32_t index)
{
    return index >= 0 && index < renderer.GetMaterialCount();
}

// A bound material-property index taken apart. The name holds the property's id, not its name
// hash, because GetBindingValueType has already swapped one for the other.
struct PackedProperty
{
    FastPropertyName name;
    uint32_t component;
    uint32_t kind;
};

// The index is made unsigned before shifting, so a set top bit is not smeared into the kind. The
// low bits are the property id, then come two bits of component (0 to 3), and what remains above
// is the kind.
PackedProperty Unpack(int32_t bound)
{
    const uint32_t value = static_cast<uint32_t>(bound);
    PackedProperty property;
    property.name.index = static_cast<int32_t>(value & kRendererMaterialPropertyMask);
    property.component = (value >> kRendererMaterialComponentShift) & 3u;
    property.kind = value >> kRendererMaterialKindShift;
    return property;
}

// Unlike the curve functions, the four generic accessors cast without checking the type. They rely
// on being registered for Renderer targets.
float ReceiveShadows(Object& target)
{
    return static_cast<Renderer&>(target).GetReceiveShadows() ? 1.0f : 0.0f;
}

// Anything further than 0.001 from zero counts as true: 0.5 switches shadows on, 0.0005 switches
// them off. NaN fails both comparisons and gives false.
void SetReceiveShadows(Object& target, float value)
{
    static_cast<Renderer&>(target).SetReceiveShadows(value < -0.001f || value > 0.001f);
}

float SortingOrder(Object& target)
{
    return static_cast<float>(static_cast<Renderer&>(target).GetSortingOrder());
}

// The curve is a float while the order is a 16-bit integer, so the value is rounded by
// AnimatedSortingOrder first.
void SetSortingOrder(Object& target, float value)
{
    static_cast<Renderer&>(target).SetSortingOrder(AnimatedSortingOrder(value));
}

// Placement new into memory of the animation label, so the object must be released through
// DeleteAnimationObject and not with a plain delete.
template <class T> T* NewAnimationObject()
{
    return new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(T), alignof(T))) T();
}

// Runs the destructor by hand, frees under the label used for the allocation, and nulls the
// caller's pointer, so a second call does nothing.
template <class T> void DeleteAnimationObject(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    VELTO_FREE(kMemAnimation, object);
    object = nullptr;
}
} // namespace

// The slot is checked on each write because the material count can change after binding. An index
// past the end is skipped quietly here, where SetMaterial would report an error.
void RendererAnimationBinding::SetPPtrValue(const BoundCurve& curve, InstanceID value) const
{
    if (Renderer* renderer = TargetRenderer(curve))
        if (IsMaterialSlot(*renderer, curve.boundIndex))
            renderer->SetMaterial(value, curve.boundIndex);
}

InstanceID RendererAnimationBinding::GetPPtrValue(const BoundCurve& curve) const
{
    Renderer* renderer = TargetRenderer(curve);
    if (renderer == nullptr || !IsMaterialSlot(*renderer, curve.boundIndex))
        return kInstanceIDNone;
    return renderer->GetMaterial(curve.boundIndex);
}

bool RendererAnimationBinding::GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const
{
    int32_t slot = 0;
    if (!ParseRendererMaterialSlotPath(std::string_view(attribute.c_str(), attribute.size()), isReference, slot))
        return false;
    // Stored unsigned and cast back unchanged in GetBindingValueType, so the slot itself is the
    // bound index and no lookup is needed.
    outBinding.attribute = static_cast<uint32_t>(slot);
    return true;
}

AnimationValueType RendererAnimationBinding::GetBindingValueType(Object* /*target*/, const GenericBinding& binding,
                                                                 int32_t& outBoundIndex) const
{
    outBoundIndex = static_cast<int32_t>(binding.attribute);
    return AnimationValueType::Reference(TypeOf<Material>());
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& curve) const
{
    Renderer* renderer = TargetRenderer(curve);
    if (renderer == nullptr)
        return 0.0f;
    const PackedProperty property = Unpack(curve.boundIndex);
    // Float is the highest kind, so a larger number is no known kind and reads 0.
    if (property.kind > kRendererMaterialFloat)
        return 0.0f;
    // Vector and colour components are read the same way; the difference between them matters only
    // when writing.
    const bool vector = property.kind != kRendererMaterialFloat;
    if (const ShaderPropertySheet* block = renderer->GetCustomProperties())
    {
        const int32_t position = vector ? block->FindVectorPropertyIndex(property.name) : block->FindFloatPropertyIndex(property.name);
        if (position >= 0)
            return vector ? block->GetColor(position)[static_cast<int>(property.component)] : block->GetFloat(position);
    }
    // Slots are searched in order and empty ones skipped. The first material with the property
    // decides, even if later ones hold other values.
    for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterial(slot)).Get();
        if (material == nullptr || !material->HasProperty(property.name))
            continue;
        return vector ? material->GetColor(property.name)[static_cast<int>(property.component)] : material->GetFloat(property.name);
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& curve, float value) const
{
    Renderer* renderer = TargetRenderer(curve);
    if (renderer == nullptr)
        return;
    const PackedProperty property = Unpack(curve.boundIndex);
    // The sheet is private to this renderer, so the write does not reach another holder of a
    // formerly shared one.
    ShaderPropertySheet* block = renderer->GetWritablePropertySheet();
    if (block == nullptr)
        return;
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    switch (property.kind)
    {
    case kRendererMaterialVectorComponent:
        block->SetVectorComponent(property.name, static_cast<int32_t>(property.component), zero, 0, value);
        break;
    case kRendererMaterialColorComponent:
        block->SetVectorComponent(property.name, static_cast<int32_t>(property.component), zero, kShaderPropFlagColor, value);
        break;
    case kRendererMaterialFloat:
        block->SetFloat(property.name, 0, value);
        break;
    default:
        return;
    }
    // The hash has to follow the contents, so it is recomputed after a write; the unknown kind
    // returns earlier because it wrote nothing.
    block->ComputeHash();
}

bool RendererMaterialAnimationBinding::GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const
{
    uint32_t packed = 0;
    std::string_view name;
    if (!ParseRendererMaterialPropertyPath(std::string_view(attribute.c_str(), attribute.size()), isReference, packed, name))
        return false;
    // Registered so that binding finds the property by its hash.
    FastPropertyName registered;
    // The name is a view into the attribute's text and may be followed by a component such as
    // ".r", so it is copied to get a terminated string.
    registered.Init(core::string(name.data(), name.size()).c_str());
    outBinding.attribute = packed;
    return true;
}

// Swaps the name hash in the low bits for the property's id and keeps the component and kind bits
// above. With id 57, the green component of a colour stays component 1 of the colour kind, now on
// property 57. A hash with no known property gets all property bits set.
AnimationValueType RendererMaterialAnimationBinding::GetBindingValueType(Object* /*target*/, const GenericBinding& binding,
                                                                         int32_t& outBoundIndex) const
{
    const int id = FindPropertyIdByNameHash(binding.attribute & kRendererMaterialPropertyMask);
    const uint32_t property = id >= 0 ? static_cast<uint32_t>(id) & kRendererMaterialPropertyMask : kRendererMaterialPropertyMask;
    outBoundIndex = static_cast<int32_t>((binding.attribute & ~kRendererMaterialPropertyMask) | property);
    return AnimationValueType::Float();
}

void RendererAnimationBindings::Initialize()
{
    s_EmissionColor.Init("_EmissionColor");
    IAnimationInterface* animation = GetAnimationInterface();
    // An existing slot binding means the set was already made, so a repeated call neither
    // allocates nor registers again.
    if (animation == nullptr || s_MaterialSlotBinding != nullptr)
        return;
    s_MaterialSlotBinding = NewAnimationObject<RendererAnimationBinding>();
    s_MaterialPropertyBinding = NewAnimationObject<RendererMaterialAnimationBinding>();
    s_GenericBinding = NewAnimationObject<GenericPropertyBindingT>();
    s_GenericBinding->Register("m_ReceiveShadows", AnimationValueType::Bool(), &ReceiveShadows, &SetReceiveShadows, 0);
    s_GenericBinding->Register("m_SortingOrder", AnimationValueType::Float(), &SortingOrder, &SetSortingOrder, 1);
    animation->RegisterBinding(TypeOf<Renderer>(), kRendererMaterialSlotBindingKind, s_MaterialSlotBinding);
    animation->RegisterBinding(TypeOf<Renderer>(), kRendererMaterialPropertyBindingKind, s_MaterialPropertyBinding);
    animation->RegisterBinding(TypeOf<Renderer>(), kRendererGenericBindingKind, s_GenericBinding);
}

// The statics own the objects. Nulling them also lets a later Initialize build a new set.
void RendererAnimationBindings::Cleanup()
{
    DeleteAnimationObject(s_MaterialSlotBinding);
    DeleteAnimationObject(s_MaterialPropertyBinding);
    DeleteAnimationObject(s_GenericBinding);
}

const RendererAnimationBinding* RendererAnimationBindings::GetMaterialSlotBinding()
{
    return s_MaterialSlotBinding;
}

const RendererMaterialAnimationBinding* RendererAnimationBindings::GetMaterialPropertyBinding()
{
    return s_MaterialPropertyBinding;
}

const GenericPropertyBindingT* RendererAnimationBindings::GetGenericBinding()
{
    return s_GenericBinding;
}
