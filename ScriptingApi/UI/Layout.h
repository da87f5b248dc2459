#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"

// Layout of rect transforms in two passes per axis, horizontal first: every
// layout element reports its sizes, children before parents, then every
// controller places rect transforms, parents before children. A change
// anywhere below a layout root queues one request for that root, run once at
// the next canvas update's layout stage. Main thread only.
namespace VeltoEngine::UI
{
// Reports sizes; a negative size leaves that size unset. The calculate
// operations run first, so that an element can compute them.
class ILayoutElement : public managed::Interface
{
    MANAGED_INTERFACE(ILayoutElement)

public:
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float get_minWidth() = 0;
    virtual float get_preferredWidth() = 0;
    virtual float get_flexibleWidth() = 0;
    virtual float get_minHeight() = 0;
    virtual float get_preferredHeight() = 0;
    virtual float get_flexibleHeight() = 0;
    virtual int32_t get_layoutPriority() = 0;
};

// Sets rect transforms of its own object or of its children.
class ILayoutController : public managed::Interface
{
    MANAGED_INTERFACE(ILayoutController)

public:
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// Arranges its children: a parent carrying one is part of its children's
// layout.
class ILayoutGroup : public ILayoutController
{
    MANAGED_INTERFACE(ILayoutGroup)
};

// Sizes its own rect transform, before the other controllers of its object.
class ILayoutSelfController : public ILayoutController
{
    MANAGED_INTERFACE(ILayoutSelfController)
};

// Takes its object out of the parent group's layout.
class ILayoutIgnorer : public managed::Interface
{
    MANAGED_INTERFACE(ILayoutIgnorer)

public:
    virtual bool get_ignoreLayout() = 0;
};

// One layout rebuild of one root: queued in the canvas update registry,
// pooled, and equal to another request for the same root.
class LayoutRebuilder final : public managed::Object, public ICanvasElement
{
    MANAGED_CLASS(LayoutRebuilder, managed::Object)

public:
    using ComponentList = Component::ComponentList;
    using ComponentAction = managed::Action<Component*>;

    // Climbs from the rect transform through parents with an active layout
    // group and queues the highest one reached; a rect transform with no
    // controller and no such parent queues nothing.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Queues a request for the root, unless one is queued already.
    static void MarkLayoutRootForRebuild(RectTransform* controller);
    // The four passes now, with nothing queued.
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    static void ReapplyDrivenProperties(RectTransform* driven);
    // Drops every component that is a behaviour not active and enabled.
    static void RemoveInactiveBehaviours(ComponentList* components);

    void Initialize(RectTransform* controller);
    void Clear();

    void Rebuild(CanvasUpdate executing) override;
    managed::Ref<Transform> get_transform() override;
    bool IsDestroyed() override;
    void LayoutComplete() override;
    void GraphicUpdateComplete() override {}

    // Equal for the same root with the same hash; the hash is the root's,
    // taken when the request was initialised.
    bool Equals(managed::Object* other) override;
    int32_t GetHashCode() override { return m_CachedHash; }
    managed::Ref<managed::String> ToString() override;

    // Gives the request another cached hash, so that tests can make two
    // roots' requests collide.
    void SetCachedHashForTesting(int32_t hash) { m_CachedHash = hash; }

    // The pool's release action.
    static void ClearOnRelease(LayoutRebuilder* rebuilder) { rebuilder->Clear(); }

private:
    static bool IsInactiveBehaviour(const managed::Ref<Component>& component);
    static void CalculateHorizontal(Component* element);
    static void CalculateVertical(Component* element);
    static void ControlHorizontal(Component* controller);
    static void ControlVertical(Component* controller);
    static bool ValidController(RectTransform* layoutRoot, ComponentList* components);
    static bool ValidLayoutGroup(RectTransform* parent, ComponentList* components);
    static bool HasActiveBehaviour(ComponentList* components);
    void PerformLayoutCalculation(RectTransform* rect, ComponentAction* action);
    void PerformLayoutControl(RectTransform* rect, ComponentAction* action);

    managed::Ref<RectTransform> m_ToRebuild;
    int32_t m_CachedHash = 0;
};

class LayoutRebuilderStatics final : public managed::Object
{
    MANAGED_CLASS(LayoutRebuilderStatics, managed::Object)

public:
    // The static constructor: the pool, and the rect transforms' reapply
    // event.
    void Initialize();

    managed::Ref<ObjectPool<LayoutRebuilder>> s_Rebuilders;
    managed::Ref<LayoutRebuilder::ComponentAction> s_CalculateHorizontal;
    managed::Ref<LayoutRebuilder::ComponentAction> s_ControlHorizontal;
    managed::Ref<LayoutRebuilder::ComponentAction> s_CalculateVertical;
    managed::Ref<LayoutRebuilder::ComponentAction> s_ControlVertical;
    managed::Ref<managed::Predicate<managed::Ref<Component>>> s_IsInactiveBehaviour;
};

// Overrides the sizes of its object's layout, above the object's other
// elements (priority 1).
class LayoutElement : public UIEvents::UIBehaviour, public ILayoutElement, public ILayoutIgnorer
{
    MANAGED_CLASS(LayoutElement, UIEvents::UIBehaviour)

public:
    bool get_ignoreLayout() override { return m_IgnoreLayout; }
    virtual void set_ignoreLayout(bool value);
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return m_MinWidth; }
    virtual void set_minWidth(float value);
    float get_minHeight() override { return m_MinHeight; }
    virtual void set_minHeight(float value);
    float get_preferredWidth() override { return m_PreferredWidth; }
    virtual void set_preferredWidth(float value);
    float get_preferredHeight() override { return m_PreferredHeight; }
    virtual void set_preferredHeight(float value);
    float get_flexibleWidth() override { return m_FlexibleWidth; }
    virtual void set_flexibleWidth(float value);
    float get_flexibleHeight() override { return m_FlexibleHeight; }
    virtual void set_flexibleHeight(float value);
    int32_t get_layoutPriority() override { return m_LayoutPriority; }
    virtual void set_layoutPriority(int32_t value);

    void OnEnable() override;
    void OnTransformParentChanged() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    void OnBeforeTransformParentChanged() override;

protected:
    void SetDirty();

private:
    bool m_IgnoreLayout = false;
    float m_MinWidth = -1.0f;
    float m_MinHeight = -1.0f;
    float m_PreferredWidth = -1.0f;
    float m_PreferredHeight = -1.0f;
    float m_FlexibleWidth = -1.0f;
    float m_FlexibleHeight = -1.0f;
    int32_t m_LayoutPriority = 1;
};

// The size queries of layout controllers: the value of the highest-priority
// active element that offers one, the largest among equal priorities.
class LayoutUtility final : public managed::Object
{
    MANAGED_CLASS(LayoutUtility, managed::Object)

public:
    using LayoutProperty = managed::Func<ILayoutElement*, float>;

    // Axis 0 is the width, any other the height.
    static float GetMinSize(RectTransform* rect, int32_t axis);
    static float GetPreferredSize(RectTransform* rect, int32_t axis);
    static float GetFlexibleSize(RectTransform* rect, int32_t axis);
    static float GetMinWidth(RectTransform* rect);
    // Never below the minimum width.
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);
    // 0 for a null rect transform; defaultValue when no active element
    // offers a value of 0 or more.
    static float GetLayoutProperty(RectTransform* rect, LayoutProperty* property, float defaultValue);
    static float GetLayoutProperty(RectTransform* rect, LayoutProperty* property, float defaultValue, managed::Ref<ILayoutElement>& source);
};

// The six size properties as delegates, made once.
class LayoutUtilityStatics final : public managed::Object
{
    MANAGED_CLASS(LayoutUtilityStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<LayoutUtility::LayoutProperty> s_MinWidth;
    managed::Ref<LayoutUtility::LayoutProperty> s_PreferredWidth;
    managed::Ref<LayoutUtility::LayoutProperty> s_FlexibleWidth;
    managed::Ref<LayoutUtility::LayoutProperty> s_MinHeight;
    managed::Ref<LayoutUtility::LayoutProperty> s_PreferredHeight;
    managed::Ref<LayoutUtility::LayoutProperty> s_FlexibleHeight;
};
} // namespace VeltoEngine::UI
