#include "ScriptingApi/UI/UIDestroyUtility.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
void UIDestroyUtility::Destroy(VeltoEngine::Object* obj)
{
    if (!VeltoEngine::Object::op_Implicit(obj))
        return;
    if (!Application::get_isPlaying())
    {
        VeltoEngine::Object::DestroyImmediateNoAssets(obj);
        return;
    }
    if (managed::Ref<GameObject> gameObject = managed::As<GameObject>(obj))
    {
        // SetParent rather than the parent property, which warns for every
        // rect transform.
        managed::Ref<Transform> transform = managed::As<Transform>(gameObject->get_transform().Get());
        if (transform)
            transform->SetParent(nullptr, true);
    }
    VeltoEngine::Object::DestroyWithoutDelay(obj);
}

void UIDestroyUtility::DestroyImmediate(VeltoEngine::Object* obj)
{
    if (!VeltoEngine::Object::op_Implicit(obj))
        return;
    VeltoEngine::Object::DestroyWithoutDelay(obj);
}

void UIDestroyUtility::Describe(managed::ClassBuilder<UIDestroyUtility>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "UIDestroyUtility", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.Method<&UIDestroyUtility::Destroy>("Destroy", kMethodPublic | kMethodStatic).Params({"obj"});
    d.Method<&UIDestroyUtility::DestroyImmediate>("DestroyImmediate", kMethodPublic | kMethodStatic).Params({"obj"});
}
MANAGED_CLASS_DEFINE(UIDestroyUtility)
} // namespace VeltoEngine::UI
