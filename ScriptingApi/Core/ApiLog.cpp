#include "ScriptingApi/Core/ApiLog.h"

#include <atomic>

#include "Host/ManagedRuntime/Ref.h"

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
    ApiLogFunction function = s_ApiLogFunction.load(std::memory_order_acquire);
    if (function == nullptr)
        return;
    managed::Ref<managed::String> text = managed::String::Create(message);
    function(kind, text.Get(), context);
}
} // namespace VeltoEngine
