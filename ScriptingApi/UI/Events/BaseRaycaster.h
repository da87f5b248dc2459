#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/UI/Events/EventData.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"

// The base of every raycaster and the registry of enabled ones, which the
// event system walks to find what lies under a pointer.
namespace VeltoEngine::UIEvents
{
class BaseRaycaster : public UIBehaviour
{
    MANAGED_CLASS(BaseRaycaster, UIBehaviour)

public:
    using ResultList = managed::Collections::Generic::List<RaycastResult>;

    // In slot order after the behaviour's hooks.
    virtual void Raycast(PointerEventData* eventData, ResultList* resultAppendList) = 0;
    virtual managed::Ref<Camera> get_eventCamera() = 0;
    virtual int32_t get_priority() { return 0; }
    virtual int32_t get_sortOrderPriority() { return INT32_MIN; }
    virtual int32_t get_renderOrderPriority() { return INT32_MIN; }

    managed::Ref<managed::String> ToString() override;
    // Registered while enabled.
    void OnEnable() override;
    void OnDisable() override;
};

class RaycasterManager final : public managed::Object
{
    MANAGED_CLASS(RaycasterManager, managed::Object)

public:
    using RaycasterList = managed::Collections::Generic::List<managed::Ref<BaseRaycaster>>;

    // Appended once, in registration order.
    static void AddRaycaster(BaseRaycaster* baseRaycaster);
    static void RemoveRaycasters(BaseRaycaster* baseRaycaster);
    // The list itself.
    static managed::Ref<RaycasterList> GetRaycasters();
};

class RaycasterManagerStatics final : public managed::Object
{
    MANAGED_CLASS(RaycasterManagerStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<RaycasterManager::RaycasterList> s_Raycasters;
};
} // namespace VeltoEngine::UIEvents
