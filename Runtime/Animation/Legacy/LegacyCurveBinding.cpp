/*
 * Turns the textual targets of legacy animation curves into bound properties and writes sampled
 * floats through them. LegacyCurveBindingSet gives each unique key an index,
 * BindLegacyCurveBindings resolves the keys under a root into an array ordered by those indices,
 * and CompactBound then drops the failures and renumbers both sides together. Map values and array
 * positions must stay in step throughout. Material targets travel packed: the parser folds kind,
 * property id and component into one word, and WriteLegacyBoundFloat unpacks it again at each
 * write.
 */
#include "Runtime/Animation/Legacy/LegacyCurveBinding.h"

#include <cstring>
#include <utility>

#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
// A null text equals an empty one, which keeps this in line with HashText.
bool SameText(const core::string* a, const core::string* b)
{
    if (a == b)
        return true;
    const size_t sizeA = a != nullptr ? a->size() : 0;
    const size_t sizeB = b != nullptr ? b->size() : 0;
    if (sizeA != sizeB)
        return false;
    // The size test comes first because one pointer can still be null here when the other text is
    // empty.
    return sizeA == 0 || std::memcmp(a->c_str(), b->c_str(), sizeA) == 0;
}

// Null hashes as zero bytes of input, just like an empty text. Keys that SameText calls equal must
// get equal hashes, or the map would store them twice.
uint32_t HashText(const core::string* text)
{
    if (text == nullptr)
        return ComputeXXHash32("", 0, kXXHashDefaultSeed);
    return ComputeXXHash32(text->c_str(), text->size(), kXXHashDefaultSeed);
}

const core::string& TextOf(const core::string* text)
{
    // The fallback is static so that the returned reference outlives the call.
    static const core::string empty;
    return text != nullptr ? *text : empty;
}

// These are the names BindLegacyAttribute turns into transform kinds. A channel added there but
// not here would bind without its transform being marked for the topmost walk.
bool IsTransformChannel(const core::string& attribute)
{
    return attribute == "m_LocalRotation" || attribute == "m_LocalEuler" || attribute == "m_LocalPosition" || attribute == "m_LocalScale";
}

// "[N]." material prefix, property name, optional "." suffix.
bool BindMaterialAttribute(Renderer& renderer, const core::string& attribute, LegacyBoundProperty& out)
{
    // For example "[2]._Color.g" reads index 2, moves position to 4, takes "_Color" as the name
    // and ends with kind 15, component 1. Without the bracket prefix the material index is 0.
    const char* text = attribute.c_str();
    const size_t length = attribute.size();
    size_t position = 0;
    uint32_t materialIndex = 0;
    if (length > 0 && text[0] == '[')
    {
        position = 1;
        const size_t digitsStart = position;
        while (position < length && text[position] >= '0' && text[position] <= '9')
        {
            materialIndex = materialIndex * 10 + uint32_t(text[position] - '0');
            // Testing after each digit keeps the sum far from overflow: the largest value reached
            // is 16777215 * 10 + 9, which fits in 32 bits.
            if (materialIndex > 0xFFFFFF)
                return false;
            ++position;
        }
        // Rejects "[]." for its missing digits and "[3]" for its missing dot. The length test
        // comes before the two reads so that both stay inside the text.
        if (position == digitsStart || position + 1 >= length || text[position] != ']' || text[position + 1] != '.')
            return false;
        position += 2;
    }
    const char* nameStart = text + position;
    // The name ends at the first dot; later dots belong to the suffix.
    const char* dot = static_cast<const char*>(std::memchr(nameStart, '.', length - position));
    const core::string name(nameStart, dot != nullptr ? size_t(dot - nameStart) : length - position);
    if (name.empty())
        return false;
    const int32_t propertyID = ShaderPropertyIdFromName(name.c_str());

    int32_t kind = 0;
    int32_t component = 0;
    // Without a suffix the property is written as one whole float, with component 0.
    if (dot == nullptr)
        kind = kBoundRendererMaterialFirst;
    else
    {
        const char* suffix = dot + 1;
        const size_t suffixLength = size_t(text + length - suffix);
        // A trailing dot leaves an empty suffix, and the zero character then falls to the default
        // case and fails.
        const char first = suffixLength > 0 ? suffix[0] : '\0';
        const char last = text[length - 1];
        // The first letter picks the case. The letters r, g, b, a and x, y, z, w share components
        // 0 to 3 of kind 15, and r must stand alone. For o and s the last character of the
        // attribute decides: s gives 0 for x and otherwise 1, o gives 2 for x and otherwise 3.
        switch (first)
        {
        case 'a':
            kind = 15, component = 3;
            break;
        case 'b':
            kind = 15, component = 2;
            break;
        case 'g':
            kind = 15, component = 1;
            break;
        case 'x':
            kind = 15, component = 0;
            break;
        case 'y':
            kind = 15, component = 1;
            break;
        case 'z':
            kind = 15, component = 2;
            break;
        case 'w':
            kind = 15, component = 3;
            break;
        case 'r':
            if (suffixLength != 1)
                return false;
            kind = 15, component = 0;
            break;
        case 'o':
            kind = 16, component = last == 'x' ? 2 : 3;
            break;
        case 's':
            kind = 16, component = last == 'x' ? 0 : 1;
            break;
        default:
            return false;
        }
    }
    (void)renderer;
    // Kind 15, property id 10 and component 1 pack to 15 + (10 << 5) + (1 << 29) = 536871247. The
    // component ends at bit 30, so the word stays non-negative.
    out.kind = PackLegacyMaterialKind(kind, propertyID, component);
    // The address is a number here and must not be dereferenced. Index 0 makes it null, so a null
    // address does not mean unbound; kind decides that.
    out.address = reinterpret_cast<void*>(uintptr_t(materialIndex));
    return true;
}

// Gives null for an object that is neither a transform, a game object nor another component, and
// BindPlainField then fails.
Transform* TransformOf(Object& target)
{
    if (target.IsDerivedFrom(TypeOf<Transform>()))
        return static_cast<Transform*>(&target);
    if (target.IsDerivedFrom(TypeOf<GameObject>()))
        return static_cast<GameObject&>(target).GetTransformPtr();
    if (target.IsDerivedFrom(TypeOf<Component>()))
        return static_cast<Component&>(target).GetTransformPtr();
    return nullptr;
}

bool BindPlainField(AnimationBindingCache& cache, const Type* type, Object& target, const core::string& attribute, InstanceID script,
                    LegacyBoundProperty& out)
{
    Transform* transform = TransformOf(target);
    if (transform == nullptr)
        return false;
    GenericBinding binding;
    // The path is empty because the search starts at the target's own transform.
    CreateGenericBinding(cache, core::string(), type, script, attribute, false, binding);
    BoundProperty property;
    if (BindGenericBinding(cache, binding, *transform, property).IsNone() || !property.IsBound())
        return false;
    // Copied only after success, so a failed attempt leaves out unchanged. The target is the
    // object the cache found, which the caller must keep in preference to its own.
    out.address = property.address;
    out.kind = property.kind;
    out.customBinding = property.customBinding;
    out.target = property.target;
    return true;
}

// Stops at the first marked transform on each branch. With a marked child below a marked parent
// the list receives the parent alone.
void CollectTopmostAnimated(Transform& transform, const PointerHashMap<Transform*, bool>& marked, dynamic_array<Transform*>& list)
{
    if (marked.Find(&transform) != marked.end())
    {
        list.push_back(&transform);
        return;
    }
    for (Transform* child : transform.GetChildren())
        CollectTopmostAnimated(*child, marked, list);
}
} // namespace

// Both hashes must have been computed already. Type and script do not enter the hash, so keys that
// differ only there share it and are told apart by these comparisons.
bool operator==(const LegacyCurveBindingKey& a, const LegacyCurveBindingKey& b)
{
    return a.hash == b.hash && a.type == b.type && a.script == b.script && SameText(a.path, b.path) && SameText(a.attribute, b.attribute);
}

void ComputeLegacyCurveBindingHash(LegacyCurveBindingKey& key)
{
    // Exclusive-or ignores order, so swapping path and attribute gives the same hash; the text
    // comparison separates such keys.
    uint32_t hash = HashText(key.path) ^ HashText(key.attribute) ^ uint32_t(TypeOf<Transform>()->GetPersistentTypeID());
    // Zero is reserved for a hash not yet computed, which Add and Find test for.
    if (hash < 2)
        hash = 2;
    key.hash = hash;
}

int32_t LegacyCurveBindingSet::Add(LegacyCurveBindingKey key)
{
    if (key.hash == 0)
        ComputeLegacyCurveBindingHash(key);
    // The current count is the index a new key gets; an equal stored key keeps its value. After
    // CompactBound that value can be -1 for a key that did not bind.
    const auto [it, added] = m_Map.Insert(key, m_Count);
    if (added)
        ++m_Count;
    return it->value;
}

std::optional<int32_t> LegacyCurveBindingSet::Find(LegacyCurveBindingKey key) const
{
    if (key.hash == 0)
        ComputeLegacyCurveBindingHash(key);
    const auto it = m_Map.Find(key);
    if (it == m_Map.end() || it->value < 0)
        return std::nullopt;
    return it->value;
}

// For slots bound, unbound, bound the renumbering is 0, -1, 1: the array shrinks to two entries
// and the key that had index 2 now has 1.
void LegacyCurveBindingSet::CompactBound(dynamic_array<LegacyBoundProperty>& bound)
{
    dynamic_array<int32_t> renumbered(kMemTempAlloc);
    renumbered.resize_initialized(bound.size(), -1);
    // Uses the caller's memory label because this array replaces the caller's at the end.
    dynamic_array<LegacyBoundProperty> compact(bound.get_memory_label());
    compact.reserve(bound.size());
    for (size_t i = 0; i < bound.size(); ++i)
    {
        if (bound[i].kind == kBoundUnbound)
            continue;
        renumbered[i] = int32_t(compact.size());
        compact.push_back(bound[i]);
    }
    for (auto& bucket : m_Map)
    {
        const int32_t index = bucket.value;
        // A key dropped by an earlier compaction already holds -1 and keeps it.
        bucket.value = index >= 0 && size_t(index) < renumbered.size() ? renumbered[index] : -1;
    }
    // The next new key must follow the last dense entry. The map still holds the dropped keys, so
    // size() can now be larger than this count.
    m_Count = int32_t(compact.size());
    bound = std::move(compact);
}

// The transform, material and game object cases leave out.target alone, so the caller fills it in;
// a plain field brings its own target. A transform attribute outside the four channels falls
// through to the plain field lookup.
bool BindLegacyAttribute(AnimationBindingCache& cache, const Type* type, Object& target, const core::string& attribute, InstanceID script,
                         LegacyBoundProperty& out)
{
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Transform>()) && target.IsDerivedFrom(TypeOf<Transform>()))
    {
        int32_t kind = kBoundUnbound;
        if (attribute == "m_LocalPosition")
            kind = kBoundTransformPosition;
        else if (attribute == "m_LocalRotation")
            kind = kBoundTransformRotation;
        else if (attribute == "m_LocalScale")
            kind = kBoundTransformScale;
        else if (attribute == "m_LocalEuler")
            kind = kBoundTransformEuler;
        if (kind != kBoundUnbound)
        {
            out.kind = kind;
            out.address = &target;
            return true;
        }
    }
    else if (type == TypeOf<Material>())
    {
        if (!target.IsDerivedFrom(TypeOf<Renderer>()))
            return false;
        return BindMaterialAttribute(static_cast<Renderer&>(target), attribute, out);
    }
    else if (type == TypeOf<GameObject>())
    {
        if (attribute != "m_IsActive" || !target.IsDerivedFrom(TypeOf<GameObject>()))
            return false;
        out.kind = kBoundGameObjectActive;
        out.address = &target;
        return true;
    }
    return BindPlainField(cache, type, target, attribute, script, out);
}

void BindLegacyCurveBindings(AnimationBindingCache& cache, const LegacyCurveBindingSet& set, Transform& root,
                             dynamic_array<LegacyBoundProperty>& bound, dynamic_array<Transform*>& animatedTransforms)
{
    // Sized by all keys, so the indices of a freshly filled set each have a slot.
    bound.resize_initialized(set.size(), LegacyBoundProperty());
    animatedTransforms.clear();
    // The transforms a channel curve drives, for the topmost walk below.
    PointerHashMap<Transform*, bool> marked(kMemTempAlloc);

    for (const auto& bucket : set.GetMap())
    {
        if (bucket.value < 0 || size_t(bucket.value) >= bound.size())
            continue;
        LegacyBoundProperty& entry = bound[bucket.value];
        // Clears what an earlier binding left in a reused slot; stateMask is not touched.
        entry.Unbind();
        const LegacyCurveBindingKey& key = bucket.key;
        const core::string& path = TextOf(key.path);
        const core::string& attribute = TextOf(key.attribute);
        // An empty path means the root itself. A path that leads nowhere leaves the slot unbound.
        Transform* transform = path.empty() ? &root : FindRelativeTransformWithPath(root, path.c_str(), false);
        if (transform == nullptr || key.type == nullptr)
            continue;

        Object* target = nullptr;
        // Inside the loop body this flag hides the array parameter of the same name; the array is
        // reached through entry.
        bool bound = false;
        // The key's type decides which object at the path is the target. Animator keys are skipped
        // and stay unbound.
        if (key.type == TypeOf<GameObject>())
        {
            target = transform->GetGameObjectPtr();
            bound = target != nullptr && BindLegacyAttribute(cache, key.type, *target, attribute, key.script, entry);
        }
        else if (key.type == TypeOf<Animator>())
            continue;
        else if (key.type->IsDerivedFrom(TypeOf<Transform>()))
        {
            target = transform;
            bound = BindLegacyAttribute(cache, key.type, *target, attribute, key.script, entry);
        }
        else if (key.type == TypeOf<Material>())
        {
            // A material curve targets the renderer beside the transform, since materials are
            // reached through it at write time.
            GameObject* gameObject = transform->GetGameObjectPtr();
            target = gameObject != nullptr ? gameObject->QueryComponent<Renderer>() : nullptr;
            bound = target != nullptr && BindLegacyAttribute(cache, key.type, *target, attribute, key.script, entry);
        }
        else
        {
            GenericBinding binding;
            CreateGenericBinding(cache, path, key.type, key.script, attribute, false, binding);
            BoundProperty property;
            if (!BindGenericBinding(cache, binding, *transform, property).IsNone() && property.IsBound())
            {
                entry.address = property.address;
                entry.kind = property.kind;
                entry.customBinding = property.customBinding;
                target = property.target;
                bound = true;
            }
        }
        if (!bound)
        {
            // The slot stays in the array as unbound, so the indices still match the set until
            // CompactBound removes it.
            entry.Unbind();
            continue;
        }
        // A target supplied by the binding cache wins over the object looked up here.
        if (entry.target == nullptr)
            entry.target = target;
        entry.targetInstanceID = entry.target != nullptr ? entry.target->GetInstanceID() : kInstanceIDNone;
        if (entry.target != nullptr && entry.target->IsDerivedFrom(TypeOf<Transform>()) && IsTransformChannel(attribute))
            marked.Insert(static_cast<Transform*>(entry.target), true);
    }
    // Runs after the loop because a parent may be marked later than its child.
    CollectTopmostAnimated(root, marked, animatedTransforms);
}

bool WriteLegacyBoundFloat(const LegacyBoundProperty& property, float value)
{
    const int32_t lowKind = LegacyLowKind(property.kind);
    // A custom binding is taken whatever its kind. Packed material words keep at least 14 in their
    // low bits, so they do not pass the range test for plain kinds.
    if (property.customBinding != nullptr || (property.kind >= 0 && property.kind < kBoundRendererMaterialFirst))
    {
        BoundProperty plain;
        plain.address = property.address;
        plain.kind = static_cast<BoundValueKind>(property.kind);
        plain.customBinding = property.customBinding;
        plain.target = property.target;
        WriteBoundFloat(plain, value);
        return true;
    }
    if (lowKind < kBoundRendererMaterialFirst || lowKind > kBoundRendererMaterialLast || property.target == nullptr)
        return false;
    // The cast relies on BindLegacyAttribute, which accepts material keys for renderers only.
    auto& renderer = static_cast<Renderer&>(*property.target);
    const auto materialIndex = static_cast<int32_t>(reinterpret_cast<uintptr_t>(property.address));
    // The renderer may have fewer materials now than when the key was bound: index 2 on a renderer
    // with two materials writes nothing.
    if (materialIndex < 0 || materialIndex >= renderer.GetMaterialCount())
        return false;
    Material* material = renderer.GetInstantiatedMaterial(materialIndex, 0);
    if (material == nullptr)
        return false;
    FastPropertyName name;
    // The id was resolved from the name at bind time, so no text lookup happens per write.
    name.index = LegacyMaterialPropertyID(property.kind);
    const int32_t component = LegacyMaterialComponent(property.kind);
    // The range test above leaves 14 to 16, so the default case stands for 16.
    switch (lowKind)
    {
    case 14:
        material->SetFloat(name, value);
        break;
    case 15:
        material->SetColorComponent(name, component, value);
        break;
    default:
        material->SetTextureScaleOffsetComponent(name, component, value);
        break;
    }
    return true;
}
