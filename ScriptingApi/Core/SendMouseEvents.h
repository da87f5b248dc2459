#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

// The cursor messages: once a frame the engine calls DoSendMouseEvents by
// name; it finds, for every camera that sees the pointer, what lies under it
// on three layers (legacy GUI elements, 3D objects, 2D objects) and sends the
// objects there "OnCursorPress", "OnCursorRelease", "OnCursorClick",
// "OnCursorDrag", "OnCursorEnter", "OnCursorHover" and "OnCursorLeave" by the
// state of mouse button 0 (a receiver without the method is skipped).
// SetMouseMoved, also called by name, makes the next pass find nothing.
namespace VeltoEngine
{
class SendMouseEvents final : public managed::Object
{
    MANAGED_CLASS(SendMouseEvents, managed::Object)

public:
    // What lies under the pointer on one layer, seen by one camera.
    struct HitInfo
    {
        MANAGED_STRUCT(HitInfo)

        // Both target and camera exist (a destroyed object counts as none).
        static bool op_Implicit(HitInfo exists);
        explicit operator bool() const { return op_Implicit(*this); }
        // Same target and same camera, by engine-object equality.
        static bool Compare(HitInfo lhs, HitInfo rhs);
        // The target's SendMessage without a required receiver; callers test
        // the truth value first.
        void SendMessage(managed::String* name) const;

        managed::Ref<GameObject> target;
        managed::Ref<Camera> camera;
    };
    using HitInfoArray = managed::Array<HitInfo>;

    static constexpr int32_t kGUIElementLayer = 0;
    static constexpr int32_t kPhysicsLayer = 1;
    static constexpr int32_t kPhysics2DLayer = 2;

    static void SetMouseMoved();
    // skipRTCameras non-zero skips the cameras that render into a texture.
    static void DoSendMouseEvents(int32_t skipRTCameras);
    // The camera's GUI layer element under the position into hit; nothing
    // changes when the camera has no GUI layer.
    static void HitTestGUILayer(Camera* camera, Vector3 mousePosition, HitInfo& hitInfo);
    static void SendEvents(int32_t i, HitInfo hit);

    // The statics, made by the static initialiser in this order.
    static bool& mouseUsed();
    static managed::Ref<HitInfoArray>& lastHit();
    static managed::Ref<HitInfoArray>& mouseDownHit();
    static managed::Ref<HitInfoArray>& currentHit();
    static managed::Ref<Camera::CameraArray>& cameras();
};
static_assert(sizeof(SendMouseEvents::HitInfo) == 16, "VeltoEngine.SendMouseEvents/HitInfo is two references");

class SendMouseEventsStatics final : public managed::Object
{
    MANAGED_CLASS(SendMouseEventsStatics, managed::Object)

public:
    // The static constructor.
    void Initialize();

    bool mouseUsed = false;
    managed::Ref<SendMouseEvents::HitInfoArray> lastHit;
    managed::Ref<SendMouseEvents::HitInfoArray> mouseDownHit;
    managed::Ref<SendMouseEvents::HitInfoArray> currentHit;
    managed::Ref<Camera::CameraArray> cameras;
};

// What HitTestGUILayer asks of a camera's legacy GUI layer. The default
// finds the camera's GUILayer component and hit-tests it (the layer's own
// hit test, through its internal call); tests install a double.
class GUILayerHitTest
{
public:
    virtual ~GUILayerHitTest() = default;
    // False when the camera carries no GUI layer. Otherwise true, with the
    // element under the position in element (null when none).
    virtual bool HitTest(Camera* camera, Vector3 position, managed::Ref<Behaviour>& element) = 0;
};
// The caller keeps an installed object alive meanwhile.
VELTO_SEAM_DEFAULT(GUILayerHitTest, GetGUILayerHitTest, "(tests)")
} // namespace VeltoEngine
