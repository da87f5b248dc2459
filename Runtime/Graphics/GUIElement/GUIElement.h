#pragma once

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPassContext;

// The base of components that draw themselves straight into a camera's
// screen space, without a canvas. While enabled an element is listed in the
// element registry, which the GUI layer of a camera reads to draw the
// elements and to find the one under a screen point. The class cannot be made
// by itself. Main thread.
class GUIElement : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

public:
    static constexpr int32_t kPersistentTypeID = 133;

    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Queue the element's add and remove with the registry (applied when a
    // GUI layer next renders).
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element into the camera's pixel rectangle.
    virtual void Draw(const Rectf& cameraRect, ShaderPassContext& passContext) = 0;
    // Where the element lies, in screen pixels.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
};

void RegisterClass_GUIElement(const char* moduleName);

// The enabled GUI elements by instance id, ascending, and the adds and
// removes not applied yet, in order of arrival.
class GUIElementRegistry
{
public:
    GUIElementRegistry() : m_Pending(kMemDefault) {}

    void QueueChange(bool add, InstanceID element) { m_Pending.push_back({add ? uint8_t(1) : uint8_t(0), element}); }
    // Inserts the added ids (unless present) and erases the removed ones, in
    // order, then clears the pending list.
    void ApplyPendingChanges();
    const std::set<InstanceID>& GetElements() const { return m_Elements; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    struct Change
    {
        uint8_t add;
        InstanceID element;
    };
    std::set<InstanceID> m_Elements;
    dynamic_array<Change> m_Pending;
};

// Made when the GUI layer class is initialised and destroyed when it is
// cleaned up; null outside, when elements queue nothing.
void CreateGUIElementRegistry();
void DestroyGUIElementRegistry();
GUIElementRegistry* GetGUIElementRegistry();
