#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.bindings.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

class ShaderVariantCollectionApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        ScriptingApiTest::TearDown();
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
};

// A managed script warms a collection up through its shell: the native
// collection's warm-up runs (it opens a frame on the device for its listed
// variant) and sets the flag the shell reads; a second call does nothing, as
// a collection warms up once in its life. A missing receiver raises.
TEST_F(ShaderVariantCollectionApiTest, WarmUpFromAScriptWarmsTheNativeCollectionOnce)
{
    ::ShaderVariantCollection* native = CreateObjectFromCode<::ShaderVariantCollection>();
    m_Made.push_back(native->GetInstanceID());
    // A listed shader that does not resolve: the warm-up opens its frame and
    // finds nothing to apply.
    ASSERT_TRUE(native->Add(PPtr<Shader>::FromInstanceID(987654), ShaderVariant{}));
    Ref<ve::ShaderVariantCollection> shell = managed::As<ve::ShaderVariantCollection>(ShellOf(native).Get());
    ASSERT_TRUE(shell);

    EXPECT_FALSE(shell->get_isWarmedUp());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpBeginFrame), 0);
    shell->WarmUp();
    EXPECT_TRUE(native->IsWarmedUp());
    EXPECT_TRUE(shell->get_isWarmedUp());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpBeginFrame), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpEndFrame), 1);
    shell->WarmUp();
    EXPECT_EQ(m_Device.CountCalls(kGfxOpBeginFrame), 1) << "warmed up once";

    EXPECT_EQ(CallAndCatch([] { ShaderVariantCollection_WarmUp(nullptr); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([] { ShaderVariantCollection_get_isWarmedUp(nullptr); }), "System.NullReferenceException: ");
}
} // namespace
