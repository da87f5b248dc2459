/*
 * Turns a native message into a managed string and sends it to the installed log function or,
 * without one, to Debug by kind, where the plain Log kind drops the context object.
 */
#include "ScriptingApi/Core/ApiLog.h"

#include <atomic>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Debug.h"

namespace VeltoEngine
{

void LogFromApi(ApiLogKind kind, const char* message, Object* context)
{
    managed::Ref<managed::String> text = managed::String::Create(message);
    if (ApiLogFunction function = GetApiLogServices().log)
        function(kind, text.Get(), context);
    else if (kind == ApiLogKind::Error)
        Debug::LogErrorWithContext(text.Get(), context);
    else if (kind == ApiLogKind::Log)
        Debug::Log(text.Get());
    else
        Debug::LogWarningWithContext(text.Get(), context);
}
} // namespace VeltoEngine
