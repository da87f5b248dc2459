/*
 * Registers UIBehaviour with the managed runtime as an abstract class, so its messages can be
 * found by name and overridden from managed code.
 */
#include "ScriptingApi/UI/Events/UIBehaviour.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
void UIBehaviour::Describe(managed::ClassBuilder<UIBehaviour>& d)
{
    using namespace managed;
    // Hooks are protected on the managed side although the C++ methods are public; managed
    // subclasses override them but outside managed code can't call them.
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUIEventsNamespace, "UIBehaviour", kUIAssembly).Flags(kTypeAbstract);
    // The virtual entries follow the order of the header's declarations, which is the slot order,
    // so change both together.
    d.Method<&UIBehaviour::Awake>("Awake", kHook);
    d.Method<&UIBehaviour::OnEnable>("OnEnable", kHook);
    d.Method<&UIBehaviour::Start>("Start", kHook);
    d.Method<&UIBehaviour::OnDisable>("OnDisable", kHook);
    d.Method<&UIBehaviour::OnDestroy>("OnDestroy", kHook);
    d.Method<&UIBehaviour::IsActive>("IsActive", kMethodPublic | kMethodVirtual);
    d.Method<&UIBehaviour::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
    d.Method<&UIBehaviour::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kHook);
    d.Method<&UIBehaviour::OnTransformParentChanged>("OnTransformParentChanged", kHook);
    d.Method<&UIBehaviour::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
    d.Method<&UIBehaviour::OnCanvasGroupChanged>("OnCanvasGroupChanged", kHook);
    d.Method<&UIBehaviour::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kHook);
    // Registered without the virtual flag, so managed subclasses can't change what counts as
    // destroyed.
    d.Method<&UIBehaviour::IsDestroyed>("IsDestroyed");
}
MANAGED_CLASS_DEFINE(UIBehaviour)
} // namespace VeltoEngine::UIEvents
