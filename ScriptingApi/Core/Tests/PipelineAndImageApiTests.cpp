/*
 * Drives the script-facing render pipeline, reflection system and image conversion calls and
 * checks what they leave behind. The pipeline tests hand counting assets to a static manager, then
 * read counters on the asset and on the current pipeline to see what was created, rendered or
 * destroyed. The image tests run on a recording graphics device and compare encoded bytes or
 * decoded pixels. Both fixtures change state that outlives a test, so each undoes its changes in
 * TearDown before the base fixture's own TearDown runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/RenderPipeline.h"
#include "ScriptingApi/Core/Rendering.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/Texture.h"

namespace
{
namespace ve = VeltoEngine;
namespace rendering = VeltoEngine::Experimental::Rendering;
using apitest::CallAndCatch;
using managed::Ref;

// The manager and the reflection settings keep their current objects in statics, so a pipeline or
// system left by one test would be seen by the next. TearDown therefore clears both before the
// base class tears down.
class RenderPipelineApiTest : public apitest::ScriptingApiTest
{
    Seam<ReflectionSystemServices>::ScopedOverride m_ReflectionSystemServicesSeam;

protected:
    void TearDown() override
    {
        rendering::RenderPipelineManager::CleanupRenderPipeline();
        rendering::ScriptableRuntimeReflectionSystemSettings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(nullptr);
        m_ReflectionSystemServicesSeam.Install(nullptr);
        ScriptingApiTest::TearDown();
    }
    // The cast is unchecked: it holds because these tests prepare pipelines from
    // CountingPipelineAsset alone. With no current pipeline the result is null, so callers assert
    // on it before reading counters.
    static apitest::CountingPipeline* Current()
    {
        Ref<rendering::IRenderPipeline> pipeline = rendering::RenderPipelineManager::get_currentPipeline();
        return static_cast<apitest::CountingPipeline*>(pipeline.Get());
    }
};

TEST_F(RenderPipelineApiTest, OneAssetMakesOnePipelineUntilItIsDisposed)
{
    Ref<apitest::CountingPipelineAsset> asset = managed::New<apitest::CountingPipelineAsset>();
    rendering::RenderPipelineManager::PrepareRenderPipeline(asset.Get());
    // Preparing the same asset again must reuse the live pipeline, which is why the count below
    // stays at 1.
    rendering::RenderPipelineManager::PrepareRenderPipeline(asset.Get());
    EXPECT_EQ(asset->m_Created, 1);
    apitest::CountingPipeline* first = Current();
    ASSERT_NE(first, nullptr);

    // Setting the flag by hand stands for a pipeline disposed behind the manager's back. The next
    // prepare has to notice it and ask the same asset for another, taking m_Created from 1 to 2.
    first->m_Disposed = true;
    rendering::RenderPipelineManager::PrepareRenderPipeline(asset.Get());
    EXPECT_EQ(asset->m_Created, 2);
    EXPECT_NE(Current(), first);
    // Replacing a disposed pipeline does not go through the asset's destroy path; that path
    // belongs to a change of asset.
    EXPECT_EQ(asset->m_Destroyed, 0);
}

TEST_F(RenderPipelineApiTest, ANewAssetDestroysTheOldOnesPipelinesOnceAndResetsTheFeatures)
{
    Ref<apitest::CountingPipelineAsset> first = managed::New<apitest::CountingPipelineAsset>();
    Ref<apitest::CountingPipelineAsset> second = managed::New<apitest::CountingPipelineAsset>();
    rendering::RenderPipelineManager::PrepareRenderPipeline(first.Get());
    Ref<rendering::SupportedRenderingFeatures> changed = rendering::SupportedRenderingFeatures::get_active();
    // Changes the active features object in place, so the test can tell a reset from an untouched
    // object both by address and by value.
    changed->set_mixedLightingModes(0);

    rendering::RenderPipelineManager::PrepareRenderPipeline(second.Get());
    EXPECT_EQ(first->m_Destroyed, 1);
    EXPECT_EQ(second->m_Destroyed, 0);
    EXPECT_EQ(second->m_Created, 1);
    Ref<rendering::SupportedRenderingFeatures> active = rendering::SupportedRenderingFeatures::get_active();
    // The changed object is still referenced here, so its address cannot be reused and the
    // comparison really means a new object.
    EXPECT_NE(active.Get(), changed.Get());
    EXPECT_EQ(active->get_mixedLightingModes(), 7) << "the defaults again";

    // A null asset counts as a change too: the second asset's pipelines are destroyed and none
    // takes their place.
    rendering::RenderPipelineManager::PrepareRenderPipeline(nullptr);
    EXPECT_EQ(second->m_Destroyed, 1);
    EXPECT_EQ(rendering::RenderPipelineManager::get_currentPipeline().Get(), nullptr);
}

TEST_F(RenderPipelineApiTest, TheRenderLoopEntryRendersWithTheLoopAndTheCameras)
{
    Ref<apitest::CountingPipelineAsset> asset = managed::New<apitest::CountingPipelineAsset>();
    // The two entries are never filled in, as the pipeline under test only reports the length of
    // the array. The context value is likewise just a number to recognise on the other side.
    Ref<ve::ArrayOf<ve::Camera>> cameras = managed::NewArray<Ref<ve::Camera>>(2);
    rendering::RenderPipelineManager::DoRenderLoop_Internal(asset.Get(), cameras.Get(), 0x1234);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->m_Renders, 1);
    EXPECT_EQ(Current()->m_LastContext, 0x1234);
    EXPECT_EQ(Current()->m_LastCameraCount, 2);
    rendering::RenderPipelineManager::DoRenderLoop_Internal(nullptr, cameras.Get(), 0x1234);
    EXPECT_EQ(Current(), nullptr) << "no asset, no pipeline, nothing rendered";
}

TEST_F(RenderPipelineApiTest, TheReflectionSystemSetterDisposesOnlyWhatItReplaces)
{
    Ref<apitest::CountingReflectionSystem> first = managed::New<apitest::CountingReflectionSystem>();
    Ref<apitest::CountingReflectionSystem> second = managed::New<apitest::CountingReflectionSystem>();
    using Settings = rendering::ScriptableRuntimeReflectionSystemSettings;
    // The settings hold one system at a time, and the setter disposes the old one only when the
    // new one differs from it. Setting first, first, second, null gives disposal counts for first
    // of 0, 0, 1, 1.
    Settings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(first.Get());
    Settings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(first.Get());
    EXPECT_EQ(first->m_Disposed, 0) << "the same system again";
    Settings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(second.Get());
    EXPECT_EQ(first->m_Disposed, 1);
    EXPECT_EQ(second->m_Disposed, 0);
    Settings::set_Internal_ScriptableRuntimeReflectionSystemSettings_system(nullptr);
    EXPECT_EQ(second->m_Disposed, 1);
    // Still 1: a system that was replaced earlier is not disposed again when its successor goes.
    EXPECT_EQ(first->m_Disposed, 1);
}

// Runs the encoders and the decoder against real textures on a recording device. Each texture made
// through NewTexture has a native object that the fixture must delete itself while the device is
// still set.
class ImageConversionApiTest : public apitest::ScriptingApiTest
{
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_ScriptingGraphicsCapsQueriesSeam;

protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        SetGfxDevice(&m_Device);
        // Sets every capability bit for each format, so that no format is turned down for lack of
        // device support, and does so before the format queries are installed.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
    }
    void TearDown() override
    {
        // Native textures go first, while the device is still in place. A wrapper whose native
        // pointer is already null is skipped, so a test may destroy a texture itself.
        for (const Ref<ve::Texture2D>& texture : m_Textures)
            if (Object* native = GetCachedNativePointer(texture.Get()))
                Object::DeleteInstance(native);
        m_Textures.clear();
        m_ScriptingGraphicsCapsQueriesSeam.Install(nullptr);
        SetGfxDevice(nullptr);
        ScriptingApiTest::TearDown();
    }
    // A 4 by 2 RGBA32 texture of distinct opaque pixels.
    Ref<ve::Texture2D> MakePicture()
    {
        Ref<ve::Texture2D> texture = NewTexture(4, 2);
        Ref<managed::Array<ve::Color32>> pixels = managed::NewArray<ve::Color32>(8);
        // The factors keep each channel within a byte for i up to 7: the last pixel is (210, 115,
        // 49, 255). The channels run at different rates, so swapped channels or reordered pixels
        // would show up.
        for (int i = 0; i < 8; ++i)
            (*pixels)[i] = ve::Color32(static_cast<uint8_t>(30 * i), static_cast<uint8_t>(255 - 20 * i), static_cast<uint8_t>(7 * i), 255);
        texture->SetPixels32(pixels.Get());
        return texture;
    }
    // Textures must be made here rather than with managed::New directly, because m_Textures is the
    // list TearDown deletes from.
    Ref<ve::Texture2D> NewTexture(int32_t width, int32_t height)
    {
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->ConstructWithFormat(width, height, ve::TextureFormat::RGBA32, false);
        m_Textures.push_back(texture);
        return texture;
    }
    // Null and an empty array both become an empty vector, so a single empty() check covers a
    // failed encode of either kind.
    static std::vector<uint8_t> Bytes(managed::Array<uint8_t>* array)
    {
        return array != nullptr ? std::vector<uint8_t>(array->begin(), array->end()) : std::vector<uint8_t>();
    }

    // Members are destroyed in reverse order, so the device goes before the environment it was
    // declared after.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Ref<ve::Texture2D>> m_Textures;
};

TEST_F(ImageConversionApiTest, PngBytesDecodeToTheSamePixels)
{
    Ref<ve::Texture2D> picture = MakePicture();
    Ref<managed::Array<uint8_t>> png = ve::ImageConversion::EncodeToPNG(picture.Get());
    ASSERT_NE(png.Get(), nullptr);
    const std::vector<uint8_t> bytes = Bytes(png.Get());
    // Must be an ASSERT: the next line builds a range of eight bytes and would run past the end of
    // a shorter array.
    ASSERT_GT(bytes.size(), 8u);
    // These eight bytes are the fixed PNG signature, so this shows the format without depending on
    // the compressor's output.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));

    // Starts at 1 by 1 so that the 4 by 2 size checked below can only come from the decoded image.
    Ref<ve::Texture2D> loaded = NewTexture(1, 1);
    EXPECT_TRUE(ve::ImageConversion::LoadImageDefault(loaded.Get(), png.Get()));
    EXPECT_TRUE(loaded->get_isReadable()) << "the default keeps the texture readable";
    EXPECT_EQ(loaded->get_width(), 4);
    EXPECT_EQ(loaded->get_height(), 2);
    Ref<managed::Array<ve::Color32>> expected = picture->GetPixels32();
    Ref<managed::Array<ve::Color32>> actual = loaded->GetPixels32();
    // Checked before the loop, which indexes eight pixels.
    ASSERT_EQ(actual->GetLength(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ((*actual)[i].r, (*expected)[i].r) << i;
        EXPECT_EQ((*actual)[i].g, (*expected)[i].g) << i;
        EXPECT_EQ((*actual)[i].b, (*expected)[i].b) << i;
        EXPECT_EQ((*actual)[i].a, (*expected)[i].a) << i;
    }
}

TEST_F(ImageConversionApiTest, JpgQualityClampsAtBothEnds)
{
    Ref<ve::Texture2D> picture = MakePicture();
    const struct
    {
        // Each row pairs a quality out of range with the end it should clamp to: 250 must give the
        // same bytes as 100, and -5 the same as 0.
        int32_t asked, clamped;
    } cases[] = {{250, 100}, {-5, 0}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> asked = Bytes(ve::ImageConversion::EncodeToJPG(picture.Get(), c.asked).Get());
        const std::vector<uint8_t> clamped = Bytes(ve::ImageConversion::EncodeToJPG(picture.Get(), c.clamped).Get());
        ASSERT_FALSE(asked.empty()) << c.asked;
        EXPECT_EQ(asked, clamped) << c.asked;
    }
    // Without this, an encoder that ignored the quality altogether would pass the clamping rows
    // above.
    EXPECT_NE(Bytes(ve::ImageConversion::EncodeToJPG(picture.Get(), 0).Get()),
              Bytes(ve::ImageConversion::EncodeToJPG(picture.Get(), 100).Get()));
}

TEST_F(ImageConversionApiTest, ANullTextureIsNullForTheEncodersAndRefusedByLoadImage)
{
    EXPECT_EQ(ve::ImageConversion::EncodeToPNG(nullptr).Get(), nullptr);
    EXPECT_EQ(ve::ImageConversion::EncodeToJPG(nullptr, 75).Get(), nullptr);
    Ref<managed::Array<uint8_t>> data = managed::NewArray<uint8_t>(3);
    // Caught by hand rather than through CallAndCatch, because the test needs the exception object
    // to read its parameter name.
    try
    {
        ve::ImageConversion::LoadImage(nullptr, data.Get(), false);
        ADD_FAILURE() << "LoadImage accepted a null texture";
    }
    catch (const managed::ManagedException& e)
    {
        // As gives null for an exception of another class, so the assertion below also checks the
        // type.
        auto* argument = managed::As<managed::ArgumentNullException>(e.GetException().Get()).Get();
        ASSERT_NE(argument, nullptr);
        EXPECT_EQ(std::string(managed::String::ToUTF8(argument->GetParamName().Get()).c_str()), "tex");
    }
}
} // namespace
