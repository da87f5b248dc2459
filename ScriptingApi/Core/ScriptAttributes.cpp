/*
 * Describes the script attribute classes to the managed runtime and answers which attributes a
 * script class or its bases carry. A query turns a managed type into its class and climbs the
 * parents, reading the class metadata directly. Among the queries, only FindAttributeOfClass
 * builds an attribute object, which then parses its own text in ReadArgumentText. One helper
 * splits the RequireComponent text, so the record and GetRequiredComponents agree on its slots.
 * Text that cannot be parsed falls back to null, 0 or a default and is not reported.
 */
#include "ScriptingApi/Core/ScriptAttributes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace VeltoEngine
{
namespace
{
using managed::Ref;

// The classes of the walk: the class, then its bases, until the script base
// class (excluded); a class outside the script hierarchy walks to the root.
template <class F> void WalkTowardsScriptBase(const managed::Class* klass, F&& visit)
{
    // The base is compared before the visit, so MonoBehaviour itself is not visited, and for
    // MonoBehaviour or null the visitor does not run at all. The visitor returns true to climb on
    // and false to stop.
    const managed::Class* scriptBase = MonoBehaviour::StaticClass();
    for (const managed::Class* c = klass; c != nullptr && c != scriptBase; c = c->GetParent())
        if (!visit(c))
            return;
}

// A null type becomes a null class, which the walks take as an empty chain; the queries below
// therefore answer null or 0 for it without a check of their own.
const managed::Class* ClassOfType(managed::Type* type)
{
    return type != nullptr ? type->GetTypeClass() : nullptr;
}

// "Namespace.Class" among the loaded assemblies; null for an empty or unknown name.
const managed::Class* FindClassByFullName(const char* begin, const char* end)
{
    if (begin == end)
        return nullptr;
    const core::string fullName(begin, static_cast<size_t>(end - begin));
    // Splits at the last dot, since a namespace may hold dots itself: "Game.Sub.Body" looks for
    // Body in "Game.Sub", and "Body" looks in the empty namespace.
    const size_t dot = fullName.rfind('.');
    const core::string nameSpace = dot == core::string::npos ? core::string() : fullName.substr(0, dot);
    const core::string name = dot == core::string::npos ? fullName : fullName.substr(dot + 1);
    // The first image that knows the name wins, so with duplicates the order of GetImages decides.
    for (managed::Image* image : managed::GetImages())
        if (const managed::Class* found = image->FindClass(nameSpace.c_str(), name.c_str()))
            return found;
    return nullptr;
}

// The three slots of one RequireComponent text.
void ReadRequiredSlots(const char* text, const managed::Class* (&slots)[3])
{
    // Cleared up front because the loop can end early; callers pass an uninitialised array and
    // rely on this.
    slots[0] = slots[1] = slots[2] = nullptr;
    const char* cursor = text != nullptr ? text : "";
    // "Game.Body;;Game.Hand" gives Game.Body, then an empty range and so null, then Game.Hand.
    // "Game.Body" alone ends after slot 0 and leaves the other two null. Text after a third ';' is
    // ignored, and spaces are not trimmed but count as part of a name.
    for (int slot = 0; slot < 3; ++slot)
    {
        const char* end = std::strchr(cursor, ';');
        if (end == nullptr)
            end = cursor + std::strlen(cursor);
        slots[slot] = FindClassByFullName(cursor, end);
        // Leaves before end + 1 would step past the terminator.
        if (*end == '\0')
            break;
        cursor = end + 1;
    }
}

Ref<managed::Type> TypeOrNull(const managed::Class* klass)
{
    return klass != nullptr ? managed::Type::Of(klass) : nullptr;
}
} // namespace

void RequireComponent::Describe(managed::ClassBuilder<RequireComponent>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RequireComponent", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Field("m_Type0", &RequireComponent::m_Type0, kFieldPublic);
    d.Field("m_Type1", &RequireComponent::m_Type1, kFieldPublic);
    d.Field("m_Type2", &RequireComponent::m_Type2, kFieldPublic);
}
MANAGED_CLASS_DEFINE(RequireComponent)

void RequireComponent::ReadArgumentText(const char* text)
{
    const managed::Class* slots[3];
    ReadRequiredSlots(text, slots);
    m_Type0 = TypeOrNull(slots[0]);
    m_Type1 = TypeOrNull(slots[1]);
    m_Type2 = TypeOrNull(slots[2]);
}

void DisallowMultipleComponent::Describe(managed::ClassBuilder<DisallowMultipleComponent>& d)
{
    d.Name("VeltoEngine", "DisallowMultipleComponent", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(DisallowMultipleComponent)

void AssemblyIsEditorAssembly::Describe(managed::ClassBuilder<AssemblyIsEditorAssembly>& d)
{
    d.Name("VeltoEngine", "AssemblyIsEditorAssembly", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(AssemblyIsEditorAssembly)

void PreferBinarySerialization::Describe(managed::ClassBuilder<PreferBinarySerialization>& d)
{
    d.Name("VeltoEngine", "PreferBinarySerialization", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(PreferBinarySerialization)

void AddComponentMenu::Describe(managed::ClassBuilder<AddComponentMenu>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AddComponentMenu", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Field("m_MenuPath", &AddComponentMenu::m_MenuPath, kFieldPrivate);
    d.Field("m_Order", &AddComponentMenu::m_Order, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(AddComponentMenu)

void AddComponentMenu::ReadArgumentText(const char* text)
{
    const std::string whole = text != nullptr ? text : "";
    // Starts from the fallback, the whole text with order 0; both values are replaced together or
    // not at all.
    std::string path = whole;
    int32_t order = 0;
    // Taking the last ';' lets the path contain others: "A;B;3" gives the path "A;B" and the order
    // 3.
    const size_t separator = whole.rfind(';');
    if (separator != std::string::npos)
    {
        const std::string digits = whole.substr(separator + 1);
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an older error would
        // be mistaken for one here.
        errno = 0;
        const long value = std::strtol(digits.c_str(), &end, 10);
        // The tail must be used up by strtol and fit in 32 bits; the range test matters where long
        // is wider. "Posing/Limb IK;10" passes. "Tools;" fails on the empty tail, "Tools;10b" on
        // the leftover b and "Tools;3000000000" on its size, and each of these stays whole as the
        // path.
        if (!digits.empty() && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX)
        {
            path = whole.substr(0, separator);
            order = static_cast<int32_t>(value);
        }
    }
    m_MenuPath = managed::String::Create(path.c_str());
    m_Order = order;
}

void LayoutSpaceAttribute::Describe(managed::ClassBuilder<LayoutSpaceAttribute>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "LayoutSpaceAttribute", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    // The managed name is height, unlike the C++ member. Init-only is part of the description;
    // ReadArgumentText still sets the member after construction.
    d.Field("height", &LayoutSpaceAttribute::m_Height, kFieldPublic | kFieldInitOnly);
}
MANAGED_CLASS_DEFINE(LayoutSpaceAttribute)

void LayoutSpaceAttribute::ReadArgumentText(const char* text)
{
    // Returns before a std::string is built, which must not be given a null pointer.
    if (text == nullptr || *text == '\0')
        return;
    std::istringstream stream{std::string(text)};
    // Fixes the decimal point as '.'; a new stream otherwise takes the process's global locale.
    stream.imbue(std::locale::classic());
    float height = 0.0f;
    // eof() asks that the number reach the end of the text: "12.5" sets 12.5, while "12.5px" and
    // "12,5" leave the height alone. Reading into a local matters, because a failed read can write
    // 0 to its target.
    if (stream >> height && stream.eof())
        m_Height = height;
}

void ExcludeFromObjectFactoryAttribute::Describe(managed::ClassBuilder<ExcludeFromObjectFactoryAttribute>& d)
{
    d.Name("VeltoEngine", "ExcludeFromObjectFactoryAttribute", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ExcludeFromObjectFactoryAttribute)

void ExcludeFromPresetAttribute::Describe(managed::ClassBuilder<ExcludeFromPresetAttribute>& d)
{
    d.Name("VeltoEngine", "ExcludeFromPresetAttribute", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ExcludeFromPresetAttribute)

void ExtensionOfNativeClassAttribute::Describe(managed::ClassBuilder<ExtensionOfNativeClassAttribute>& d)
{
    d.Name("VeltoEngine", "ExtensionOfNativeClassAttribute", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ExtensionOfNativeClassAttribute)

void ContextMenu::Describe(managed::ClassBuilder<ContextMenu>& d)
{
    d.Name("VeltoEngine", "ContextMenu", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ContextMenu)

void ExecuteAlways::Describe(managed::ClassBuilder<ExecuteAlways>& d)
{
    d.Name("VeltoEngine", "ExecuteAlways", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ExecuteAlways)

void ExecuteInEditMode::Describe(managed::ClassBuilder<ExecuteInEditMode>& d)
{
    d.Name("VeltoEngine", "ExecuteInEditMode", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(ExecuteInEditMode)

void DefaultExecutionOrder::Describe(managed::ClassBuilder<DefaultExecutionOrder>& d)
{
    d.Name("VeltoEngine", "DefaultExecutionOrder", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
    d.Field("m_Order", &DefaultExecutionOrder::m_Order, managed::kFieldPrivate);
    d.Method<&DefaultExecutionOrder::get_order>("get_order");
}
MANAGED_CLASS_DEFINE(DefaultExecutionOrder)

void AttributeHelperEngine::Describe(managed::ClassBuilder<AttributeHelperEngine>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AttributeHelperEngine", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    // The arrays live in AttributeHelperEngineStatics, whose own Describe lists the same names; a
    // renamed array has to change in both.
    d.StaticField("_disallowMultipleComponentArray", &AttributeHelperEngineStatics::_disallowMultipleComponentArray, kFieldPrivate);
    d.StaticField("_executeInEditModeArray", &AttributeHelperEngineStatics::_executeInEditModeArray, kFieldPrivate);
    d.StaticField("_executeAlwaysArray", &AttributeHelperEngineStatics::_executeAlwaysArray, kFieldPrivate);
    d.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>("GetParentTypeDisallowingMultipleInclusion",
                                                                                kMethodPrivate | kMethodStatic)
        .Params({"type"});
    d.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents", kMethodPrivate | kMethodStatic).Params({"klass"});
    d.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript", kMethodPrivate | kMethodStatic).Params({"klass"});
    d.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor", kMethodPrivate | kMethodStatic)
        .Params({"klass"});
}
MANAGED_CLASS_DEFINE(AttributeHelperEngine)

void AttributeHelperEngineStatics::Describe(managed::ClassBuilder<AttributeHelperEngineStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "AttributeHelperEngine/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("_disallowMultipleComponentArray", &AttributeHelperEngineStatics::_disallowMultipleComponentArray,
            kFieldPrivate | kFieldStatic);
    d.Field("_executeInEditModeArray", &AttributeHelperEngineStatics::_executeInEditModeArray, kFieldPrivate | kFieldStatic);
    d.Field("_executeAlwaysArray", &AttributeHelperEngineStatics::_executeAlwaysArray, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(AttributeHelperEngineStatics)

void AttributeHelperEngineStatics::Initialize()
{
    _disallowMultipleComponentArray = managed::NewArray<Ref<DisallowMultipleComponent>>(1);
    (*_disallowMultipleComponentArray)[0] = managed::New<DisallowMultipleComponent>();
    _executeInEditModeArray = managed::NewArray<Ref<ExecuteInEditMode>>(1);
    (*_executeInEditModeArray)[0] = managed::New<ExecuteInEditMode>();
    _executeAlwaysArray = managed::NewArray<Ref<ExecuteAlways>>(1);
    (*_executeAlwaysArray)[0] = managed::New<ExecuteAlways>();
}

Ref<managed::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(managed::Type* type)
{
    // Called for its effect, as the result is dropped; the walk below tests class metadata and
    // does not touch the arrays.
    managed::GetStatics<AttributeHelperEngineStatics>();
    const managed::Class* found = nullptr;
    // The visitor does not stop the walk, so each match overwrites the one before and the class
    // nearest the script base remains. If Hand and its base Limb both carry the attribute, the
    // answer for Hand is Limb.
    WalkTowardsScriptBase(ClassOfType(type),
                          [&](const managed::Class* c)
                          {
                              if (c->HasAttribute(DisallowMultipleComponent::StaticClass()))
                                  found = c;
                              return true;
                          });
    return TypeOrNull(found);
}

// The result has two shapes. If Arm derives straight from MonoBehaviour and has the single text
// "Game.Body;;Game.Hand", it is [Body, null, Hand]. With a second attribute on Arm, or one already
// met on a class derived from Arm, empty slots are dropped and the types are listed from the most
// derived class upwards. Duplicates are kept.
Ref<AttributeHelperEngine::TypeArray> AttributeHelperEngine::GetRequiredComponents(managed::Type* klass)
{
    const managed::Class* requireClass = RequireComponent::StaticClass();
    dynamic_array<const managed::Class*> gathered(kMemTempAlloc);
    bool any = false;
    Ref<TypeArray> slotsAsTheyAre;
    WalkTowardsScriptBase(ClassOfType(klass),
                          [&](const managed::Class* c)
                          {
                              int count = 0;
                              const char* onlyText = nullptr;
                              for (const managed::CustomAttribute& attribute : c->GetAttributes())
                              {
                                  if (attribute.attributeClass != requireClass)
                                      continue;
                                  ++count;
                                  onlyText = attribute.text;
                                  const managed::Class* slots[3];
                                  ReadRequiredSlots(attribute.text, slots);
                                  for (const managed::Class* slot : slots)
                                      if (slot != nullptr)
                                          gathered.push_back(slot);
                              }
                              if (count == 0)
                                  return true;
                              // The test of any makes sure that no more derived class has
                              // contributed; returning just these three slots would lose its
                              // types.
                              if (!any && count == 1 && c->GetParent() == MonoBehaviour::StaticClass())
                              {
                                  const managed::Class* slots[3];
                                  // The text is read again because gathered no longer tells where
                                  // the empty slots were.
                                  ReadRequiredSlots(onlyText, slots);
                                  slotsAsTheyAre = managed::NewArray<Ref<managed::Type>>(3);
                                  for (int i = 0; i < 3; ++i)
                                      (*slotsAsTheyAre)[i] = TypeOrNull(slots[i]);
                                  return false;
                              }
                              // Set even when none of the names was found; the result is then an
                              // empty array, while null means that there was no attribute.
                              any = true;
                              return true;
                          });
    if (slotsAsTheyAre)
        return slotsAsTheyAre;
    if (!any)
        return nullptr;
    Ref<TypeArray> types = managed::NewArray<Ref<managed::Type>>(static_cast<int32_t>(gathered.size()));
    for (size_t i = 0; i < gathered.size(); ++i)
        (*types)[static_cast<int32_t>(i)] = managed::Type::Of(gathered[i]);
    return types;
}

// The nearest class with either attribute decides, and on one class ExecuteAlways is tested first
// and wins. A class marked ExecuteInEditMode whose base is marked ExecuteAlways therefore gives 1.
int32_t AttributeHelperEngine::CheckIsEditorScript(managed::Type* klass)
{
    int32_t mode = 0;
    WalkTowardsScriptBase(ClassOfType(klass),
                          [&](const managed::Class* c)
                          {
                              if (c->HasAttribute(ExecuteAlways::StaticClass()))
                                  mode = 2;
                              else if (c->HasAttribute(ExecuteInEditMode::StaticClass()))
                                  mode = 1;
                              return mode == 0;
                          });
    return mode;
}

// Reads the metadata text without building the attribute, so get_order plays no part. Unlike
// WalkTowardsScriptBase, the loop goes on through MonoBehaviour to the root. The nearest attribute
// ends the search even when it has no text, which gives 0; "-100" gives -100.
int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(managed::Type* klass)
{
    for (const managed::Class* c = ClassOfType(klass); c != nullptr; c = c->GetParent())
        if (const managed::CustomAttribute* attribute = c->FindAttribute(DefaultExecutionOrder::StaticClass()))
            return attribute->text != nullptr ? static_cast<int32_t>(std::strtol(attribute->text, nullptr, 10)) : 0;
    return 0;
}

// Searches a class before its parent, continuing past MonoBehaviour, and returns at the first
// match. Each match yields a new object, so two calls do not share one.
Ref<managed::Object> AttributeHelperEngine::FindAttributeOfClass(managed::Type* klass, const managed::Class* attributeClass)
{
    for (const managed::Class* c = ClassOfType(klass); c != nullptr; c = c->GetParent())
        for (const managed::CustomAttribute& attribute : c->GetAttributes())
            if (attribute.attributeClass->IsSubclassOf(attributeClass))
            {
                // The default form comes first and the text second, so what the text does not set
                // keeps its default: a LayoutSpaceAttribute with the text "wide" reports 8.
                Ref<managed::Object> made = attribute.attributeClass->CreateInstance();
                // record is a plain pointer taken from a temporary reference; made is what holds
                // the object. An object that is not a managed::Attribute is returned without its
                // text being read.
                if (managed::Attribute* record = managed::As<managed::Attribute>(made.Get()).Get())
                    record->ReadArgumentText(attribute.text);
                return made;
            }
    return nullptr;
}
} // namespace VeltoEngine
