#include "ScriptingApi/UI/Events/EventInterfaces.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
void IEventSystemHandler::Describe(managed::ClassBuilder<IEventSystemHandler>& d)
{
    d.Name(kUIEventsNamespace, "IEventSystemHandler", kUIAssembly);
}
MANAGED_CLASS_DEFINE(IEventSystemHandler)

#define VELTO_DESCRIBE_HANDLER(Interface, MethodName, Record, Prop)                                                                        \
    void Interface::Describe(managed::ClassBuilder<Interface>& d)                                                                          \
    {                                                                                                                                      \
        using namespace managed;                                                                                                           \
        d.Name(kUIEventsNamespace, #Interface, kUIAssembly).Implements<IEventSystemHandler>();                                             \
        d.Method<&Interface::MethodName>(#MethodName, kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"eventData"});             \
    }                                                                                                                                      \
    MANAGED_CLASS_DEFINE(Interface)

VELTO_UI_EVENT_HANDLERS(VELTO_DESCRIBE_HANDLER)
#undef VELTO_DESCRIBE_HANDLER
} // namespace VeltoEngine::UIEvents
