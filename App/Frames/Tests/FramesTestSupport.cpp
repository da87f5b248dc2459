#include "App/Frames/Tests/FramesTestSupport.h"

#include "App/Frames/FramesKit.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/UserDefaults.h"
#include "Runtime/Export/PlayerPrefs.bindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace framestest
{
namespace
{
bool s_StoreRefuses = false;

bool TrySetIntDouble(managed::String* key, int32_t value)
{
    return !s_StoreRefuses && PlayerPrefs_TrySetInt(key, value);
}

bool TrySetStringDouble(managed::String* key, managed::String* value)
{
    return !s_StoreRefuses && PlayerPrefs_TrySetSetString(key, value);
}
} // namespace

void EnsureFramesTestEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(Frames::kFramesAssembly);
        RegisterAllNativeCalls();
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", &TrySetIntDouble);
        managed::AddInternalCall("VeltoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", &TrySetStringDouble);
        return true;
    }();
    (void)ready;
}

void SetStoreRefuses(bool refuses)
{
    s_StoreRefuses = refuses;
}

managed::Ref<managed::String> Text(const char* utf8)
{
    return managed::String::Create(utf8);
}

std::string Utf8(const managed::String* text)
{
    return managed::String::ToUTF8(text).c_str();
}

void FramesTest::SetUp()
{
    EnsureFramesTestEnvironment();
    s_StoreRefuses = false;
    m_OldHome = ios::CurrentHostConfiguration().homeFolder;
    ios::CurrentHostConfiguration().homeFolder = m_Home.Path();
    ios::UserDefaults::Standard().Reset();
}

void FramesTest::TearDown()
{
    s_StoreRefuses = false;
    ios::UserDefaults::Standard().Reset();
    ios::CurrentHostConfiguration().homeFolder = m_OldHome;
}
} // namespace framestest
