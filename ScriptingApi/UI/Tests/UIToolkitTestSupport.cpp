#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

#include "Host/ManagedRuntime/Runtime.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace uitest
{
namespace
{
std::vector<std::string>& WatchedLines()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

void WatchApiLog(VeltoEngine::ApiLogKind kind, managed::String* message, VeltoEngine::Object*)
{
    WatchedLines().push_back(std::string(kind == VeltoEngine::ApiLogKind::Error ? "error: " : "warning: ") +
                             managed::String::ToUTF8(message).c_str());
}
} // namespace

void EnsureUIToolkitEnvironment()
{
    static const bool ready = []
    {
        if (!managed::IsRuntimeInitialized())
            managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIRegistration);
        return true;
    }();
    (void)ready;
}

ApiLogWatch::ApiLogWatch()
{
    WatchedLines().clear();
    VeltoEngine::SetApiLogFunction(&WatchApiLog);
}

ApiLogWatch::~ApiLogWatch()
{
    VeltoEngine::SetApiLogFunction(nullptr);
    WatchedLines().clear();
}

const std::vector<std::string>& ApiLogWatch::Lines() const
{
    return WatchedLines();
}
} // namespace uitest
