#include "Runtime/Director/Core/Tests/DirectorScriptingTestSupport.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace directortest
{
void Walker::Describe(managed::ClassBuilder<Walker>& d)
{
    d.Name("Game", "Walker", kTestAssembly);
}
MANAGED_CLASS_DEFINE(Walker)

namespace
{
void RegisterTestAssembly(managed::Image& image)
{
    image.Register<Walker>();
}

ScriptingClass FindTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image ? image->FindClass(nameSpace, name) : nullptr;
}

Seam<ScriptingClassLookupServices>::ScopedOverride& TestLookupSeam()
{
    static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam;
    return s_LookupSeam;
}

class DirectorScriptingEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        TestLookupSeam().Install(ScriptingClassLookupServices{});
        managed::ShutdownRuntime();
    }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new DirectorScriptingEnvironment);
} // namespace

void EnsureDirectorScriptingEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly({kTestAssembly, &RegisterTestAssembly});
        InstallScriptingObjectHandles();
        return true;
    }();
    (void)ready;
    TestLookupSeam()->classFromAssembly = &FindTestClass;
}
} // namespace directortest
