#include "ScriptingApi/Core/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/GUILayer.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Screen.h"

namespace VeltoEngine
{
namespace
{
using managed::Ref;
using HitInfo = SendMouseEvents::HitInfo;
using HitInfoArray = SendMouseEvents::HitInfoArray;

constexpr int32_t kCursorHitLayerCount = 3;
// Clear flags of a camera that paints its background (skybox, solid colour):
// it hides what cameras drawn before it hit.
constexpr int32_t kCursorClearSkybox = 1;
constexpr int32_t kCursorClearSolidColor = 2;

SendMouseEventsStatics& TheSendMouseEventsStatics()
{
    return *managed::GetStatics<SendMouseEventsStatics>();
}

void SendCursorMessage(const HitInfo& hit, const char* name)
{
    hit.SendMessage(managed::String::Create(name).Get());
}

class CameraComponentGUILayerHitTest final : public GUILayerHitTest
{
public:
    bool HitTest(Camera* camera, Vector3 position, Ref<Behaviour>& element) override
    {
        Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
        if (!VeltoEngine::Object::op_Implicit(layer.Get()))
            return false;
        element = layer->HitTest(position);
        return true;
    }
};

CameraComponentGUILayerHitTest s_DefaultGUILayerHitTest;

// The event position of camera c for pointer p, or false when c does not
// see the pointer: on another display, off that display, or outside c's
// pixel rectangle.
bool CursorCameraSeesPointer(Camera& c, Vector3 p, Vector3& q)
{
    const int32_t d = c.get_targetDisplay();
    const Vector3 e = Display::RelativeMouseAt(p);
    if (Vector3::op_Inequality(e, Vector3::get_zero()))
    {
        if (static_cast<int32_t>(e.z) != d)
            return false;
        float w = static_cast<float>(Screen::get_width());
        float h = static_cast<float>(Screen::get_height());
        const Ref<Display::DisplayArray> displays = Display::displays();
        if (d >= 1 && displays && d < displays->GetLength())
        {
            w = static_cast<float>((*displays)[d]->get_systemWidth());
            h = static_cast<float>((*displays)[d]->get_systemHeight());
        }
        const float u = e.x / w;
        const float v = e.y / h;
        if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
            return false;
        q = e;
    }
    else
        q = p;
    const Rect r = c.get_pixelRect();
    return r.get_x() <= q.x && q.x < r.get_x() + r.get_width() && r.get_y() <= q.y && q.y < r.get_y() + r.get_height();
}

// One layer's raycast result: a hit replaces the entry; a miss clears it only
// behind a camera that paints its background.
void TakeCursorRaycast(const Ref<GameObject>& hit, Camera* c, HitInfo& entry)
{
    if (hit)
    {
        entry.target = hit;
        entry.camera = Ref<Camera>(c);
        return;
    }
    const int32_t clearFlags = c->get_clearFlags();
    if (clearFlags == kCursorClearSkybox || clearFlags == kCursorClearSolidColor)
        entry = HitInfo();
}

void HitTestCursorCamera(Camera* c, Vector3 q, HitInfoArray& current)
{
    SendMouseEvents::HitTestGUILayer(c, q, current[SendMouseEvents::kGUIElementLayer]);
    if (c->get_eventMask() == 0)
        return;
    const Ray ray = c->ScreenPointToRay(q);
    const float dz = ray.get_direction().z;
    const float distance =
        Mathf::Approximately(0.0f, dz) ? std::numeric_limits<float>::infinity() : std::fabs((c->get_farClipPlane() - c->get_nearClipPlane()) / dz);
    TakeCursorRaycast(c->RaycastTry(ray, distance, c->get_cullingMask() & c->get_eventMask()), c, current[SendMouseEvents::kPhysicsLayer]);
    TakeCursorRaycast(c->RaycastTry2D(ray, distance, c->get_cullingMask() & c->get_eventMask()), c, current[SendMouseEvents::kPhysics2DLayer]);
}
} // namespace

void SendMouseEvents::HitInfo::Describe(managed::ClassBuilder<HitInfo>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "HitInfo", kCoreModuleAssembly).NestedIn<SendMouseEvents>();
    d.Field("target", &HitInfo::target, kFieldPublic);
    d.Field("camera", &HitInfo::camera, kFieldPublic);
    d.Method<&HitInfo::op_Implicit>("op_Implicit", kMethodPublic | kMethodStatic).Params({"exists"});
    d.Method<&HitInfo::Compare>("Compare", kMethodPublic | kMethodStatic).Params({"lhs", "rhs"});
    d.Method<&HitInfo::SendMessage>("SendMessage").Params({"name"});
}
MANAGED_CLASS_DEFINE(SendMouseEvents::HitInfo)

bool SendMouseEvents::HitInfo::op_Implicit(HitInfo exists)
{
    return VeltoEngine::Object::op_Implicit(exists.target.Get()) && VeltoEngine::Object::op_Implicit(exists.camera.Get());
}

bool SendMouseEvents::HitInfo::Compare(HitInfo lhs, HitInfo rhs)
{
    return VeltoEngine::Object::op_Equality(lhs.target.Get(), rhs.target.Get()) && VeltoEngine::Object::op_Equality(lhs.camera.Get(), rhs.camera.Get());
}

void SendMouseEvents::HitInfo::SendMessage(managed::String* name) const
{
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

void SendMouseEvents::Describe(managed::ClassBuilder<SendMouseEvents>& d)
{
    using namespace managed;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "SendMouseEvents", kCoreModuleAssembly).Flags(kTypeSealed);
    d.StaticField("mouseUsed", &SendMouseEventsStatics::mouseUsed, kFieldPrivate);
    d.StaticField("lastHit", &SendMouseEventsStatics::lastHit, kFieldPrivate | kFieldInitOnly);
    d.StaticField("mouseDownHit", &SendMouseEventsStatics::mouseDownHit, kFieldPrivate | kFieldInitOnly);
    d.StaticField("currentHit", &SendMouseEventsStatics::currentHit, kFieldPrivate | kFieldInitOnly);
    d.StaticField("cameras", &SendMouseEventsStatics::cameras, kFieldPrivate);
    d.Method<&SendMouseEvents::SetMouseMoved>("SetMouseMoved", kPrivateStatic);
    d.Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents", kPrivateStatic).Params({"skipRTCameras"});
    d.Method<&SendMouseEvents::HitTestGUILayer>("HitTestGUILayer", kPrivateStatic).Params({"camera", "mousePosition", "hitInfo"});
    d.Method<&SendMouseEvents::SendEvents>("SendEvents", kPrivateStatic).Params({"i", "hit"});
}
MANAGED_CLASS_DEFINE(SendMouseEvents)

void SendMouseEventsStatics::Describe(managed::ClassBuilder<SendMouseEventsStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kFlags = kFieldPrivate | kFieldStatic;
    d.Name("VeltoEngine", "SendMouseEvents/Statics", kCoreModuleAssembly);
    d.Field("mouseUsed", &SendMouseEventsStatics::mouseUsed, kFlags);
    d.Field("lastHit", &SendMouseEventsStatics::lastHit, kFlags | kFieldInitOnly);
    d.Field("mouseDownHit", &SendMouseEventsStatics::mouseDownHit, kFlags | kFieldInitOnly);
    d.Field("currentHit", &SendMouseEventsStatics::currentHit, kFlags | kFieldInitOnly);
    d.Field("cameras", &SendMouseEventsStatics::cameras, kFlags);
}
MANAGED_CLASS_DEFINE(SendMouseEventsStatics)

void SendMouseEventsStatics::Initialize()
{
    mouseUsed = false;
    lastHit = managed::NewArray<HitInfo>(kCursorHitLayerCount);
    mouseDownHit = managed::NewArray<HitInfo>(kCursorHitLayerCount);
    currentHit = managed::NewArray<HitInfo>(kCursorHitLayerCount);
    cameras = nullptr;
}

bool& SendMouseEvents::mouseUsed()
{
    return TheSendMouseEventsStatics().mouseUsed;
}

Ref<HitInfoArray>& SendMouseEvents::lastHit()
{
    return TheSendMouseEventsStatics().lastHit;
}

Ref<HitInfoArray>& SendMouseEvents::mouseDownHit()
{
    return TheSendMouseEventsStatics().mouseDownHit;
}

Ref<HitInfoArray>& SendMouseEvents::currentHit()
{
    return TheSendMouseEventsStatics().currentHit;
}

Ref<Camera::CameraArray>& SendMouseEvents::cameras()
{
    return TheSendMouseEventsStatics().cameras;
}

void SendMouseEvents::SetMouseMoved()
{
    mouseUsed() = true;
}

void SendMouseEvents::HitTestGUILayer(Camera* camera, Vector3 mousePosition, HitInfo& hitInfo)
{
    Ref<Behaviour> element;
    if (!GetGUILayerHitTest().HitTest(camera, mousePosition, element))
        return;
    if (!element)
    {
        hitInfo = HitInfo();
        return;
    }
    hitInfo.target = element->get_gameObject();
    hitInfo.camera = Ref<Camera>(camera);
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    SendMouseEventsStatics& statics = TheSendMouseEventsStatics();
    const Vector3 p = Input::get_mousePosition();
    const int32_t n = Camera::get_allCamerasCount();
    if (!statics.cameras || statics.cameras->GetLength() != n)
        statics.cameras = managed::NewArray<Ref<Camera>>(n);
    Camera::GetAllCameras(statics.cameras.Get());
    // Held in locals: a handler may run SendMouseEvents again.
    const Ref<Camera::CameraArray> all = statics.cameras;
    const Ref<HitInfoArray> current = statics.currentHit;
    for (int32_t i = 0; i < kCursorHitLayerCount; ++i)
        (*current)[i] = HitInfo();

    if (!statics.mouseUsed)
    {
        for (int32_t i = 0; i < all->GetLength(); ++i)
        {
            const Ref<Camera> c = (*all)[i];
            if (!VeltoEngine::Object::op_Implicit(c.Get()))
                continue;
            if (skipRTCameras != 0 && VeltoEngine::Object::op_Inequality(c->get_targetTexture().Get(), nullptr))
                continue;
            Vector3 q;
            if (!CursorCameraSeesPointer(*c, p, q))
                continue;
            HitTestCursorCamera(c.Get(), q, *current);
        }
    }
    for (int32_t i = 0; i < kCursorHitLayerCount; ++i)
        SendEvents(i, (*current)[i]);
    TheSendMouseEventsStatics().mouseUsed = false;
}

void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfoArray& pressed = *mouseDownHit();
    if (down)
    {
        if (hit)
        {
            pressed[i] = hit;
            SendCursorMessage(pressed[i], "OnCursorPress");
        }
    }
    else if (!held)
    {
        if (pressed[i])
        {
            const HitInfo released = pressed[i];
            if (HitInfo::Compare(hit, released))
                SendCursorMessage(released, "OnCursorClick");
            SendCursorMessage(released, "OnCursorRelease");
            pressed[i] = HitInfo();
        }
    }
    else if (pressed[i])
        SendCursorMessage(pressed[i], "OnCursorDrag");

    HitInfoArray& last = *lastHit();
    if (!HitInfo::Compare(hit, last[i]))
    {
        if (last[i])
            SendCursorMessage(last[i], "OnCursorLeave");
        if (hit)
        {
            SendCursorMessage(hit, "OnCursorEnter");
            SendCursorMessage(hit, "OnCursorHover");
        }
    }
    else if (hit)
        SendCursorMessage(hit, "OnCursorHover");
    last[i] = hit;
}

GUILayerHitTest& SeamDefault(const GUILayerHitTest*)
{
    return s_DefaultGUILayerHitTest;
}
} // namespace VeltoEngine
