#include <algorithm>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
// The UI toolkit's managed canvas class as far as the native canvas calls
// it: its static rebuild method notes itself in the seam journal.
class CanvasRebuildStandIn : public managed::Object
{
    MANAGED_CLASS(CanvasRebuildStandIn, managed::Object)
public:
    // Has to stay static and write to the shared journal, since the test compares its position
    // with that of the native build entry.
    static void SendWillRenderCanvases() { CanvasSeamJournal::Entries().push_back("managed"); }
};

void CanvasRebuildStandIn::Describe(managed::ClassBuilder<CanvasRebuildStandIn>& d)
{
    // Namespace, class and assembly names form the lookup key. The assembly name must match the
    // one the fixture loads, or the class won't be found.
    d.Name("VeltoEngine", "Canvas", "VeltoEngine.UIModule.dll");
    d.Method<&CanvasRebuildStandIn::SendWillRenderCanvases>("SendWillRenderCanvases");
}
MANAGED_CLASS_DEFINE(CanvasRebuildStandIn)

void RegisterCanvasRebuildModule(managed::Image& image)
{
    image.Register<CanvasRebuildStandIn>();
}

// Replaces the class lookup with a search of the loaded images. An assembly that isn't loaded
// gives a null class instead of a failure.
ScriptingClass CanvasRebuildFindClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
}

class CanvasRebuildCallTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // The runtime and the assembly outlast a single test, so each is set up only if an earlier
        // test hasn't done it.
        if (!managed::IsRuntimeInitialized())
            managed::InitializeRuntime();
        if (managed::FindImage("VeltoEngine.UIModule.dll") == nullptr)
            managed::LoadAssembly({"VeltoEngine.UIModule.dll", &RegisterCanvasRebuildModule});
        m_ScriptingClassLookupServicesSeam->classFromAssembly = &CanvasRebuildFindClass;
        ClearUIScriptingClasses();
    }
    void TearDown() override
    {
        // Runs while the lookup override is still in place, as the seam member is destroyed only
        // after TearDown.
        ClearUIScriptingClasses();
        CanvasTest::TearDown();
    }
    Seam<ScriptingClassLookupServices>::ScopedOverride m_ScriptingClassLookupServicesSeam;
};

TEST_F(CanvasRebuildCallTest, TheToolkitRebuildsBeforeTheCanvasesUpdate)
{
    Canvas& canvas = MakeCanvas("Canvas");
    MakeRenderer("Image", canvas.GetGameObject());
    CanvasSeamJournal::Entries().clear();
    UpdateCanvasesSystem();
    const std::vector<std::string>& entries = CanvasSeamJournal::Entries();
    auto managedCall = std::find(entries.begin(), entries.end(), "managed");
    auto build = std::find(entries.begin(), entries.end(), "build Canvas 1");
    // Both entries must exist before their positions are compared, because a missing one would be
    // the end iterator.
    ASSERT_NE(managedCall, entries.end());
    ASSERT_NE(build, entries.end());
    EXPECT_LT(managedCall, build);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "managed"), 1);
}

// Shuts the runtime down once, after all tests. The check covers runs in which no test started it.
class CanvasRebuildRuntimeEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (managed::IsRuntimeInitialized())
            managed::ShutdownRuntime();
    }
};
::testing::Environment* const s_CanvasRebuildEnvironment = ::testing::AddGlobalTestEnvironment(new CanvasRebuildRuntimeEnvironment);
} // namespace
