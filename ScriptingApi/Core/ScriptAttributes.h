#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Core/Generics.h"

// The attributes the engine reads from script classes, and
// AttributeHelperEngine, through which it reads them. An attribute's
// arguments are its text in the class metadata:
// - RequireComponent: up to three class names ("Namespace.Class"), separated
//   by ';', an empty name for an empty slot ("Game.Body;;Game.Hand");
// - DefaultExecutionOrder: the order in decimal ("-100");
// - AddComponentMenu: the menu path, optionally followed by ';' and the
//   order in decimal ("Posing/Limb IK;10"; without it the order is 0);
// - LayoutSpaceAttribute: the height in the invariant culture ("12.5").
// The records store their constructor arguments; one made from the metadata
// reads them from that text (FindAttributeOfClass).
namespace VeltoEngine
{
class RequireComponent final : public managed::Attribute
{
    MANAGED_CLASS(RequireComponent, managed::Attribute)

public:
    RequireComponent() = default;
    explicit RequireComponent(managed::Type* requiredComponent) : m_Type0(requiredComponent) {}
    RequireComponent(managed::Type* requiredComponent, managed::Type* requiredComponent2) : m_Type0(requiredComponent), m_Type1(requiredComponent2) {}

    // The three slots of the text; a name that finds no class gives null.
    void ReadArgumentText(const char* text) override;

    managed::Ref<managed::Type> m_Type0;
    managed::Ref<managed::Type> m_Type1;
    managed::Ref<managed::Type> m_Type2;
};

class DisallowMultipleComponent final : public managed::Attribute
{
    MANAGED_CLASS(DisallowMultipleComponent, managed::Attribute)
};

class ExecuteAlways final : public managed::Attribute
{
    MANAGED_CLASS(ExecuteAlways, managed::Attribute)
};

class ExecuteInEditMode final : public managed::Attribute
{
    MANAGED_CLASS(ExecuteInEditMode, managed::Attribute)
};

// The place of a script class in the component menu: its path, and its
// order among its neighbours (0 when not given).
class AddComponentMenu final : public managed::Attribute
{
    MANAGED_CLASS(AddComponentMenu, managed::Attribute)

public:
    AddComponentMenu() = default;
    explicit AddComponentMenu(managed::String* menuName) : m_MenuPath(menuName) {}
    AddComponentMenu(managed::String* menuName, int32_t order) : m_MenuPath(menuName), m_Order(order) {}

    managed::Ref<managed::String> GetMenuPath() const { return m_MenuPath; }
    int32_t GetOrder() const { return m_Order; }
    // The text after the last ';' is the order when it is a whole decimal
    // number; otherwise the whole text is the path.
    void ReadArgumentText(const char* text) override;

private:
    managed::Ref<managed::String> m_MenuPath;
    int32_t m_Order = 0;
};

// Space above a field in an inspector layout: the height, 8 when not given.
class LayoutSpaceAttribute final : public managed::Attribute
{
    MANAGED_CLASS(LayoutSpaceAttribute, managed::Attribute)

public:
    static constexpr float kDefaultHeight = 8.0f;

    LayoutSpaceAttribute() = default;
    explicit LayoutSpaceAttribute(float height) : m_Height(height) {}

    float GetHeight() const { return m_Height; }
    // A text that is no number leaves the default.
    void ReadArgumentText(const char* text) override;

private:
    float m_Height = kDefaultHeight;
};

// Markers: they store nothing, whatever type they are given.
class ExcludeFromObjectFactoryAttribute final : public managed::Attribute
{
    MANAGED_CLASS(ExcludeFromObjectFactoryAttribute, managed::Attribute)

public:
    ExcludeFromObjectFactoryAttribute() = default;
    explicit ExcludeFromObjectFactoryAttribute(managed::Type*) {}
};

class ExcludeFromPresetAttribute final : public managed::Attribute
{
    MANAGED_CLASS(ExcludeFromPresetAttribute, managed::Attribute)

public:
    ExcludeFromPresetAttribute() = default;
    explicit ExcludeFromPresetAttribute(managed::Type*) {}
};

class ExtensionOfNativeClassAttribute final : public managed::Attribute
{
    MANAGED_CLASS(ExtensionOfNativeClassAttribute, managed::Attribute)

public:
    ExtensionOfNativeClassAttribute() = default;
    explicit ExtensionOfNativeClassAttribute(managed::Type*) {}
};

// Marks an assembly of editor code; it carries nothing.
class AssemblyIsEditorAssembly final : public managed::Attribute
{
    MANAGED_CLASS(AssemblyIsEditorAssembly, managed::Attribute)
};

// Marks a class whose assets prefer the binary form; it carries nothing.
class PreferBinarySerialization final : public managed::Attribute
{
    MANAGED_CLASS(PreferBinarySerialization, managed::Attribute)
};

// A command of a component's context menu: the method it calls carries the
// attribute, with the command's label as its text.
class ContextMenu final : public managed::Attribute
{
    MANAGED_CLASS(ContextMenu, managed::Attribute)
};

class DefaultExecutionOrder final : public managed::Attribute
{
    MANAGED_CLASS(DefaultExecutionOrder, managed::Attribute)

public:
    DefaultExecutionOrder() = default;
    explicit DefaultExecutionOrder(int32_t order) : m_Order(order) {}
    int32_t get_order() const { return m_Order; }

private:
    int32_t m_Order = 0;
};

// Each walk goes from the class towards the script base class and stops
// below VeltoEngine.MonoBehaviour.
class AttributeHelperEngine final : public managed::Object
{
    MANAGED_CLASS(AttributeHelperEngine, managed::Object)

public:
    using TypeArray = managed::Array<managed::Ref<managed::Type>>;

    // The most basic class of the walk with DisallowMultipleComponent, or null.
    static managed::Ref<managed::Type> GetParentTypeDisallowingMultipleInclusion(managed::Type* type);
    // The types the RequireComponent attributes of the walk name: the three
    // slots as they are (nulls too) when the first class with such attributes
    // has exactly one and derives directly from MonoBehaviour; otherwise the
    // named types of every attribute in walk order. Null when there is none.
    static managed::Ref<TypeArray> GetRequiredComponents(managed::Type* klass);
    // 2 for ExecuteAlways, 1 for ExecuteInEditMode, of the first class of the
    // walk with either; 0 without.
    static int32_t CheckIsEditorScript(managed::Type* klass);
    // The order of the first DefaultExecutionOrder of the class or its bases;
    // 0 without.
    static int32_t GetDefaultExecutionOrderFor(managed::Type* klass);

    // The first attribute of the class (then of its bases) that is a T, as
    // a new attribute object; null when there is none.
    template <class T> static managed::Ref<T> FindAttributeOfType(managed::Type* klass)
    {
        return ResultCast<T>(FindAttributeOfClass(klass, managed::ClassOf<T>::Get()));
    }

private:
    // Made with the attribute class's default form: its argument text stays
    // in the metadata.
    static managed::Ref<managed::Object> FindAttributeOfClass(managed::Type* klass, const managed::Class* attributeClass);
};

// The statics of AttributeHelperEngine: one instance of each argument-free
// attribute the walks look for, made by the static initialiser.
class AttributeHelperEngineStatics final : public managed::Object
{
    MANAGED_CLASS(AttributeHelperEngineStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<managed::Array<managed::Ref<DisallowMultipleComponent>>> _disallowMultipleComponentArray;
    managed::Ref<managed::Array<managed::Ref<ExecuteInEditMode>>> _executeInEditModeArray;
    managed::Ref<managed::Array<managed::Ref<ExecuteAlways>>> _executeAlwaysArray;
};
} // namespace VeltoEngine
