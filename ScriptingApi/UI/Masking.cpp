/*
 * Clips UI graphics in two ways: by stencil bits, where a mask draws its shape into the stencil
 * buffer and graphics below test against it, and by rectangle, where a graphic registers with an
 * enclosing rect mask. Changes travel downwards: a mask notifies the components below it, which
 * drop cached state and mark their material dirty, and a later GetModifiedMaterial call counts the
 * enclosing masks and asks for a matching stencil material. Those materials sit in one shared,
 * reference-counted list, so holders must pair Add with Remove. Canvases that override sorting
 * bound both kinds of search.
 */
#include "ScriptingApi/UI/Masking.h"

#include <string>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/UI/UIShaderProperties.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/UI/RectMask2D.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UI/UIDestroyUtility.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// These numbers reach the shaders as plain integers through SetInt, so they have to stay equal to
// the values the shaders' stencil state expects.
constexpr int32_t kStencilKeep = 0;
constexpr int32_t kStencilZero = 1;
constexpr int32_t kStencilReplace = 2;
constexpr int32_t kCompareEqual = 3;
constexpr int32_t kCompareAlways = 8;
// Four bits, one per colour channel: 15 writes them all, while 0 gives a draw that changes the
// stencil and leaves the picture alone.
constexpr int32_t kColorMaskAll = 15;
// The stencil buffer has 8 bits, one per mask level.
constexpr int32_t kStencilBits = 8;

StencilMaterialStatics& StencilStatics()
{
    return *managed::GetStatics<StencilMaterialStatics>();
}

// Liveness is decided by the engine's own conversion to bool rather than by a pointer test, so a
// reference that is set can still count as dead.
bool IsLiveObject(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

Ref<managed::String> StencilText(const std::string& text)
{
    return managed::String::Create(std::string_view(text));
}

Ref<Transform> TransformOf(Component* component)
{
    return managed::As<Transform>(component->get_transform().Get());
}

// Calls `each` with every live component below `mask`'s object (not on it)
// that implements I.
template <class I, class Each> void ForEachBelow(Component* mask, Each each)
{
    // The search for children also returns components on the mask's own object, so its object is
    // kept here to filter those out in the loop.
    Ref<GameObject> own = mask->get_gameObject();
    WithPooledList<Component>(
        [&](ListOf<Component>& components)
        {
            mask->GetComponentsInChildren<Component>(&components);
            for (int32_t i = 0; i < components.GetCount(); ++i)
            {
                Ref<Component> component = components.GetItem(i);
                if (!IsLiveObject(component.Get()) ||
                    VeltoEngine::Object::op_Equality(component->get_gameObject().Get(), own.Get()))
                    continue;
                // The cast gives an empty reference for a component that does not implement I,
                // which skips it.
                if (Ref<I> target = managed::As<I>(component.Get()))
                    each(*target);
            }
        });
}

// A canvas that sorts on its own and does not hold the mask cuts the mask
// off from what lies below that canvas.
bool SeparatedByOverrideSorting(ListOf<Canvas>& canvases, Transform* maskTransform)
{
    // Take canvas A holding mask M, which holds canvas B, which holds a graphic. Seen from the
    // graphic the list has B and A. B is not an ancestor of M, so if B overrides sorting the
    // result is true and M does not reach the graphic. A holds M, so its own sorting setting does
    // not matter. An empty list gives false.
    for (int32_t i = canvases.GetCount() - 1; i >= 0; --i)
    {
        Ref<Canvas> canvas = canvases.GetItem(i);
        if (!MaskUtility::IsDescendantOrSelf(TransformOf(canvas.Get()).Get(), maskTransform) && canvas->get_overrideSorting())
            return true;
    }
    return false;
}
} // namespace

void IRectClippable::Describe(managed::ClassBuilder<IRectClippable>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kUINamespace, "IRectClippable", kUIAssembly);
    d.Method<&IRectClippable::get_gameObject>("get_gameObject", kAbstract);
    d.Method<&IRectClippable::RecalculateClipping>("RecalculateClipping", kAbstract);
    d.Method<&IRectClippable::get_rectTransform>("get_rectTransform", kAbstract);
    d.Method<&IRectClippable::Cull>("Cull", kAbstract).Params({"clipRect", "validRect"});
    d.Method<&IRectClippable::SetClipRect>("SetClipRect", kAbstract).Params({"clipRect", "validRect"});
}
MANAGED_CLASS_DEFINE(IRectClippable)

void IStencilMaskable::Describe(managed::ClassBuilder<IStencilMaskable>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "IStencilMaskable", kUIAssembly);
    d.Method<&IStencilMaskable::RecalculateMasking>("RecalculateMasking", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IStencilMaskable)

void StencilMaterialEntry::Describe(managed::ClassBuilder<StencilMaterialEntry>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "StencilMaterial/MatEntry", kUIAssembly).Flags(kTypeSealed);
    // The registered names are what managed code sees and differ from the C++ members in places,
    // as here, so renaming a member must leave the string alone.
    d.Field("baseMat", &StencilMaterialEntry::baseMaterial, kFieldPublic);
    d.Field("customMat", &StencilMaterialEntry::customMaterial, kFieldPublic);
    d.Field("count", &StencilMaterialEntry::refCount, kFieldPublic);
    d.Field("stencilId", &StencilMaterialEntry::stencilId, kFieldPublic);
    d.Field("operation", &StencilMaterialEntry::operation, kFieldPublic);
    d.Field("compareFunction", &StencilMaterialEntry::compareFunction, kFieldPublic);
    d.Field("readMask", &StencilMaterialEntry::readMask, kFieldPublic);
    d.Field("writeMask", &StencilMaterialEntry::writeMask, kFieldPublic);
    d.Field("useAlphaClip", &StencilMaterialEntry::useAlphaClip, kFieldPublic);
    d.Field("colorMask", &StencilMaterialEntry::colorMask, kFieldPublic);
}
MANAGED_CLASS_DEFINE(StencilMaterialEntry)

void StencilMaterial::Describe(managed::ClassBuilder<StencilMaterial>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Abstract and sealed together is how the runtime's metadata marks a static class: it can be
    // neither created nor derived from.
    d.Name(kUINamespace, "StencilMaterial", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.StaticField("m_List", &StencilMaterialStatics::m_Entries, kFieldPrivate);
    // Add has three overloads, so each registration spells out the full signature to pick one; a
    // bare &StencilMaterial::Add would be ambiguous.
    d.Method<Ref<Material>(Material*, int32_t), &StencilMaterial::Add>("Add", kStatic).Params({"baseMat", "stencilID"});
    d.Method<Ref<Material>(Material*, int32_t, int32_t, int32_t, int32_t), &StencilMaterial::Add>("Add", kStatic)
        .Params({"baseMat", "stencilID", "operation", "compareFunction", "colorWriteMask"});
    d.Method<Ref<Material>(Material*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t), &StencilMaterial::Add>("Add", kStatic)
        .Params({"baseMat", "stencilID", "operation", "compareFunction", "colorWriteMask", "readMask", "writeMask"});
    d.Method<&StencilMaterial::Remove>("Remove", kStatic).Params({"customMat"});
    d.Method<&StencilMaterial::ClearAll>("ClearAll", kStatic);
}
MANAGED_CLASS_DEFINE(StencilMaterial)

void StencilMaterialStatics::Describe(managed::ClassBuilder<StencilMaterialStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "StencilMaterial/Statics", kUIAssembly);
    d.Field("m_List", &StencilMaterialStatics::m_Entries, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(StencilMaterialStatics)

void StencilMaterialStatics::Initialize()
{
    // Entries() dereferences this list without a null test, so it must exist before the first call
    // to Add, Remove or ClearAll.
    m_Entries = managed::New<StencilMaterial::EntryList>();
}

StencilMaterial::EntryList& StencilMaterial::Entries()
{
    return *StencilStatics().m_Entries;
}

Ref<Material> StencilMaterial::Add(Material*, int32_t)
{
    return Ref<Material>();
}

Ref<Material> StencilMaterial::Add(Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                                   int32_t colorWriteMask)
{
    // Masks of 255 let the draw read and write all 8 stencil bits.
    return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
}

// Returns a copy of baseMat set up with the given stencil state, shared between callers that ask
// for the same settings. Each call that yields such a copy takes one count, which the caller gives
// back through Remove. When no copy is needed or possible the result is baseMat itself, and no
// count is taken.
Ref<Material> StencilMaterial::Add(Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                                   int32_t colorWriteMask, int32_t readMask, int32_t writeMask)
{
    // With no stencil bits to test and all channels written, a copy would change nothing, so id 0
    // with colour mask 15 gives back baseMat. Id 0 with colour mask 0 goes on, because hiding the
    // colour still needs a copy. A null or dead base is also returned as it came.
    if ((stencilID <= 0 && colorWriteMask == kColorMaskAll) || !IsLiveObject(baseMat))
        return Ref<Material>(baseMat);

    static constexpr const char* kRequired[] = {
        UIShaderProperties::kStencilReference, UIShaderProperties::kStencilOperation, UIShaderProperties::kStencilComparison,
        UIShaderProperties::kStencilReadMask,  UIShaderProperties::kStencilWriteMask, UIShaderProperties::kColorMask};
    for (const char* property : kRequired)
    {
        // All six properties are needed. The first one missing is reported and the base material
        // is returned, so the graphic still draws, but without the stencil settings.
        if (baseMat->HasProperty(managed::String::Create(property).Get()))
            continue;
        const std::string message = std::string("Material ") + managed::String::ToUTF8(baseMat->get_name().Get()).c_str() +
                                    " cannot be used with a mask: its shader has no " + property + " property.";
        LogFromApi(ApiLogKind::Warning, message.c_str(), baseMat);
        return Ref<Material>(baseMat);
    }

    EntryList& entries = Entries();
    for (int32_t i = 0; i < entries.GetCount(); ++i)
    {
        Ref<StencilMaterialEntry> entry = entries.GetItem(i);
        // The key is the base material plus all six numbers. useAlphaClip is left out because it
        // follows from operation and writeMask, which are compared already.
        if (VeltoEngine::Object::op_Equality(entry->baseMaterial.Get(), baseMat) && entry->stencilId == stencilID &&
            entry->operation == operation && entry->compareFunction == compareFunction && entry->readMask == readMask &&
            entry->writeMask == writeMask && entry->colorMask == colorWriteMask)
        {
            ++entry->refCount;
            return entry->customMaterial;
        }
    }

    Ref<StencilMaterialEntry> entry = managed::New<StencilMaterialEntry>();
    entry->refCount = 1;
    entry->baseMaterial = Ref<Material>(baseMat);
    entry->stencilId = stencilID;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // Alpha clipping is wanted when the draw writes the stencil, so that transparent pixels can be
    // dropped and do not mark it. A mask with Replace and write mask 255 gets it; a masked graphic
    // with Keep and write mask 0 does not.
    entry->useAlphaClip = operation != kStencilKeep && writeMask > 0;

    Ref<Material> custom = managed::New<Material>();
    custom->ConstructCopy(baseMat);
    custom->set_hideFlags(HideFlags::HideAndDontSave);
    const std::string settings = "Stencil Id:" + std::to_string(stencilID) + ", Op:" + std::to_string(operation) +
                                 ", Comp:" + std::to_string(compareFunction) + ", WriteMask:" + std::to_string(writeMask) +
                                 ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(colorWriteMask) +
                                 ", AlphaClip:" + (entry->useAlphaClip ? "True" : "False") + " (";
    // The settings go into the name, so two copies of one base material can be told apart when
    // inspected.
    custom->set_name(managed::Strings::Concat(StencilText(settings).Get(), baseMat->get_name().Get(), StencilText(")").Get()).Get());
    custom->SetInt(managed::String::Create(UIShaderProperties::kStencilReference).Get(), stencilID);
    custom->SetInt(managed::String::Create(UIShaderProperties::kStencilOperation).Get(), operation);
    custom->SetInt(managed::String::Create(UIShaderProperties::kStencilComparison).Get(), compareFunction);
    custom->SetInt(managed::String::Create(UIShaderProperties::kStencilReadMask).Get(), readMask);
    custom->SetInt(managed::String::Create(UIShaderProperties::kStencilWriteMask).Get(), writeMask);
    custom->SetInt(managed::String::Create(UIShaderProperties::kColorMask).Get(), colorWriteMask);
    Ref<managed::String> alphaClip = managed::String::Create(UIShaderProperties::kAlphaClip);
    // Unlike the six properties checked above, this one is optional: a shader without it still
    // gets a copy, and the keyword below is set either way.
    if (custom->HasProperty(alphaClip.Get()))
        custom->SetInt(alphaClip.Get(), entry->useAlphaClip ? 1 : 0);
    Ref<managed::String> keyword = managed::String::Create(UIShaderProperties::kAlphaClipKeyword);
    if (entry->useAlphaClip)
        custom->EnableKeyword(keyword.Get());
    else
        custom->DisableKeyword(keyword.Get());
    entry->customMaterial = custom;
    entries.Add(entry);
    return custom;
}

void StencilMaterial::Remove(Material* customMat)
{
    // Holders pass their field here without testing it first, so an empty reference, or a material
    // that ClearAll has already destroyed, must end quietly.
    if (!IsLiveObject(customMat))
        return;
    EntryList& entries = Entries();
    for (int32_t i = 0; i < entries.GetCount(); ++i)
    {
        Ref<StencilMaterialEntry> entry = entries.GetItem(i);
        // A material with no entry falls through the whole loop untouched. That matters because
        // Add may have handed back the base material, which holders store and later pass here like
        // any other.
        if (!VeltoEngine::Object::op_Equality(entry->customMaterial.Get(), customMat))
            continue;
        // The copy is destroyed when its last holder lets go. Two Adds with equal settings give a
        // count of 2; the first Remove leaves 1 and the material alive, the second reaches 0.
        if (--entry->refCount == 0)
        {
            UIDestroyUtility::DestroyImmediate(entry->customMaterial.Get());
            entry->baseMaterial = nullptr;
            entries.RemoveAt(i);
        }
        // An entry's copy is unique in the list, so the search ends at the match; leaving here
        // also means the shift caused by RemoveAt cannot upset the index.
        return;
    }
}

// Destroys the copies whatever their counts are, so materials still held elsewhere become dead. A
// later Remove on one of them stops at its live check.
void StencilMaterial::ClearAll()
{
    EntryList& entries = Entries();
    for (int32_t i = 0; i < entries.GetCount(); ++i)
    {
        Ref<StencilMaterialEntry> entry = entries.GetItem(i);
        UIDestroyUtility::DestroyImmediate(entry->customMaterial.Get());
        entry->baseMaterial = nullptr;
    }
    entries.Clear();
}

void MaskUtility::Describe(managed::ClassBuilder<MaskUtility>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kUINamespace, "MaskUtility", kUIAssembly);
    d.Method<&MaskUtility::NotifyStencilStateChanged>("NotifyStencilStateChanged", kStatic).Params({"mask"});
    d.Method<&MaskUtility::FindRootSortOverrideCanvas>("FindRootSortOverrideCanvas", kStatic).Params({"start"});
    d.Method<&MaskUtility::GetStencilDepth>("GetStencilDepth", kStatic).Params({"transform", "stopAfter"});
    d.Method<&MaskUtility::Notify2DMaskStateChanged>("Notify2DMaskStateChanged", kStatic).Params({"mask"});
    d.Method<&MaskUtility::IsDescendantOrSelf>("IsDescendantOrSelf", kStatic).Params({"father", "child"});
    d.Method<&MaskUtility::GetRectMaskForClippable>("GetRectMaskForClippable", kStatic).Params({"clippable"});
    d.Method<&MaskUtility::GetRectMasksForClip>("GetRectMasksForClip", kStatic).Params({"clipper", "masks"});
}
MANAGED_CLASS_DEFINE(MaskUtility)

void MaskUtility::NotifyStencilStateChanged(Component* mask)
{
    // The mask's own object is not notified, so a caller whose own graphic is affected has to mark
    // that material dirty itself, as Mask::OnEnable does.
    ForEachBelow<IStencilMaskable>(mask, [](IStencilMaskable& maskable) { maskable.RecalculateMasking(); });
}

void MaskUtility::Notify2DMaskStateChanged(Component* mask)
{
    ForEachBelow<IRectClippable>(mask, [](IRectClippable& clippable) { clippable.RecalculateClipping(); });
}

// Walks up from child until it meets father or runs out of parents, so the cost grows with depth.
// A null or dead argument on either side gives false, even when both are null.
bool MaskUtility::IsDescendantOrSelf(Transform* father, Transform* child)
{
    if (!IsLiveObject(father) || !IsLiveObject(child))
        return false;
    if (VeltoEngine::Object::op_Equality(father, child))
        return true;
    for (Ref<Transform> t = child->get_parent(); IsLiveObject(t.Get()); t = t->get_parent())
        if (VeltoEngine::Object::op_Equality(t.Get(), father))
            return true;
    return false;
}

// Finds the rect mask that clips the clippable: the first active one among its parents that is not
// on its own object. An empty result means nothing clips it.
Ref<RectMask2D> MaskUtility::GetRectMaskForClippable(IRectClippable* clippable)
{
    Ref<RectMask2D> found;
    Ref<RectTransform> start = clippable->get_rectTransform();
    Ref<GameObject> own = clippable->get_gameObject();
    WithPooledList<RectMask2D>(
        [&](ListOf<RectMask2D>& masks)
        {
            start->GetComponentsInParent<RectMask2D>(false, &masks);
            for (int32_t i = 0; i < masks.GetCount(); ++i)
            {
                Ref<RectMask2D> mask = masks.GetItem(i);
                if (VeltoEngine::Object::op_Equality(mask->get_gameObject().Get(), own.Get()) || !mask->IsActive())
                    continue;
                found = mask;
                break;
            }
            if (!found)
                return;
            WithPooledList<Canvas>(
                [&](ListOf<Canvas>& canvases)
                {
                    start->GetComponentsInParent<Canvas>(false, &canvases);
                    // The canvas test is applied to the chosen mask alone. If an overriding canvas
                    // cuts it off, the result is empty and masks further along the list are not
                    // tried.
                    if (SeparatedByOverrideSorting(canvases, TransformOf(found.Get()).Get()))
                        found = nullptr;
                });
        });
    return found;
}

// Fills masks with the active rect masks that apply to clipper, dropping whatever the list held
// before. The search starts at clipper's own transform, so clipper can be among the results.
void MaskUtility::GetRectMasksForClip(RectMask2D* clipper, managed::Collections::Generic::List<Ref<RectMask2D>>* masks)
{
    masks->Clear();
    WithPooledList<RectMask2D>(
        [&](ListOf<RectMask2D>& rectMasks)
        {
            clipper->get_transform()->GetComponentsInParent<RectMask2D>(false, &rectMasks);
            if (rectMasks.GetCount() == 0)
                return;
            WithPooledList<Canvas>(
                [&](ListOf<Canvas>& canvases)
                {
                    clipper->get_transform()->GetComponentsInParent<Canvas>(false, &canvases);
                    // Running from last to first reverses the order in which the search found the
                    // masks, and callers receive them that way round.
                    for (int32_t i = rectMasks.GetCount() - 1; i >= 0; --i)
                    {
                        Ref<RectMask2D> mask = rectMasks.GetItem(i);
                        if (!mask->IsActive())
                            continue;
                        if (!SeparatedByOverrideSorting(canvases, TransformOf(mask.Get()).Get()))
                            masks->Add(mask);
                    }
                });
        });
}

void CullChangedEvent::Describe(managed::ClassBuilder<CullChangedEvent>& d)
{
    d.Name(kUINamespace, "CullChangedEvent", kUIAssembly).NestedIn<MaskableGraphic>().Serializable();
}
MANAGED_CLASS_DEFINE(CullChangedEvent)

Ref<Transform> MaskUtility::FindRootSortOverrideCanvas(Transform* start)
{
    Ref<Canvas> chosen;
    WithPooledList<Canvas>(
        [&](ListOf<Canvas>& canvases)
        {
            start->GetComponentsInParent<Canvas>(false, &canvases);
            for (int32_t i = 0; i < canvases.GetCount(); ++i)
            {
                // chosen is assigned before the test, so with no overriding canvas the loop ends
                // on the last one listed. For canvases C, B, A where just B overrides, the result
                // is B; where none does, it is A. With no canvas at all the result is empty.
                chosen = canvases.GetItem(i);
                if (chosen->get_overrideSorting())
                    break;
            }
        });
    return chosen ? TransformOf(chosen.Get()) : Ref<Transform>();
}

// Counts the enabled masks above transform, up to and including stopAfter. For Canvas > MaskA >
// MaskB > Image, with the canvas as stopAfter, the walk from Image counts MaskB and MaskA and
// gives 2. A mask on transform itself is not counted, since the walk starts at its parent.
int32_t MaskUtility::GetStencilDepth(Transform* transform, Transform* stopAfter)
{
    // Without this exit the walk would start above stopAfter, never meet it, and count masks
    // beyond the boundary.
    if (VeltoEngine::Object::op_Equality(transform, stopAfter))
        return 0;
    int32_t depth = 0;
    WithPooledList<Mask>(
        [&](ListOf<Mask>& masks)
        {
            for (Ref<Transform> t = transform->get_parent(); IsLiveObject(t.Get()); t = t->get_parent())
            {
                t->GetComponents<Mask>(&masks);
                for (int32_t i = 0; i < masks.GetCount(); ++i)
                {
                    Ref<Mask> mask = masks.GetItem(i);
                    // MaskEnabled() is tested first because it confirms that a live graphic
                    // exists, which the next call dereferences. The graphic must be active too,
                    // since a mask whose graphic does not draw writes no stencil.
                    if (IsLiveObject(mask.Get()) && mask->MaskEnabled() && mask->get_graphic()->IsActive())
                    {
                        ++depth;
                        // Several masks on one object still make one level, so the first that
                        // counts ends the search of that object.
                        break;
                    }
                }
                // Tested after counting, so a mask on the boundary object itself adds a level.
                if (VeltoEngine::Object::op_Equality(t.Get(), stopAfter))
                    break;
            }
        });
    return depth;
}

void Mask::Describe(managed::ClassBuilder<Mask>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Mask", kUIAssembly).Implements<IRaycastFilter>().Implements<IMaterialModifier>();
    d.Field("m_RectTransform", &Mask::m_RectTransform, kFieldPrivate);
    d.Field("m_ShowMaskGraphic", &Mask::m_ShowMaskGraphic, kFieldPrivate).SerializeField();
    d.Field("m_Graphic", &Mask::m_Graphic, kFieldPrivate);
    d.Field("m_MaskMaterial", &Mask::m_MaskMaterial, kFieldPrivate);
    d.Field("m_UnmaskMaterial", &Mask::m_UnmaskMaterial, kFieldPrivate);
    d.Property<&Mask::get_rectTransform>("rectTransform");
    d.Property<&Mask::get_showMaskGraphic, &Mask::set_showMaskGraphic>("showMaskGraphic");
    d.Property<&Mask::get_graphic>("graphic");
    d.Method<&Mask::MaskEnabled>("MaskEnabled", kVirtual);
    d.Method<&Mask::OnSiblingGraphicEnabledDisabled>("OnSiblingGraphicEnabledDisabled", kVirtual);
    d.Method<&Mask::IsRaycastPointValid>("IsRaycastPointValid", kVirtual).Params({"sp", "eventCamera"});
    d.Method<&Mask::GetModifiedMaterial>("GetModifiedMaterial", kVirtual).Params({"baseMaterial"});
    d.Method<&Mask::OnEnable>("OnEnable", kHook);
    d.Method<&Mask::OnDisable>("OnDisable", kHook);
}
MANAGED_CLASS_DEFINE(Mask)

Ref<RectTransform> Mask::get_rectTransform()
{
    if (!m_RectTransform)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Ref<Graphic> Mask::get_graphic()
{
    if (!m_Graphic)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (m_ShowMaskGraphic == value)
        return;
    m_ShowMaskGraphic = value;
    // The colour mask is chosen in GetModifiedMaterial, so the material has to be marked dirty for
    // the new value to show.
    if (Ref<Graphic> graphic = get_graphic(); IsLiveObject(graphic.Get()))
        graphic->MarkMaterialDirty();
}

bool Mask::MaskEnabled()
{
    return IsActive() && IsLiveObject(get_graphic().Get());
}

bool Mask::IsRaycastPointValid(Vector2 sp, Camera* eventCamera)
{
    // A disabled mask lets raycasts through everywhere; an enabled one limits them to its
    // rectangle.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform().Get(), sp, eventCamera);
}

// Builds two materials: one that draws the mask shape into the stencil, returned for the graphic,
// and one that undoes it, given to the canvas renderer as its pop material.
Ref<Material> Mask::GetModifiedMaterial(Material* baseMaterial)
{
    if (!MaskEnabled())
        return Ref<Material>(baseMaterial);
    Ref<Transform> own = TransformOf(this);
    const int32_t depth = MaskUtility::GetStencilDepth(own.Get(), MaskUtility::FindRootSortOverrideCanvas(own.Get()).Get());
    if (depth >= kStencilBits)
    {
        LogFromApi(ApiLogKind::Error,
                   "Masks are nested more than 8 deep; the stencil buffer has a bit for 8 levels only, so this mask masks nothing.",
                   get_gameObject().Get());
        return Ref<Material>(baseMaterial);
    }
    // Each nesting level owns one bit: depth 0 gives 1, depth 2 gives 4, and depth 7 gives 128,
    // the last that fits in 8 bits.
    const int32_t bit = 1 << depth;
    const int32_t colorMask = m_ShowMaskGraphic ? kColorMaskAll : 0;
    Ref<CanvasRenderer> renderer = get_graphic()->get_canvasRenderer();
    Ref<Material> mask;
    Ref<Material> unmask;
    if (bit == 1)
    {
        // The outermost mask has no outer level to respect, so it writes 1 wherever it draws, and
        // the undo step writes 0 there.
        mask = StencilMaterial::Add(baseMaterial, 1, kStencilReplace, kCompareAlways, colorMask);
        unmask = StencilMaterial::Add(baseMaterial, 1, kStencilZero, kCompareAlways, 0);
    }
    else
    {
        // At depth 2, bit is 4. The mask draws with reference 7 and read mask 3, so it passes
        // where both outer bits are set and writes 7. The undo draw has reference 3 and write mask
        // 7, turning 7 back into 3, so the outer masks stay in force for whatever is drawn next.
        mask = StencilMaterial::Add(baseMaterial, bit | (bit - 1), kStencilReplace, kCompareEqual, colorMask, bit - 1, bit | (bit - 1));
        renderer->set_hasPopInstruction(true);
        unmask = StencilMaterial::Add(baseMaterial, bit - 1, kStencilReplace, kCompareEqual, 0, bit - 1, bit | (bit - 1));
    }
    // The old materials are released after the new ones are taken. If the settings did not change,
    // the count goes from 1 to 2 and back to 1; the other order would reach 0, destroy the
    // material and build it again.
    StencilMaterial::Remove(m_MaskMaterial.Get());
    m_MaskMaterial = mask;
    StencilMaterial::Remove(m_UnmaskMaterial.Get());
    m_UnmaskMaterial = unmask;
    // The count comes first so that slot 0 exists when the material is put into it.
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_UnmaskMaterial.Get(), 0);
    return m_MaskMaterial;
}

void Mask::OnEnable()
{
    UIBehaviour::OnEnable();
    if (Ref<Graphic> graphic = get_graphic(); IsLiveObject(graphic.Get()))
    {
        graphic->get_canvasRenderer()->set_hasPopInstruction(true);
        graphic->MarkMaterialDirty();
    }
    // Graphics and masks below are now one level deeper, so their cached depth and stencil
    // materials no longer fit.
    MaskUtility::NotifyStencilStateChanged(this);
}

void Mask::OnDisable()
{
    UIBehaviour::OnDisable();
    if (Ref<Graphic> graphic = get_graphic(); IsLiveObject(graphic.Get()))
    {
        graphic->MarkMaterialDirty();
        Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
        // With the mask gone there is nothing to undo, so the renderer must drop the pop draw
        // along with its material.
        renderer->set_hasPopInstruction(false);
        renderer->set_popMaterialCount(0);
    }
    StencilMaterial::Remove(m_MaskMaterial.Get());
    // Cleared right after the release: a second Remove with the same material would take away a
    // count that belongs to another holder.
    m_MaskMaterial = nullptr;
    StencilMaterial::Remove(m_UnmaskMaterial.Get());
    m_UnmaskMaterial = nullptr;
    MaskUtility::NotifyStencilStateChanged(this);
}

void MaskableGraphic::Describe(managed::ClassBuilder<MaskableGraphic>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "MaskableGraphic", kUIAssembly)
        .Flags(kTypeAbstract)
        .Implements<IMaterialModifier>()
        .Implements<IStencilMaskable>()
        .Implements<IRectClippable>();
    d.Field("m_ShouldRecalculateStencil", &MaskableGraphic::m_ShouldRecalculateStencil, kFieldFamily);
    d.Field("m_MaskMaterial", &MaskableGraphic::m_MaskMaterial, kFieldFamily);
    d.Field("m_ParentMask", &MaskableGraphic::m_ParentMask, kFieldPrivate);
    d.Field("m_Maskable", &MaskableGraphic::m_Maskable, kFieldPrivate).SerializeField();
    d.Field("m_OnCullStateChanged", &MaskableGraphic::m_OnCullStateChanged, kFieldPrivate).SerializeField();
    d.Field("m_StencilValue", &MaskableGraphic::m_StencilValue, kFieldFamily);
    d.Field("m_Corners", &MaskableGraphic::m_Corners, kFieldPrivate | kFieldInitOnly);
    d.Property<&MaskableGraphic::get_onCullStateChanged, &MaskableGraphic::set_onCullStateChanged>("onCullStateChanged");
    d.Property<&MaskableGraphic::get_maskable, &MaskableGraphic::set_maskable>("maskable");
    d.Method<&MaskableGraphic::GetModifiedMaterial>("GetModifiedMaterial", kVirtual).Params({"baseMaterial"});
    d.Method<&MaskableGraphic::Cull>("Cull", kVirtual).Params({"clipRect", "validRect"});
    d.Method<&MaskableGraphic::SetClipRect>("SetClipRect", kVirtual).Params({"clipRect", "validRect"});
    // The managed name is ParentMaskStateChanged, without the On of the C++ method.
    d.Method<&MaskableGraphic::OnParentMaskStateChanged>("ParentMaskStateChanged", kVirtual);
    d.Method<&MaskableGraphic::RecalculateClipping>("RecalculateClipping", kVirtual);
    d.Method<&MaskableGraphic::RecalculateMasking>("RecalculateMasking", kVirtual);
    d.Method<&MaskableGraphic::OnEnable>("OnEnable", kHook);
    d.Method<&MaskableGraphic::OnDisable>("OnDisable", kHook);
    d.Method<&MaskableGraphic::OnTransformParentChanged>("OnTransformParentChanged", kHook);
    d.Method<&MaskableGraphic::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kHook);
}
MANAGED_CLASS_DEFINE(MaskableGraphic)

MaskableGraphic::MaskableGraphic()
    : m_OnCullStateChanged(managed::New<CullChangedEvent>()), m_Corners(managed::NewArray<Vector3>(4))
{
}

RectMask2D* MaskableGraphic::ParentMask() const
{
    return m_ParentMask.Get();
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    // The stencil depth is cached, so without this flag the next GetModifiedMaterial would go on
    // using the value from before the switch.
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

// Gives the stencil material back at once; the depth is counted again, and a new material taken if
// one is needed, at the next GetModifiedMaterial.
void MaskableGraphic::RecalculateMasking()
{
    StencilMaterial::Remove(m_MaskMaterial.Get());
    m_MaskMaterial = nullptr;
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

bool MaskableGraphic::HasMask()
{
    return IsLiveObject(GetComponent<Mask>().Get());
}

bool MaskableGraphic::HasActiveMask()
{
    Ref<Mask> mask = GetComponent<Mask>();
    return IsLiveObject(mask.Get()) && mask->IsActive();
}

Ref<Material> MaskableGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        Ref<Transform> own = get_transform();
        Ref<Transform> root = MaskUtility::FindRootSortOverrideCanvas(own.Get());
        m_StencilValue = m_Maskable ? MaskUtility::GetStencilDepth(own.Get(), root.Get()) : 0;
        m_ShouldRecalculateStencil = false;
    }
    // A graphic that carries an active mask is left alone here, because Mask::GetModifiedMaterial
    // already sets up a stencil test against the outer levels.
    if (m_StencilValue > 0 && !HasActiveMask())
    {
        // At depth 2 this is 3, the value the two masks above have left in the stencil. Equal with
        // read mask 3 draws where both bits are set; Keep with write mask 0 leaves the stencil as
        // it was for siblings.
        const int32_t bits = (1 << m_StencilValue) - 1;
        Ref<Material> material = StencilMaterial::Add(baseMaterial, bits, kStencilKeep, kCompareEqual, kColorMaskAll, bits, 0);
        // Released after the new one is taken, so unchanged settings do not destroy and rebuild
        // the shared material.
        StencilMaterial::Remove(m_MaskMaterial.Get());
        m_MaskMaterial = material;
        return m_MaskMaterial;
    }
    return Ref<Material>(baseMaterial);
}

// Gives the graphic's rectangle in the root canvas's local space, or in world space when there is
// no live canvas. The four-element m_Corners array is reused between calls, so its contents last
// until the next one.
Rect MaskableGraphic::RootCanvasRect()
{
    get_rectTransform()->GetCornersInWorldSpace(m_Corners.Get());
    if (Ref<Canvas> canvas = get_canvas(); IsLiveObject(canvas.Get()))
    {
        const Matrix4x4 toRoot = TransformOf(canvas->get_rootCanvas().Get())->get_worldToLocalMatrix();
        for (int32_t i = 0; i < 4; ++i)
            (*m_Corners)[i] = toRoot.MultiplyPoint((*m_Corners)[i]);
    }
    // Two opposite corners are enough for an upright rectangle: (10, 20) and (110, 70) give x 10,
    // y 20, width 100 and height 50.
    const Vector3 bottomLeft = (*m_Corners)[0];
    const Vector3 topRight = (*m_Corners)[2];
    return Rect(bottomLeft.x, bottomLeft.y, topRight.x - bottomLeft.x, topRight.y - bottomLeft.y);
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect)
{
    // An invalid clip rectangle means nothing can be visible, so the graphic is culled without
    // working out its own rectangle. The true argument lets rectangles of negative width or
    // height, as flipped graphics have, still count as overlapping.
    UpdateCull(!validRect || !clipRect.Overlaps(RootCanvasRect(), true));
}

void MaskableGraphic::UpdateCull(bool cull)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // Listeners and OnCullingChanged hear about real changes only; repeated calls with the same
    // state end here.
    if (renderer->get_cull() == cull)
        return;
    renderer->set_cull(cull);
    UISystemProfilerApi::AddMarker(managed::String::Create("Culling changed").Get(), this);
    m_OnCullStateChanged->Invoke(cull);
    OnCullingChanged();
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    if (validRect)
        get_canvasRenderer()->EnableRectClipping(clipRect);
    else
        get_canvasRenderer()->DisableRectClipping();
}

void MaskableGraphic::RecalculateClipping()
{
    UpdateClipParent();
}

void MaskableGraphic::UpdateClipParent()
{
    // A graphic that is inactive or not maskable gets no parent, which sends it through the
    // removal branch below if it had one.
    Ref<RectMask2D> newParent = m_Maskable && IsActive() ? MaskUtility::GetRectMaskForClippable(this) : Ref<RectMask2D>();
    const bool newParentActive = IsLiveObject(newParent.Get()) && newParent->IsActive();
    if (IsLiveObject(m_ParentMask.Get()) && (!VeltoEngine::Object::op_Equality(newParent.Get(), m_ParentMask.Get()) || !newParentActive))
    {
        m_ParentMask->RemoveClippable(this);
        // The old mask no longer updates this graphic, so a cull state it left behind would keep
        // the graphic hidden.
        UpdateCull(false);
    }
    // Runs even when the parent is unchanged, so AddClippable can be called again for a graphic
    // the mask already holds.
    if (newParentActive)
        newParent->AddClippable(this);
    m_ParentMask = newParent;
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    MarkMaterialDirty();
    // GetStencilDepth counts a mask only while its graphic is active, so switching this graphic on
    // changes the depth of everything below it.
    if (HasMask())
        MaskUtility::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
    // Relies on IsActive() being false by now: the new parent is then empty, and the graphic is
    // taken off its rect mask.
    UpdateClipParent();
    StencilMaterial::Remove(m_MaskMaterial.Get());
    m_MaskMaterial = nullptr;
    if (HasMask())
        MaskUtility::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // A disabled graphic can skip this, since OnEnable works out the stencil depth and the clip
    // parent afresh.
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    MarkMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    // Canvases decide where the stencil count stops and which rect masks are cut off, so both
    // results may be stale even though the graphic itself has not moved.
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    MarkMaterialDirty();
}
} // namespace VeltoEngine::UI
