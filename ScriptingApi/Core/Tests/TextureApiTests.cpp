/*
 * Exercises the script-side texture classes together with the native textures they create: plain,
 * cube and array textures, render textures, their descriptors and temporaries, and the screenshot
 * in a memory snapshot. Tests create a script object, call one of its Construct methods and look
 * up the native object bound to it. The fixture supplies a recording graphics device and
 * capability bits the tests can change, captures API log lines, and keeps the created textures so
 * that it can delete their native side. Errors surface in three ways that the tests keep apart: a
 * raised exception, an API log line and an engine log line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/GraphicsFormatUtility.h"
#include "ScriptingApi/Core/MemoryProfiler.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/Texture.h"

namespace
{
namespace ve = VeltoEngine;
using apitest::CallAndCatch;
using managed::Ref;

// One list serves the whole process because the log hook is a plain function without user data;
// the setup clears it.
std::vector<std::string>& TextureApiLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void RecordTextureApiLog(ve::ApiLogKind kind, managed::String* message, ve::Object*)
{
    TextureApiLog().push_back(std::string(kind == ve::ApiLogKind::Error ? "error: " : "warning: ") +
                              managed::String::ToUTF8(message).c_str());
}

// "Class: message (parameter)" of what the call raised.
template <class F> std::string RaisedNaming(F&& call)
{
    // Just managed exceptions are caught. Any other exception passes through and fails the test.
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        managed::Exception* exception = e.GetException().Get();
        // For argument exceptions the parameter name follows in brackets, as in
        // "System.ArgumentException (width)". Other classes, and argument exceptions without a
        // name, give the class name alone.
        std::string text = exception->GetClass()->GetFullName().c_str();
        if (auto* argument = managed::As<managed::ArgumentException>(exception).Get())
            if (Ref<managed::String> name = argument->GetParamName())
                text += " (" + std::string(managed::String::ToUTF8(name.Get()).c_str()) + ")";
        return text;
    }
    // An empty text means that the call raised nothing.
    return "";
}

class TextureApiTest : public apitest::ScriptingApiTest
{
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_ScriptingGraphicsCapsQueriesSeam;

protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        SetGfxDevice(&m_Device);
        GraphicsCaps& caps = GetGraphicsCaps();
        // With all bits set, no format is refused as unsupported. The test for unsupported formats
        // clears the same bits after this setup.
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 4096;
        InstallGraphicsFormatSupportQueries();
        TextureApiLog().clear();
        m_ApiLogServicesSeam->log = &RecordTextureApiLog;
    }
    void TearDown() override
    {
        // A test may leave a render texture active, so it is unset before the natives are deleted.
        ve::RenderTexture::SetActive(nullptr);
        // A script object can lack a native texture, because its creation was refused or the test
        // has already deleted it. Those are skipped, which also prevents a second deletion.
        for (const Ref<ve::Texture>& texture : m_Textures)
            if (Object* native = GetCachedNativePointer(texture.Get()))
                Object::DeleteInstance(native);
        m_Textures.clear();
        if (GetRenderBufferManager() != nullptr)
            DestroyRenderBufferManager();
        m_ScriptingGraphicsCapsQueriesSeam.Install(nullptr);
        // The device is a member of the fixture, so the global pointer is cleared before the
        // fixture goes away, and after the textures that were created with it.
        SetGfxDevice(nullptr);
        ScriptingApiTest::TearDown();
    }

    template <class T> Ref<T> Keep(Ref<T> texture)
    {
        // The list takes a second reference under the common base type, so the wrapper is still
        // there at teardown even if the test has dropped its own.
        m_Textures.push_back(Ref<ve::Texture>(texture.Get()));
        return texture;
    }
    Ref<ve::Texture2D> NewTexture2D(int32_t width, int32_t height, ve::TextureFormat format = ve::TextureFormat::RGBA32,
                                    bool mipChain = false, bool linear = false)
    {
        // The object is kept before it is constructed, so a construction that raises still leaves
        // it in the list for the teardown.
        Ref<ve::Texture2D> texture = Keep(managed::New<ve::Texture2D>());
        texture->ConstructFull(width, height, format, mipChain, linear, 0);
        return texture;
    }
    static Object* Native(ve::Object* shell) { return GetCachedNativePointer(shell); }
    // A descriptor that passes validation. Tests change single fields from here, so an expected
    // error can be traced to the field they touched.
    static ve::RenderTextureDescriptor ValidDescriptor()
    {
        ve::RenderTextureDescriptor desc;
        desc.m_Width = 32;
        desc.m_Height = 16;
        desc.m_MsaaSamples = 1;
        desc.m_VolumeDepth = 1;
        desc.m_Dimension = ve::Rendering::TextureDimension::Tex2D;
        desc.m_Flags = 0x82;
        return desc;
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Ref<ve::Texture>> m_Textures;
    Seam<VeltoEngine::ApiLogServices>::ScopedOverride m_ApiLogServicesSeam;
};

TEST_F(TextureApiTest, ANewTextureIsTheWrapperOfAFreshNativeTextureInItsColourSpace)
{
    const struct
    {
        bool linear;
        // A texture not marked linear stores colour space 1, a linear one stores 0.
        int32_t colorSpace;
    } cases[] = {{false, 1}, {true, 0}};
    InstanceID previous = 0;
    for (const auto& c : cases)
    {
        Ref<ve::Texture2D> texture = NewTexture2D(16, 8, ve::TextureFormat::RGBA32, true, c.linear);
        Texture2D* native = static_cast<Texture2D*>(Native(texture.Get()));
        ASSERT_NE(native, nullptr);
        // The second texture must not reuse the first one's ID, as both are alive at the same
        // time.
        EXPECT_NE(native->GetInstanceID(), previous);
        previous = native->GetInstanceID();
        // The binding holds in both directions: looking up the wrapper of the native object gives
        // the existing script object and creates no second one.
        EXPECT_EQ(GetOrCreateScriptingWrapper(native).Get(), texture.Get());
        EXPECT_EQ(native->GetStoredColorSpace(), c.colorSpace) << c.linear;
        EXPECT_EQ(texture->get_width(), 16);
        EXPECT_EQ(texture->get_height(), 8);
        // The chain halves down to 1 by 1: 16x8, 8x4, 4x2, 2x1, 1x1 make five levels.
        EXPECT_EQ(texture->get_mipmapCount(), 5);
        EXPECT_EQ(texture->get_format(), ve::TextureFormat::RGBA32);
    }
    Ref<ve::Texture2D> defaults = Keep(managed::New<ve::Texture2D>());
    defaults->Construct(4, 4);
    EXPECT_EQ(defaults->get_mipmapCount(), 3) << "the short form has a mip chain";
    EXPECT_TRUE(TextureApiLog().empty());
}

TEST_F(TextureApiTest, ARefusedSizeRaisesAfterTheEngineLineAndLeavesNothing)
{
    // The object count is taken before the attempt, so a native texture left behind by the failed
    // creation would show as a difference.
    const size_t before = GetRegisteredObjectCount();
    apitest::LoggedMessages logged;
    Ref<ve::Texture2D> texture;
    EXPECT_EQ(CallAndCatch([&] { texture = NewTexture2D(20000, 16); }),
              "VeltoEngine.VeltoException: Failed to create the texture: the engine refused its size or format.");
    // The engine writes its own line about the range; the exception seen by the script carries a
    // more general text.
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Texture has out of range width / height"});
    EXPECT_EQ(GetRegisteredObjectCount(), before);
}

TEST_F(TextureApiTest, UnsupportedFormatsLogOnceAndCompressedOnesAreStillMade)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // With no bits set, no format counts as supported. The two cases below then differ by whether
    // the format is compressed.
    for (uint32_t& bits : caps.formatCaps)
        bits = 0;
    Ref<ve::Texture2D> plain = NewTexture2D(4, 4, ve::TextureFormat::RGBA32);
    // An uncompressed format that is not supported logs an error but raises nothing. The script
    // object exists without a native texture, and later calls on it raise a null reference.
    EXPECT_EQ(TextureApiLog(),
              std::vector<std::string>{"error: Texture creation failed: TextureFormat 4 is not supported on this platform."});
    EXPECT_EQ(Native(plain.Get()), nullptr);
    EXPECT_EQ(CallAndCatch([&] { plain->get_width(); }), "System.NullReferenceException: ");
    EXPECT_EQ(CallAndCatch([&] { plain->GetPixels32(); }), "System.NullReferenceException: ");

    TextureApiLog().clear();
    Ref<ve::Texture2D> compressed = NewTexture2D(8, 8, ve::TextureFormat::DXT1);
    // A compressed format gives a warning only, and the texture still reports the format that was
    // asked for.
    EXPECT_EQ(TextureApiLog(),
              std::vector<std::string>{"warning: TextureFormat 10 is not supported on this platform; the texture will be decompressed."});
    ASSERT_NE(Native(compressed.Get()), nullptr);
    EXPECT_EQ(compressed->get_format(), ve::TextureFormat::DXT1);
}

TEST_F(TextureApiTest, ManagedGuardsRaiseForAnUnreadableTextureBeforeTheEngineIsAsked)
{
    Ref<ve::Texture2D> texture = NewTexture2D(4, 4);
    Texture2D* native = static_cast<Texture2D*>(Native(texture.Get()));
    native->SetName("Locked");
    native->SetIsReadable(false);
    const char* raised = "VeltoEngine.VeltoException: Texture 'Locked' is not readable: its pixels can not be accessed from scripts.";
    apitest::LoggedMessages logged;
    // Sixteen colours are exactly one per pixel of the 4 by 4 texture, so the array's length
    // cannot be the cause of the exception.
    Ref<managed::Array<ve::Color>> colors = managed::NewArray<ve::Color>(16);
    EXPECT_EQ(CallAndCatch([&] { texture->SetPixels(colors.Get()); }), raised);
    EXPECT_EQ(CallAndCatch([&] { texture->GetPixelBilinear(0.5f, 0.5f); }), raised);
    EXPECT_EQ(CallAndCatch([&] { texture->Apply(); }), raised);
    EXPECT_EQ(CallAndCatch([&] { texture->Resize(2, 2); }), raised);
    EXPECT_EQ(CallAndCatch([&] { texture->ReadPixels(ve::Rect(0, 0, 1, 1), 0, 0); }), raised);
    EXPECT_TRUE(logged.messages.empty()) << "nothing reached the engine";
    // The refused Resize to 2 by 2 has left the native size alone.
    EXPECT_EQ(native->GetDataWidth(), 4);
    // The native checks speak for the others.
    EXPECT_EQ(CallAndCatch([&] { texture->GetPixels32(); }),
              "VeltoEngine.VeltoException: Texture 'Locked' is not readable, the texture memory can not be accessed from scripts. You can "
              "make the texture readable in the Texture Import Settings.");
}

TEST_F(TextureApiTest, GetPixelsAtAMipLevelReadsTheShiftedBlock)
{
    // Each side is the base size shifted right by the level, but at least 1. For 8 by 2 at level 2
    // that is 2 by 1. In the last case the level 33 acts as 33 & 31 = 1, so 4 by 4 becomes 2 by 2.
    const struct
    {
        int32_t width, height, level, length;
    } cases[] = {
        {8, 2, 0, 16},
        {8, 2, 2, 2},      // 2 by 1: the short side stops at 1
        {256, 256, 10, 1}, // past the chain's end: a 1 by 1 block
        {4, 4, 33, 4},     // the shift masks the level to 1
    };
    for (const auto& c : cases)
    {
        Ref<ve::Texture2D> texture = NewTexture2D(c.width, c.height, ve::TextureFormat::RGBA32, true);
        Ref<managed::Array<ve::Color>> pixels = texture->GetPixelsAtMip(c.level);
        ASSERT_NE(pixels.Get(), nullptr);
        EXPECT_EQ(pixels->GetLength(), c.length) << c.width << "x" << c.height << " at " << c.level;
    }
}

TEST_F(TextureApiTest, BaseSizeSettersAreNotImplemented)
{
    Ref<ve::Texture2D> texture = NewTexture2D(4, 4);
    // The setters exist on the base class for derived types to replace; a plain 2D texture does
    // not, so a size change must go through another call.
    EXPECT_EQ(CallAndCatch([&] { texture->set_width(8); }), "System.NotImplementedException: The method or operation is not implemented.");
    EXPECT_EQ(CallAndCatch([&] { texture->set_height(8); }), "System.NotImplementedException: The method or operation is not implemented.");
}

// A cube map is made as the engine's Cubemap; the array textures, whose
// engine classes this build lacks, fail their creation.
TEST_F(TextureApiTest, ACubeMapIsMadeAndShellsWithoutTheirEngineClassFailCreation)
{
    Ref<ve::Cubemap> cube = Keep(managed::New<ve::Cubemap>());
    EXPECT_EQ(CallAndCatch([&] { cube->Construct(16, ve::TextureFormat::RGBA32, true); }), "");
    Object* native = Native(cube.Get());
    ASSERT_NE(native, nullptr);
    // The type is checked before the casts below, which perform no check themselves.
    ASSERT_TRUE(native->IsDerivedFrom<::Cubemap>());
    EXPECT_EQ(static_cast<::Cubemap*>(native)->GetDataWidth(), 16);
    // One image for each of the six faces.
    EXPECT_EQ(static_cast<::Cubemap*>(native)->GetImageCount(), 6);
    Ref<ve::Texture2DArray> array = Keep(managed::New<ve::Texture2DArray>());
    // The exception is the whole result here: the script object was created, but no native texture
    // array can be made for it.
    EXPECT_EQ(CallAndCatch([&] { array->Construct(4, 4, 2, ve::TextureFormat::RGBA32, false); }),
              "VeltoEngine.VeltoException: Failed to create the 2D texture array: the engine refused its size, depth or format.");
    Ref<ve::CubemapArray> cubes = Keep(managed::New<ve::CubemapArray>());
    EXPECT_EQ(CallAndCatch([&] { cubes->Construct(4, 2, ve::TextureFormat::RGBA32, false); }),
              "VeltoEngine.VeltoException: Failed to create the cube map array: the engine refused its face size, count or format.");
}

TEST_F(TextureApiTest, TheDescriptorCheckNamesTheFirstBadFieldBeforeAnyNativeCall)
{
    // All but the last case also spoil the field that is checked next. Since just one name is
    // reported, this proves the order width, height, volumeDepth, msaaSamples and not merely that
    // each field is checked.
    const struct
    {
        const char* field;
        void (*spoil)(ve::RenderTextureDescriptor&);
    } cases[] = {
        {"width",
         [](ve::RenderTextureDescriptor& d)
         {
             d.m_Width = 0;
             d.m_Height = 0;
         }},
        {"height",
         [](ve::RenderTextureDescriptor& d)
         {
             d.m_Height = -1;
             d.m_VolumeDepth = 0;
         }},
        {"volumeDepth",
         [](ve::RenderTextureDescriptor& d)
         {
             d.m_VolumeDepth = 0;
             d.m_MsaaSamples = 3;
         }},
        {"msaaSamples", [](ve::RenderTextureDescriptor& d) { d.m_MsaaSamples = 3; }},
    };
    for (const auto& c : cases)
    {
        // A fresh valid descriptor for each case keeps the damage of one from reaching the next.
        ve::RenderTextureDescriptor desc = ValidDescriptor();
        c.spoil(desc);
        const std::string expected = std::string("System.ArgumentException (") + c.field + ")";
        Ref<ve::RenderTexture> texture = Keep(managed::New<ve::RenderTexture>());
        EXPECT_EQ(RaisedNaming([&] { texture->ConstructFromDescriptor(desc); }), expected);
        // Validation comes first, so a refused descriptor leaves the script object without a
        // native texture.
        EXPECT_EQ(Native(texture.Get()), nullptr) << c.field;
        // The temporary path runs the same check and names the same field.
        EXPECT_EQ(RaisedNaming([&] { ve::RenderTexture::GetTemporary(desc); }), expected);
    }
    ve::RenderTextureDescriptor outside = ValidDescriptor();
    // The field holds an index into the depth sizes and not a number of bits. Indices 0 to 2 read
    // back as 0, 16 and 24, so 3 lies outside, and both the getter and the validation raise for
    // it.
    outside.m_DepthBufferBits = 3;
    EXPECT_EQ(RaisedNaming([&] { outside.get_depthBufferBits(); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedNaming([&] { ve::RenderTexture::ValidateRenderTextureDesc(outside); }), "System.IndexOutOfRangeException");
    ve::RenderTextureDescriptor depths = ValidDescriptor();
    const struct
    {
        int32_t bits, index, readBack;
    } bands[] = {{-4, 0, 0}, {0, 0, 0}, {1, 1, 16}, {16, 1, 16}, {17, 2, 24}, {32, 2, 24}};
    // Setting rounds up to the next known depth: zero and below give index 0, 1 to 16 give index
    // 1, and more than 16 gives index 2. Thus 17 is stored as 2 and reads back as 24, and so does
    // 32.
    for (const auto& band : bands)
    {
        depths.set_depthBufferBits(band.bits);
        EXPECT_EQ(depths.m_DepthBufferBits, band.index) << band.bits;
        EXPECT_EQ(depths.get_depthBufferBits(), band.readBack) << band.bits;
    }
}

TEST_F(TextureApiTest, ARenderTextureFromADescriptorRoundTripsIt)
{
    ve::RenderTextureDescriptor desc = ValidDescriptor();
    desc.m_ColorFormat = ve::RenderTextureFormat::ARGBHalf;
    // Index 2, which stands for 24 bits, and not a bit count of 2.
    desc.m_DepthBufferBits = 2;
    desc.m_MsaaSamples = 4;
    desc.m_ShadowSamplingMode = ve::Rendering::ShadowSamplingMode::None;
    Ref<ve::RenderTexture> texture = Keep(managed::New<ve::RenderTexture>());
    texture->ConstructFromDescriptor(desc);
    ASSERT_NE(Native(texture.Get()), nullptr);
    const ve::RenderTextureDescriptor back = texture->get_descriptor();
    // A texture created from script carries this flag in addition, so it is added to the expected
    // descriptor before the comparison.
    desc.m_Flags |= 0x20;
    // The comparison covers the whole structure byte by byte, so a field that is lost or altered
    // on the way to the native texture and back would be found without being listed here.
    EXPECT_EQ(std::memcmp(&back, &desc, sizeof(desc)), 0);
    EXPECT_EQ(texture->get_width(), 32);
    EXPECT_EQ(texture->get_height(), 16);

    Ref<ve::RenderTexture> copy = Keep(managed::New<ve::RenderTexture>());
    copy->ConstructCopy(texture.Get());
    const ve::RenderTextureDescriptor copied = copy->get_descriptor();
    EXPECT_EQ(std::memcmp(&copied, &desc, sizeof(desc)), 0);

    // The script object outlives its native texture. Copying from such an object must be refused
    // just like copying from null, under the same parameter name.
    Object::DeleteInstance(Native(texture.Get()));
    Ref<ve::RenderTexture> orphan = Keep(managed::New<ve::RenderTexture>());
    EXPECT_EQ(RaisedNaming([&] { orphan->ConstructCopy(texture.Get()); }), "System.ArgumentNullException (textureToCopy)");
    EXPECT_EQ(RaisedNaming([&] { orphan->ConstructCopy(nullptr); }), "System.ArgumentNullException (textureToCopy)");
}

TEST_F(TextureApiTest, SizedConstructorsSetSizeDepthFormatAndReadWrite)
{
    const struct
    {
        ve::RenderTextureReadWrite readWrite;
        bool sRGB;
    } cases[] = {{ve::RenderTextureReadWrite::Linear, false}, {ve::RenderTextureReadWrite::sRGB, true}};
    for (const auto& c : cases)
    {
        Ref<ve::RenderTexture> texture = Keep(managed::New<ve::RenderTexture>());
        texture->ConstructFull(64, 32, 24, ve::RenderTextureFormat::ARGB32, c.readWrite);
        RenderTexture* native = static_cast<RenderTexture*>(Native(texture.Get()));
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetDataWidth(), 64);
        EXPECT_EQ(native->GetDataHeight(), 32);
        // The 24 bits passed to the constructor are stored as depth index 2.
        EXPECT_EQ(native->GetDepthFormat(), 2);
        EXPECT_EQ(native->GetColorFormat(), 0);
        // The bit 0x4 records the sRGB choice: set for sRGB, clear for Linear.
        EXPECT_EQ((native->GetFlags() & 0x4) != 0, c.sRGB);
    }
}

TEST_F(TextureApiTest, TheSizedTemporaryFormsBuildTheirDescriptor)
{
    using RW = ve::RenderTextureReadWrite;
    // The expected flags share 0x82. The Default and sRGB modes add 0x4 and give 0x86, Linear
    // leaves it out, and the dynamic case carries 0x400 as well, which makes 0x486.
    const struct
    {
        const char* name;
        ve::RenderTextureDescriptor desc;
        int32_t flags, depthIndex, samples;
        ve::RenderTextureFormat format;
    } cases[] = {
        {"width and height",
         ve::RenderTexture::TemporaryDescriptor(128, 64, 0, ve::RenderTextureFormat::Default, RW::Default, 1,
                                                ve::RenderTextureMemoryless::None, ve::VRTextureUsage::None, false),
         0x86, 0, 1, ve::RenderTextureFormat::Default},
        {"linear, 16 bits, 2 samples",
         ve::RenderTexture::TemporaryDescriptor(32, 32, 16, ve::RenderTextureFormat::ARGB32, RW::Linear, 2,
                                                ve::RenderTextureMemoryless::None, ve::VRTextureUsage::None, false),
         0x82, 1, 2, ve::RenderTextureFormat::ARGB32},
        {"sRGB, 24 bits, dynamic",
         ve::RenderTexture::TemporaryDescriptor(32, 32, 24, ve::RenderTextureFormat::ARGB32, RW::sRGB, 4,
                                                ve::RenderTextureMemoryless::Depth, ve::VRTextureUsage::OneEye, true),
         0x486, 2, 4, ve::RenderTextureFormat::ARGB32},
        {"depth 17 is 24-bit",
         ve::RenderTexture::TemporaryDescriptor(8, 8, 17, ve::RenderTextureFormat::ARGB32, RW::Default, 8,
                                                ve::RenderTextureMemoryless::None, ve::VRTextureUsage::None, false),
         0x86, 2, 8, ve::RenderTextureFormat::ARGB32},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.desc.m_Flags, c.flags) << c.name;
        EXPECT_EQ(c.desc.m_DepthBufferBits, c.depthIndex) << c.name;
        EXPECT_EQ(c.desc.m_MsaaSamples, c.samples) << c.name;
        EXPECT_EQ(c.desc.m_ColorFormat, c.format) << c.name;
        // These three fields are not arguments of the call, so they must come out the same in all
        // cases.
        EXPECT_EQ(c.desc.m_VolumeDepth, 1) << c.name;
        EXPECT_EQ(c.desc.m_Dimension, ve::Rendering::TextureDimension::Tex2D) << c.name;
        EXPECT_EQ(c.desc.m_ShadowSamplingMode, ve::Rendering::ShadowSamplingMode::None) << c.name;
    }
    // Only the third case asks for memoryless and VR settings other than None, so they are checked
    // on it alone.
    EXPECT_EQ(cases[2].desc.m_Memoryless, ve::RenderTextureMemoryless::Depth);
    EXPECT_EQ(cases[2].desc.m_VrUsage, ve::VRTextureUsage::OneEye);
}

TEST_F(TextureApiTest, AReleasedTemporaryComesBackToAnEqualRequest)
{
    // Temporaries come from this manager, which the fixture's teardown destroys again.
    CreateRenderBufferManager();
    // The request names no read-write mode. Running it in both colour spaces shows that a released
    // texture still matches an equal request in each of them.
    for (ColorSpace space : {kGammaColorSpace, kLinearColorSpace})
    {
        SetActiveColorSpace(space);
        Ref<ve::RenderTexture> small = ve::RenderTexture::GetTemporarySized(128, 64);
        ASSERT_NE(small.Get(), nullptr);
        EXPECT_EQ(small->get_width(), 128);
        EXPECT_NE(small->get_descriptor().m_Flags & 0x20, 0) << "made from script";
        RenderTexture* native = static_cast<RenderTexture*>(Native(small.Get()));
        ve::RenderTexture::ReleaseTemporary(small.Get());
        Ref<ve::RenderTexture> again = ve::RenderTexture::GetTemporarySized(128, 64);
        // Identity is checked on the native texture, since reuse is about that object.
        EXPECT_EQ(Native(again.Get()), native) << "the released texture comes back";
        // The texture goes back again, so no temporary is still in use when the next round or the
        // teardown begins.
        ve::RenderTexture::ReleaseTemporary(again.Get());
    }
    // The active colour space is global and the loop ends in linear, so it is set back to gamma.
    SetActiveColorSpace(kGammaColorSpace);
    Ref<ve::RenderTexture> own = Keep(managed::New<ve::RenderTexture>());
    own->Construct(8, 8, 0);
    apitest::LoggedMessages logged;
    ve::RenderTexture::ReleaseTemporary(own.Get());
    // A texture the script constructed itself is not taken by the manager; the attempt gives an
    // engine log line and raises nothing.
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Attempting to release a non-temporary RenderTexture as a temporary texture."});
}

TEST_F(TextureApiTest, SettingTheActiveTextureToNullReadsNull)
{
    ve::RenderTexture::set_active(nullptr);
    EXPECT_EQ(ve::RenderTexture::get_active().Get(), nullptr);
}

TEST_F(TextureApiTest, CrunchIsNeverAFormat)
{
    // The loop also passes numbers that need not be named formats; the answer has to be false for
    // them too.
    for (int32_t format = 0; format <= 65; ++format)
        EXPECT_FALSE(ve::Experimental::Rendering::GraphicsFormatUtility::IsCrunchFormat(static_cast<ve::TextureFormat>(format))) << format;
}
// A memory snapshot's metadata carries a live screenshot: its raw bytes,
// width, height and format after the texts; a destroyed one is left out.
TEST_F(TextureApiTest, TheSnapshotMetadataCarriesALiveScreenshotAndLeavesOutADestroyedOne)
{
    namespace mp = ve::Profiling::Memory::Experimental;
    // The static lets the provider callback reach the texture without a capture. It outlives the
    // test, so it must be set back to null at the end.
    static Ref<ve::Texture2D> s_Shot;
    s_Shot = NewTexture2D(2, 1);
    const Ref<managed::Array<ve::Color32>> pixels = managed::NewArray<ve::Color32>(2);
    pixels->Data()[0] = ve::Color32(1, 2, 3, 4);
    pixels->Data()[1] = ve::Color32(5, 6, 7, 8);
    s_Shot->SetPixels32(pixels.Get());
    // The provider is called anew for each PrepareMetadata, so the second snapshot asks for the
    // same screenshot after its native side is gone.
    mp::MemoryProfiler::SetMetadataProvider(mp::MemoryProfiler::MetadataProvider::Create(
                                                [](Ref<ve::MemoryProfilerMetadata> data)
                                                {
                                                    data->platform = managed::String::Create("ab");
                                                    data->screenshot = s_Shot;
                                                })
                                                .Get());
    const Ref<managed::Array<uint8_t>> shot = mp::MemoryProfiler::PrepareMetadata();
    // Numbers are four bytes, lowest first. An unset text gives length 0; "ab" gives length 2 and
    // two bytes per character. The screenshot follows with 8 bytes of pixel data, two pixels of
    // four channels, then width 2, height 1 and format 4, which is RGBA32.
    EXPECT_EQ(std::vector<uint8_t>(shot->begin(), shot->end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 8, 0, 0, 0, 1, 2,
                                    3, 4, 5, 6, 7, 8, 2, 0, 0,   0, 1,   0, 0, 0, 4, 0, 0, 0}));

    // Just the native texture goes; the provider still hands out a script object that is not null,
    // so a plain null test would not notice the loss.
    Object::DeleteInstance(Native(s_Shot.Get()));
    const Ref<managed::Array<uint8_t>> gone = mp::MemoryProfiler::PrepareMetadata();
    // The texts are unchanged. The screenshot shrinks to a data length of 0, with no width, height
    // or format after it.
    EXPECT_EQ(std::vector<uint8_t>(gone->begin(), gone->end()), (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0}));
    // The provider is static state and uses the texture, so it is removed before the texture
    // reference is dropped.
    mp::MemoryProfiler::SetMetadataProvider(nullptr);
    s_Shot = nullptr;
}
} // namespace
