#include "ScriptingApi/Core/ApiLog.h"

#include <atomic>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Debug.h"

namespace VeltoEngine
{
namespace
{
std::atomic<ApiLogFunction> s_ApiLogFunction{nullptr};
} // namespace

void SetApiLogFunction(ApiLogFunction function)
{
    s_ApiLogFunction.store(function, std::memory_order_release);
}

void LogFromApi(ApiLogKind kind, const char* message, Object* context)
{
    managed::Ref<managed::String> text = managed::String::Create(message);
    if (ApiLogFunction function = s_ApiLogFunction.load(std::memory_order_acquire))
        function(kind, text.Get(), context);
    else if (kind == ApiLogKind::Error)
        Debug::LogErrorWithContext(text.Get(), context);
    else if (kind == ApiLogKind::Log)
        Debug::Log(text.Get());
    else
        Debug::LogWarningWithContext(text.Get(), context);
}
} // namespace VeltoEngine
