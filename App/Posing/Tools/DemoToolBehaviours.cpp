#include "App/Posing/Tools/DemoToolBehaviours.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Input.h"

namespace Posing
{
void SlowMotionKey::Describe(managed::ClassBuilder<SlowMotionKey>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "SlowMotionKey", kAppAssembly).Flags(kTypeSealed);
    d.Field("keyCodes", &SlowMotionKey::keyCodes, kFieldPublic);
    d.Field("leftMouseButton", &SlowMotionKey::leftMouseButton, kFieldPublic);
    d.Field("rightMouseButton", &SlowMotionKey::rightMouseButton, kFieldPublic);
    d.Field("slowTimeScale", &SlowMotionKey::slowTimeScale, kFieldPublic);
    d.Method<&SlowMotionKey::Update>("Update", kMethodPrivate);
    d.Method<&SlowMotionKey::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&SlowMotionKey::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(SlowMotionKey)

SlowMotionKey::SlowMotionKey() : keyCodes(managed::NewArray<VeltoEngine::KeyCode>(0)) {}

bool SlowMotionKey::SlowHeld()
{
    if (leftMouseButton && VeltoEngine::Input::GetMouseButton(0))
        return true;
    if (rightMouseButton && VeltoEngine::Input::GetMouseButton(1))
        return true;
    for (int32_t i = 0; keyCodes && i < keyCodes->GetLength(); ++i)
        if (VeltoEngine::Input::GetKey(keyCodes->Data()[i]))
            return true;
    return false;
}

void SlowMotionKey::Update()
{
    VeltoEngine::Time::set_timeScale(SlowHeld() ? slowTimeScale : 1.0f);
}

void SlowMotionKey::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kSlowMotionKeyManualUrl).Get());
}

void SlowMotionKey::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kSlowMotionKeyReferenceUrl).Get());
}
} // namespace Posing
