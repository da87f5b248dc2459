#pragma once

#include "ScriptingApi/Core/EngineClasses.h"

// The base of every UI component: the engine's script messages as
// overridable operations with empty bodies (the engine finds them by name
// and calls the most derived override), and the two queries the toolkit asks
// before it acts and before it keeps a reference across frames.
namespace VeltoEngine::UIEvents
{
class UIBehaviour : public MonoBehaviour
{
    MANAGED_CLASS(UIBehaviour, MonoBehaviour)

public:
    // In slot order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Active in the hierarchy and enabled.
    virtual bool IsActive() { return get_isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
    // Null under engine-object equality: the engine component is gone.
    bool IsDestroyed() { return !Object::op_Implicit(this); }
};
} // namespace VeltoEngine::UIEvents
