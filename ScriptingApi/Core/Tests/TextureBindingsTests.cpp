/*
 * Drives the scripting entry points of the texture classes the way managed code would, through
 * managed shell objects, and reads the outcome from the native object, the returned array, the
 * logged messages or the text of a raised exception. The fixture puts a recording graphics device
 * and an override of the texture services in place, and its helpers make native textures and bind
 * shells to them. A creation binding gets an unbound shell and must bind what it makes; the other
 * instance bindings get a bound one. Native textures are remembered by instance ID, so that
 * teardown can delete whatever still lives while the device is current.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.bindings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture.bindings.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Misc/ScriptingWhiteTexture.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;

// CallAndCatch answers the exception type, a colon and the message as one string. The texture name
// inside it is the one MakeLockedTexture sets, so the two have to change together.
constexpr const char* kNotReadable = "VeltoEngine.VeltoException: Texture 'Locked' is not readable, the texture memory can not be accessed "
                                     "from scripts. You can make the texture readable in the Texture Import Settings.";

// Members are destroyed in reverse order of declaration, so the held shells go first and the
// service override last, all of it after TearDown has deleted the textures and detached the
// device.
class TextureBindingsTest : public apitest::ScriptingApiTest
{
protected:
    // Built without services, this override holds for the whole test. The volume and array test
    // counts on creation being refused under it until it installs a callback of its own.
    Seam<TextureBindingServices>::ScopedOverride m_TextureBindingServicesSeam;
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so its state surrounds the class
        // initialisers, the device and every object made by a test.
        ScriptingApiTest::SetUp();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers because an object may already be gone; the lookup then
        // gives null and the entry is skipped. The loop has to come before SetGfxDevice(nullptr),
        // so that the textures are destroyed while m_Device is still the current device.
        for (InstanceID id : m_Textures)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                Object::DeleteInstance(object);
        SetGfxDevice(nullptr);
        ScriptingApiTest::TearDown();
    }

    // A managed shell (an engine object of the core module) bound to the native.
    ScriptingObjectRef Shell(Object* native)
    {
        // A null native leaves the shell unbound, which is the state the creation bindings are
        // given: they bind the object they make to it.
        Ref<VeltoEngine::Object> shell = managed::New<VeltoEngine::Object>();
        if (native != nullptr)
            BindScriptingWrapper(shell.Get(), native);
        return ScriptingObjectRef(shell.Get());
    }
    // The texture's ID is recorded for TearDown, so callers must not delete it themselves unless
    // they want the later lookup to find nothing. A failed InitTexture marks the test as failed
    // but does not leave the helper, since ASSERT_TRUE cannot be used in a function that returns a
    // value.
    Texture2D& MakeTexture(int width, int height, TextureFormat format = kTexFormatRGBA32, uint32_t flags = 0, const char* name = "Tex")
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->SetName(name);
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, -1, nullptr, 0));
        m_Textures.push_back(texture->GetInstanceID());
        return *texture;
    }
    // Readability is taken away only after InitTexture, so the texture has a size, a format and
    // pixels and differs from a usable one just by that flag.
    Texture2D& MakeLockedTexture()
    {
        Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32, 0, "Locked");
        texture.SetIsReadable(false);
        return texture;
    }
    // Creation goes through the scripting binding and not CreateObjectFromCode, because the tests
    // need a texture that is marked as made from script and already has its shell. Callers get
    // only the native reference and take the shell from m_Shells.back(), which must be read before
    // another render texture is made.
    RenderTexture& MakeRenderTexture()
    {
        ScriptingObjectRef shell = Shell(nullptr);
        RenderTexture_Internal_Create(shell.Get());
        RenderTexture* texture = static_cast<RenderTexture*>(GetCachedNativePointer(shell.Get()));
        m_Textures.push_back(texture->GetInstanceID());
        m_Shells.push_back(shell);
        return *texture;
    }

    // Declared ahead of m_Device, so the environment is built before the recording device and
    // outlives it.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<InstanceID> m_Textures;
    std::vector<ScriptingObjectRef> m_Shells;
};

// Every table entry runs twice, once with a null receiver and once with a shell whose native
// object was deleted, and both must raise the same exception. Several entries also pass null
// arrays, so a binding that looked at its other arguments before the receiver could fail in a
// different way.
TEST_F(TextureBindingsTest, InstanceCallsRefuseANullOrDestroyedReceiverBeforeAnyEffect)
{
    // std::function lets bindings with different parameters share one table. The name goes into
    // the failure output, because the expected text is identical for all entries and would not
    // tell which binding failed.
    const struct
    {
        const char* name;
        std::function<void(ScriptingObjectPtr)> call;
    } calls[] = {
        {"GetDataWidth", [](ScriptingObjectPtr self) { Texture_GetDataWidth(self); }},
        {"GetDataHeight", [](ScriptingObjectPtr self) { Texture_GetDataHeight(self); }},
        {"Texture.get_isReadable", [](ScriptingObjectPtr self) { Texture_get_isReadable(self); }},
        {"get_wrapMode", [](ScriptingObjectPtr self) { Texture_get_wrapMode(self); }},
        {"get_texelSize",
         [](ScriptingObjectPtr self)
         {
             Vector2f size;
             Texture_get_texelSize_Injected(self, &size);
         }},
        {"GetNativeTexturePtr", [](ScriptingObjectPtr self) { Texture_GetNativeTexturePtr(self); }},
        {"get_mipmapCount", [](ScriptingObjectPtr self) { Texture2D_get_mipmapCount(self); }},
        {"get_format", [](ScriptingObjectPtr self) { Texture2D_get_format(self); }},
        {"Texture2D.get_isReadable", [](ScriptingObjectPtr self) { Texture2D_get_isReadable(self); }},
        {"ApplyImpl", [](ScriptingObjectPtr self) { Texture2D_ApplyImpl(self, true, false); }},
        {"ResizeImpl", [](ScriptingObjectPtr self) { Texture2D_ResizeImpl(self, 2, 2); }},
        {"GetPixelBilinearImpl",
         [](ScriptingObjectPtr self)
         {
             ColorRGBAf c;
             Texture2D_GetPixelBilinearImpl_Injected(self, 0, 0.5f, 0.5f, &c);
         }},
        {"ReadPixelsImpl",
         [](ScriptingObjectPtr self)
         {
             Rectf r(0, 0, 1, 1);
             Texture2D_ReadPixelsImpl_Injected(self, &r, 0, 0, false);
         }},
        {"SetPixelsImpl", [](ScriptingObjectPtr self) { Texture2D_SetPixelsImpl(self, 0, 0, 1, 1, nullptr, 0, 0); }},
        {"SetAllPixels32", [](ScriptingObjectPtr self) { Texture2D_SetAllPixels32(self, nullptr, 0); }},
        {"GetRawTextureData", [](ScriptingObjectPtr self) { Texture2D_GetRawTextureData(self); }},
        {"GetWritableImageData", [](ScriptingObjectPtr self) { Texture2D_GetWritableImageData(self, 16); }},
        {"GetPixels", [](ScriptingObjectPtr self) { Texture2D_GetPixels(self, 0, 0, 1, 1, 0); }},
        {"GetPixels32", [](ScriptingObjectPtr self) { Texture2D_GetPixels32(self, 0); }},
        {"PackTextures", [](ScriptingObjectPtr self) { Texture2D_PackTextures(self, nullptr, 0, 64, false); }},
        {"Cubemap.get_isReadable", [](ScriptingObjectPtr self) { Cubemap_get_isReadable(self); }},
        {"Texture3D.get_isReadable", [](ScriptingObjectPtr self) { Texture3D_get_isReadable(self); }},
        {"Texture2DArray.get_isReadable", [](ScriptingObjectPtr self) { Texture2DArray_get_isReadable(self); }},
        {"CubemapArray.get_isReadable", [](ScriptingObjectPtr self) { CubemapArray_get_isReadable(self); }},
        {"RenderTexture.get_width", [](ScriptingObjectPtr self) { RenderTexture_get_width(self); }},
        {"RenderTexture.get_height", [](ScriptingObjectPtr self) { RenderTexture_get_height(self); }},
        {"RenderTexture.set_width", [](ScriptingObjectPtr self) { RenderTexture_set_width(self, 8); }},
        {"RenderTexture.set_height", [](ScriptingObjectPtr self) { RenderTexture_set_height(self, 8); }},
        {"RenderTexture.set_format", [](ScriptingObjectPtr self) { RenderTexture_set_format(self, 0); }},
        {"RenderTexture.set_depth", [](ScriptingObjectPtr self) { RenderTexture_set_depth(self, 24); }},
        {"SetSRGBReadWrite", [](ScriptingObjectPtr self) { RenderTexture_SetSRGBReadWrite(self, true); }},
        {"SetRenderTextureDescriptor",
         [](ScriptingObjectPtr self)
         {
             RenderTextureDesc d;
             RenderTexture_SetRenderTextureDescriptor_Injected(self, &d);
         }},
        {"GetDescriptor",
         [](ScriptingObjectPtr self)
         {
             RenderTextureDesc d;
             RenderTexture_GetDescriptor_Injected(self, &d);
         }},
    };
    // Deleting the bound object clears the pointer cached in the shell. The ASSERT stops the test
    // if that did not happen, since the calls below would otherwise work on freed memory. The
    // object is gone before the test ends, so it is not listed in m_Textures.
    Texture2D* doomed = CreateObjectFromCode<Texture2D>();
    ScriptingObjectRef destroyed = Shell(doomed);
    Object::DeleteInstance(doomed);
    ASSERT_EQ(GetCachedNativePointer(destroyed.Get()), nullptr);
    for (const auto& entry : calls)
    {
        // The expected text ends right after the colon and space: the exception carries an empty
        // message.
        EXPECT_EQ(CallAndCatch([&] { entry.call(nullptr); }), "System.NullReferenceException: ") << entry.name;
        EXPECT_EQ(CallAndCatch([&] { entry.call(destroyed.Get()); }), "System.NullReferenceException: ") << entry.name;
    }
    // These two take a missing texture as none.
    EXPECT_EQ(CallAndCatch([] { RenderTexture_SetActive(nullptr); }), "");
    // An empty string from CallAndCatch means that nothing was raised.
    EXPECT_EQ(CallAndCatch([&] { RenderTexture_SetActive(destroyed.Get()); }), "");
    EXPECT_EQ(CallAndCatch([&] { RenderTexture_ReleaseTemporary(destroyed.Get()); }), "");
}

// The binding has no colour space parameter. The caller's sRGB choice travels inside the graphics
// format, and the binding has to split that back into the plain texture format and the stored
// colour space: sRGB true gives 1 and false gives 0, with kTexFormatRGBA32 in both cases.
TEST_F(TextureBindingsTest, CreationBindsANewTextureInTheFormatsColourSpace)
{
    const struct
    {
        bool sRGB;
        int32_t colorSpace;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases)
    {
        ScriptingObjectRef shell = Shell(nullptr);
        const GraphicsFormat format = GetGraphicsFormat(kTexFormatRGBA32, c.sRGB);
        ASSERT_TRUE(Texture2D_Internal_CreateImpl(shell.Get(), 8, 4, format, 0, nullptr));
        Texture2D* texture = static_cast<Texture2D*>(GetCachedNativePointer(shell.Get()));
        ASSERT_NE(texture, nullptr);
        // The binding made this texture, not MakeTexture, so it has to be listed by hand for
        // TearDown to delete it.
        m_Textures.push_back(texture->GetInstanceID());
        EXPECT_NE(texture->GetInstanceID(), 0);
        EXPECT_EQ(GetOrCreateScriptingWrapper(texture).Get(), shell.Get()) << "the shell is the texture's wrapper";
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_EQ(texture->GetDataFormat(), kTexFormatRGBA32);
        EXPECT_EQ(Texture_GetDataHeight(shell.Get()), 4);
    }
}

TEST_F(TextureBindingsTest, ARefusedSizeLeavesNoNativeTexture)
{
    // Comparing the registry count before and after shows that a native object made for the
    // attempt was also deleted. A null pointer in the shell alone would not reveal one that was
    // merely left unbound.
    const size_t before = GetRegisteredObjectCount();
    ScriptingObjectRef shell = Shell(nullptr);
    // Messages are collected from this object's construction on, so it has to exist before the
    // call that logs.
    apitest::LoggedMessages logged;
    EXPECT_FALSE(Texture2D_Internal_CreateImpl(shell.Get(), 20000, 16, GetGraphicsFormat(kTexFormatRGBA32, false), 0, nullptr));
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Texture has out of range width / height"});
    EXPECT_EQ(GetCachedNativePointer(shell.Get()), nullptr);
    EXPECT_EQ(GetRegisteredObjectCount(), before);
}

// A managed cube map is a native Cubemap of six square faces, bound to the
// shell in the format's colour space; a size the texture refuses leaves
// nothing behind.
TEST_F(TextureBindingsTest, ACubeMapIsMadeAsANativeCubemapOfSixFaces)
{
    const struct
    {
        bool sRGB;
        int32_t colorSpace;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases)
    {
        ScriptingObjectRef shell = Shell(nullptr);
        const int32_t format = GetGraphicsFormat(kTexFormatRGBA32, c.sRGB);
        ASSERT_TRUE(Cubemap_Internal_CreateImpl(shell.Get(), 16, format, 0, nullptr));
        // The pointer is first read as a plain Object and cast to Cubemap only after IsDerivedFrom
        // has passed, so a native of the wrong type fails the test and is not misread.
        Object* native = static_cast<Object*>(GetCachedNativePointer(shell.Get()));
        ASSERT_NE(native, nullptr);
        m_Textures.push_back(native->GetInstanceID());
        ASSERT_TRUE(native->IsDerivedFrom<Cubemap>());
        Cubemap& cubemap = *static_cast<Cubemap*>(native);
        EXPECT_EQ(GetOrCreateScriptingWrapper(&cubemap).Get(), shell.Get()) << "the shell is the cube map's wrapper";
        EXPECT_EQ(cubemap.GetDimension(), kTexDimCube);
        EXPECT_EQ(cubemap.GetImageCount(), 6);
        // The binding takes one edge length, 16, and must use it for both width and height.
        EXPECT_EQ(cubemap.GetDataWidth(), 16);
        EXPECT_EQ(cubemap.GetDataHeight(), 16);
        EXPECT_EQ(cubemap.GetDataFormat(), kTexFormatRGBA32);
        EXPECT_EQ(cubemap.GetStoredColorSpace(), c.colorSpace);
        EXPECT_TRUE(Cubemap_get_isReadable(shell.Get()));
    }

    // The count is taken after the loop, so the two cube maps made there are part of it and only
    // the refused one could change it.
    const size_t before = GetRegisteredObjectCount();
    ScriptingObjectRef refused = Shell(nullptr);
    apitest::LoggedMessages logged;
    EXPECT_FALSE(Cubemap_Internal_CreateImpl(refused.Get(), 20000, GetGraphicsFormat(kTexFormatRGBA32, false), 0, nullptr));
    EXPECT_FALSE(logged.messages.empty()) << "the cube map reports the size it refused";
    EXPECT_EQ(GetCachedNativePointer(refused.Get()), nullptr);
    EXPECT_EQ(GetRegisteredObjectCount(), before);
}

// No native volume or array texture is made here. The creation calls answer false under the
// fixture's default override and true once a createTexture callback accepts them, and what is then
// checked is how each binding maps its arguments onto that one callback.
TEST_F(TextureBindingsTest, VolumeAndArrayTexturesAreMadeByTheirServiceOnly)
{
    ScriptingObjectRef shell = Shell(nullptr);
    const int32_t format = GetGraphicsFormat(kTexFormatRGBA32, false);
    EXPECT_FALSE(Texture3D_Internal_CreateImpl(shell.Get(), 4, 4, 4, format, 0));
    EXPECT_FALSE(Texture2DArray_Internal_CreateImpl(shell.Get(), 4, 4, 3, format, 0));
    EXPECT_FALSE(CubemapArray_Internal_CreateImpl(shell.Get(), 8, 2, format, 0));

    // Static storage lets the lambda below use the list without capturing it. The list then
    // outlives a single run of the test, so it is cleared first in case the test is repeated in
    // the same process.
    static std::vector<std::vector<int32_t>> requests;
    requests.clear();
    TextureBindingServices services;
    services.createTexture = [](ScriptingObjectPtr, int32_t dimension, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                uint32_t flags, void*)
    {
        requests.push_back({dimension, width, height, depth, graphicsFormat, static_cast<int32_t>(flags)});
        return true;
    };
    // This override is nested inside the fixture's and ends with the test body, before the
    // fixture's own is destroyed.
    Seam<TextureBindingServices>::ScopedOverride textureBindingServicesSeam(services);
    EXPECT_TRUE(Texture3D_Internal_CreateImpl(shell.Get(), 4, 5, 6, format, 0));
    EXPECT_TRUE(Texture2DArray_Internal_CreateImpl(shell.Get(), 4, 5, 3, format, 1));
    EXPECT_TRUE(CubemapArray_Internal_CreateImpl(shell.Get(), 8, 2, format, 0));
    // Each row follows the callback's order: dimension, width, height, depth, format, flags. The
    // cube array gets a single edge of 8, which must arrive as both width and height, while its 2
    // is passed on as depth without being multiplied by the six faces. The 1 in the second row
    // shows that the flags come through.
    const std::vector<std::vector<int32_t>> expected = {{3, 4, 5, 6, format, 0}, {5, 4, 5, 3, format, 1}, {6, 8, 8, 2, format, 0}};
    EXPECT_EQ(requests, expected);
}

// The order of checks matters here. Asking for 16 writable bytes of a 4 by 4 RGBA32 texture does
// not match its 64 byte image, which on a readable texture answers null; on this one it must still
// raise, so readability is tested before the size. Likewise the null colour array must not hide
// the error.
TEST_F(TextureBindingsTest, PixelAccessToAnUnreadableTextureRaisesNatively)
{
    ScriptingObjectRef shell = Shell(&MakeLockedTexture());
    EXPECT_EQ(CallAndCatch([&] { Texture2D_SetAllPixels32(shell.Get(), nullptr, 0); }), kNotReadable);
    EXPECT_EQ(CallAndCatch([&] { Texture2D_GetPixels(shell.Get(), 0, 0, 2, 2, 0); }), kNotReadable);
    EXPECT_EQ(CallAndCatch([&] { Texture2D_GetPixels32(shell.Get(), 0); }), kNotReadable);
    EXPECT_EQ(CallAndCatch([&] { Texture2D_GetWritableImageData(shell.Get(), 16); }), kNotReadable);
}

// The first image's mip 0 is handed out for filling in place only when it
// holds the bytes the caller will write; pixels still shared with a pending
// upload are copied first, so the upload keeps what it was given.
TEST_F(TextureBindingsTest, TheWritableImageIsTheLevelOfTheAskedSizeAndNeverSharedData)
{
    Texture2D& texture = MakeTexture(2, 2, kTexFormatRGBA32, kTexture2DMipmaps);
    ScriptingObjectRef shell = Shell(&texture);
    // Mip 0 holds 2 * 2 * 4 = 16 bytes and the 1 by 1 level adds 4. So 15 and 17 miss by one, 20
    // is the size of the whole chain and is refused as well, and -16 shows that the sign counts.
    for (int32_t byteCount : {0, -16, 15, 17, 20})
        EXPECT_EQ(Texture2D_GetWritableImageData(shell.Get(), byteCount), nullptr) << byteCount;
    uint8_t* pixels = static_cast<uint8_t*>(Texture2D_GetWritableImageData(shell.Get(), 16));
    // Nobody else holds the pixels yet, so the pointer handed out must be the texture's own
    // storage and not a copy.
    ASSERT_EQ(pixels, texture.GetSharedTextureData()->GetData());
    std::memset(pixels, 0x33, 16);
    // Reading back through another binding proves that the write reached the texture; index 15 is
    // the last byte of the level.
    ScriptingArrayRef raw = Texture2D_GetRawTextureData(shell.Get());
    EXPECT_EQ(static_cast<const uint8_t*>(ScriptingArrayElementAddress(raw.Get(), 0, 1))[15], 0x33);

    SharedTextureData* pending = texture.GetSharedTextureData();
    // The extra reference plays the part of a pending upload: the pixels now have a second holder,
    // so the next request must give the texture its own copy. It also keeps the old block alive
    // for the comparison below, and may be released only after the last read through pending.
    pending->AddRef();
    pixels = static_cast<uint8_t*>(Texture2D_GetWritableImageData(shell.Get(), 16));
    ASSERT_NE(pixels, nullptr);
    EXPECT_NE(pixels, pending->GetData()) << "the shared pixels were copied";
    pixels[0] = 0x44;
    EXPECT_EQ(pending->GetData()[0], 0x33);
    pending->Release();
}

// A 4 by 4 chain has the levels 4, 2 and 1, so three mips with indexes 0 to 2. The message quotes
// the count, which means that its 3 is not itself a valid level. Both calls must log and return
// without raising, the getter with a null array.
TEST_F(TextureBindingsTest, Pixels32MipLevelsOutsideTheChainNameTheMipCount)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32, kTexture2DMipmaps);
    ASSERT_EQ(texture.CountMipmaps(), 3);
    ScriptingObjectRef shell = Shell(&texture);
    for (int32_t level : {-1, 3})
    {
        apitest::LoggedMessages logged;
        EXPECT_EQ(Texture2D_GetPixels32(shell.Get(), level).Get(), nullptr) << level;
        Texture2D_SetAllPixels32(shell.Get(), nullptr, level);
        EXPECT_EQ(logged.messages, (std::vector<std::string>{"GetPixels32 failed: invalid miplevel, must be between 0 and 3",
                                                             "SetPixels32 failed: invalid miplevel, must be between 0 and 3"}))
            << level;
    }
}

TEST_F(TextureBindingsTest, Pixels32RoundTripAndLengthsReachTheBlockEdge)
{
    Texture2D& texture = MakeTexture(2, 2);
    ScriptingObjectRef shell = Shell(&texture);
    ScriptingArrayRef colors = NewScriptingArray(GetCoreScriptingClasses().color32, 4, 4);
    // Sixteen distinct values make any swapped channel or pixel show up after the round trip.
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::memcpy(ScriptingArrayElementAddress(colors.Get(), 0, 4), bytes, 16);
    Texture2D_SetAllPixels32(shell.Get(), colors.Get(), 0);
    ScriptingArrayRef back = Texture2D_GetPixels32(shell.Get(), 0);
    ASSERT_EQ(GetScriptingArrayLength(back.Get()), 4);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(back.Get(), 0, 4), bytes, 16), 0);

    // The length is the number of pixels in the level, each side shifted right by the level. For 8
    // by 2 at level 2 that is 8 >> 2 = 2 and 2 >> 2 = 0, held at 1, so 2 pixels. For 8 by 8 DXT1
    // at level 2 both sides are 2, raised to 4, so 4 * 4 = 16.
    const struct
    {
        int width, height;
        TextureFormat format;
        int32_t level;
        int32_t length;
    } cases[] = {
        {8, 2, kTexFormatRGBA32, 0, 16},
        {8, 2, kTexFormatRGBA32, 2, 2}, // 2 by 1: the short side stays 1
        {8, 8, kTexFormatDXT1, 0, 64},
        {8, 8, kTexFormatDXT1, 2, 16}, // 2 by 2 raised to the 4-texel block
    };
    for (const auto& c : cases)
    {
        Texture2D& sized = MakeTexture(c.width, c.height, c.format, kTexture2DMipmaps);
        ScriptingObjectRef sizedShell = Shell(&sized);
        ScriptingArrayRef pixels = Texture2D_GetPixels32(sizedShell.Get(), c.level);
        EXPECT_EQ(GetScriptingArrayLength(pixels.Get()), c.length) << c.width << "x" << c.height << " level " << c.level;
    }
}

TEST_F(TextureBindingsTest, GetPixelsAnswersNullForBlocksNoArrayCanHold)
{
    Texture2D& texture = MakeTexture(4, 4);
    ScriptingObjectRef shell = Shell(&texture);
    // Negative sides are refused with a message, blocks that are too large silently. 65536 * 65536
    // is 2^32, which is 0 in 32 bits, so a product taken at that width would pass for an empty
    // block. 16384 * 16384 is 2^28 colours, and at 16 bytes each that makes 2^32 bytes.
    const struct
    {
        int32_t width, height;
        std::vector<std::string> logged;
    } cases[] = {
        {-1, 4, {"Width and height must be positive"}},
        {4, -2, {"Width and height must be positive"}},
        {65536, 65536, {}}, // wraps 32 bits
        {16384, 16384, {}}, // 4 GiB of colours, past the runtime's limit
    };
    for (const auto& c : cases)
    {
        apitest::LoggedMessages logged;
        EXPECT_EQ(Texture2D_GetPixels(shell.Get(), 0, 0, c.width, c.height, 0).Get(), nullptr) << c.width << "x" << c.height;
        // An empty list in the table is an expectation too: nothing may be logged for that case.
        EXPECT_EQ(logged.messages, c.logged) << c.width << "x" << c.height;
    }
    // A read that fails (the mip level is past the chain) still answers its
    // block, zero-filled.
    ScriptingArrayRef block = Texture2D_GetPixels(shell.Get(), 0, 0, 2, 3, 5);
    ASSERT_EQ(GetScriptingArrayLength(block.Get()), 6);
    // The block is 2 by 3, so 6 colours of 16 bytes each, 96 bytes compared in one go.
    const std::vector<uint8_t> zeros(6 * 16, 0);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(block.Get(), 0, 16), zeros.data(), zeros.size()), 0);
}

TEST_F(TextureBindingsTest, RawTextureDataIsTheImageOrALoggedRefusal)
{
    Texture2D& texture = MakeTexture(2, 1);
    SharedTextureData* data = texture.GetSharedTextureData();
    ASSERT_NE(data, nullptr);
    // The whole buffer is filled, slack included, so its 12 bytes run from 10 to 21 and the 8
    // belonging to the image are known values.
    for (size_t i = 0; i < data->data.size(); ++i)
        data->data[i] = static_cast<uint8_t>(10 + i);
    // The temporary shell lives until the end of the full expression, so it is held for the whole
    // call.
    ScriptingArrayRef bytes = Texture2D_GetRawTextureData(Shell(&texture).Get());
    // The two RGBA32 pixels, without the buffer's pixel of slack after them.
    ASSERT_EQ(GetScriptingArrayLength(bytes.Get()), 8);
    ASSERT_EQ(data->data.size(), 12u);
    EXPECT_EQ(std::memcmp(ScriptingArrayElementAddress(bytes.Get(), 0, 1), data->data.data(), 8), 0);

    Texture2D* empty = CreateObjectFromCode<Texture2D>();
    m_Textures.push_back(empty->GetInstanceID());
    // This texture never went through InitTexture and is unreadable as well. The refusal is logged
    // instead of raised, and the answer is an array of length 0 and not null, so a caller can read
    // its length without a check.
    empty->SetIsReadable(false);
    apitest::LoggedMessages logged;
    ScriptingArrayRef none = Texture2D_GetRawTextureData(Shell(empty).Get());
    EXPECT_EQ(GetScriptingArrayLength(none.Get()), 0);
    EXPECT_NE(none.Get(), nullptr);
    EXPECT_EQ(logged.messages,
              std::vector<std::string>{"Texture needs to be marked as Read/Write to be able to GetRawTextureData in player"});
}

TEST_F(TextureBindingsTest, PackTexturesClearsUnusableSlotsAndAnswersOneRectPerSlot)
{
    Texture2D& atlas = MakeTexture(64, 64);
    ScriptingObjectRef atlasShell = Shell(&atlas);
    Texture2D& good = MakeTexture(4, 4);
    Texture2D& locked = MakeLockedTexture();
    Texture2D* empty = CreateObjectFromCode<Texture2D>();
    m_Textures.push_back(empty->GetInstanceID());
    // The slots are, in order, a usable texture, no texture, an unreadable one and one that was
    // never initialised. The vector keeps the shells held across both packing calls.
    std::vector<ScriptingObjectRef> shells = {Shell(&good), ScriptingObjectRef(), Shell(&locked), Shell(empty)};
    ScriptingArrayRef textures = NewScriptingArray(GetCoreScriptingClasses().object, sizeof(void*), 4);
    for (int32_t i = 0; i < 4; ++i)
        SetScriptingArrayElementPtr(textures.Get(), i, shells[i].Get());

    {
        // The engine's packer: the one usable texture fills its rectangle,
        // the cleared slots get none.
        apitest::LoggedMessages logged;
        // This call runs before the override below is installed, so the default packer does the
        // work. The enclosing block ends the first message collector before the second is made,
        // which keeps this run's messages out of the later comparison.
        ScriptingArrayRef packed = Texture2D_PackTextures(atlasShell.Get(), textures.Get(), 2, 64, false);
        ASSERT_EQ(GetScriptingArrayLength(packed.Get()), 4);
        EXPECT_EQ(*static_cast<Rectf*>(ScriptingArrayElementAddress(packed.Get(), 0, sizeof(Rectf))), Rectf(0, 0, 1, 1)) << "a 4 x 4 atlas, no padding at its edges";
        EXPECT_EQ(*static_cast<Rectf*>(ScriptingArrayElementAddress(packed.Get(), 2, sizeof(Rectf))), Rectf(0, 0, 0, 0));
    }

    // Static for the same reason as in the volume test: the lambda captures nothing. Both are set
    // on the way in or by the callback, so values from an earlier run do not leak into the checks.
    static std::vector<Texture2D*> seen;
    static int32_t seenCount = 0;
    seen.clear();
    TextureBindingServices services;
    services.packTextures = [](Texture2D&, int32_t, int32_t count, Texture2D** slots, Rectf* rects, int32_t, bool, bool)
    {
        seenCount = count;
        seen.assign(slots, slots + count);
        for (int32_t i = 0; i < count; ++i)
            rects[i] = Rectf(0.25f * i, 0, 0.25f, 1);
        return true;
    };
    Seam<TextureBindingServices>::ScopedOverride textureBindingServicesSeam(services);
    apitest::LoggedMessages logged;
    ScriptingArrayRef rects = Texture2D_PackTextures(atlasShell.Get(), textures.Get(), 2, 64, false);
    ASSERT_EQ(GetScriptingArrayLength(rects.Get()), 4);
    EXPECT_EQ(seenCount, 4);
    // Unusable textures become null in place and are not removed, so the count stays 4 and each
    // rectangle still belongs to the caller's array index.
    EXPECT_EQ(seen, (std::vector<Texture2D*>{&good, nullptr, nullptr, nullptr}));
    // Three slots were cleared, yet exactly one message is expected.
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Texture atlas needs textures to have Readable flag set!"});
    EXPECT_EQ(*static_cast<Rectf*>(ScriptingArrayElementAddress(rects.Get(), 3, sizeof(Rectf))), Rectf(0.75f, 0, 0.25f, 1));
}

TEST_F(TextureBindingsTest, FormatOfATextureNeverInitialisedReadsFive)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    m_Textures.push_back(texture->GetInstanceID());
    // Without InitTexture the texture has no pixel data to take a format from, and the binding
    // must still answer with a value instead of raising.
    EXPECT_EQ(Texture2D_get_format(Shell(texture).Get()), 5);
}

TEST_F(TextureBindingsTest, TheWhiteTextureIsTheInstalledGettersOrNull)
{
    EXPECT_EQ(Texture2D_get_whiteTexture().Get(), nullptr);
    // The getter installed below captures nothing and so needs a static. It is assigned separately
    // because a static initialiser runs only once, while each run of the test makes a new texture.
    static Texture2D* white = nullptr;
    white = &MakeTexture(4, 4, kTexFormatRGBA32, 0, "White");
    // Binding a shell beforehand fixes which managed object is expected: the binding must answer
    // the wrapper the texture already has, not a new one.
    ScriptingObjectRef shell = Shell(white);
    Seam<ScriptingWhiteTextureServices>::ScopedOverride scriptingWhiteTextureServicesSeam;
    scriptingWhiteTextureServicesSeam->whiteTexture = [] { return white; };
    EXPECT_EQ(Texture2D_get_whiteTexture().Get(), shell.Get());
    // With the getter removed the answer is null again, so the binding asks the service on each
    // call and keeps no earlier result.
    scriptingWhiteTextureServicesSeam->whiteTexture = nullptr;
    EXPECT_EQ(Texture2D_get_whiteTexture().Get(), nullptr);
}

TEST_F(TextureBindingsTest, DepthBitsFallIntoThreeBands)
{
    // The values sit on both sides of each edge: up to 0 gives format 0, 1 to 16 gives 1, and 17
    // upwards gives 2. A negative count is treated like 0 and is not refused.
    const struct
    {
        int32_t bits;
        int32_t format;
    } cases[] = {{-8, 0}, {0, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}, {32, 2}};
    RenderTexture& texture = MakeRenderTexture();
    ScriptingObjectRef shell = m_Shells.back();
    for (const auto& c : cases)
    {
        RenderTexture_set_depth(shell.Get(), c.bits);
        EXPECT_EQ(texture.GetDepthFormat(), c.format) << c.bits;
    }
}

TEST_F(TextureBindingsTest, ADescriptorRoundTripsFieldForField)
{
    RenderTexture& texture = MakeRenderTexture();
    EXPECT_NE(texture.GetFlags() & kRTFlagSetFromScript, 0);
    ScriptingObjectRef shell = m_Shells.back();
    RenderTextureDesc desc;
    desc.width = 64;
    desc.height = 32;
    desc.antiAliasing = 4;
    desc.volumeDepth = 1;
    desc.colorFormat = 2;
    desc.depthFormat = 1;
    desc.dimension = 2;
    desc.shadowSamplingMode = 1;
    desc.usageWord = 0;
    desc.flags = 0x82 | 0x4 | 0x200;
    desc.memoryless = 0;
    RenderTexture_SetRenderTextureDescriptor_Injected(shell.Get(), &desc);
    RenderTextureDesc back;
    // No field is expected to be -7, so one that GetDescriptor leaves unwritten shows up in the
    // comparison and cannot match by chance.
    back.width = back.height = back.antiAliasing = back.volumeDepth = back.colorFormat = back.depthFormat = back.dimension =
        back.shadowSamplingMode = back.usageWord = back.flags = back.memoryless = -7;
    RenderTexture_GetDescriptor_Injected(shell.Get(), &back);
    // The texture was already marked as made from script, and applying a descriptor must not clear
    // that mark. It therefore reads back in the flags whether or not the descriptor carried it.
    desc.flags |= kRTFlagSetFromScript;
    // Both lists name the fields in the same order, so one comparison covers the whole descriptor
    // and a failure prints all values side by side.
    const std::vector<int32_t> expected = {desc.width,       desc.height,      desc.antiAliasing, desc.volumeDepth,
                                           desc.colorFormat, desc.depthFormat, desc.dimension,    desc.shadowSamplingMode,
                                           desc.usageWord,   desc.flags,       desc.memoryless};
    const std::vector<int32_t> read = {back.width,       back.height,      back.antiAliasing, back.volumeDepth,
                                       back.colorFormat, back.depthFormat, back.dimension,    back.shadowSamplingMode,
                                       back.usageWord,   back.flags,       back.memoryless};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(RenderTexture_get_width(shell.Get()), 64);
    EXPECT_EQ(RenderTexture_get_height(shell.Get()), 32);
}

TEST_F(TextureBindingsTest, TheBackBufferIsActiveAfterSettingNull)
{
    RenderTexture_SetActive(nullptr);
    // The back buffer has no render texture that a script could hold, so the getter answers null.
    EXPECT_EQ(RenderTexture_GetActive().Get(), nullptr);
}

TEST_F(TextureBindingsTest, ReadPixelsTruncatesTheRectangleTowardZero)
{
    Texture2D& texture = MakeTexture(256, 256);
    ScriptingObjectRef shell = Shell(&texture);
    // Each float is cut toward zero: 10.9 becomes 10 and 50.5 becomes 50. For -0.9 that gives 0,
    // where rounding down would give -1. The width 3.0e10 does not fit an int and ends up as 256,
    // the width of the texture.
    const struct
    {
        Rectf source;
        std::vector<int> read; // x, y, width, height as the device is asked
    } cases[] = {
        {Rectf(10.9f, 20.2f, 100.7f, 50.5f), {10, 20, 100, 50}},
        {Rectf(std::nanf(""), -0.9f, 3.0e10f, 2.5f), {0, 0, 256, 2}}, // NaN reads 0, the huge width is clamped
    };
    for (const auto& c : cases)
    {
        // Dropping earlier calls, including those from creating the texture, leaves only what this
        // read asks of the device.
        m_Device.ClearLog();
        Texture2D_ReadPixelsImpl_Injected(shell.Get(), &c.source, 0, 0, false);
        // If no read reaches the device the list stays empty and the comparison with four numbers
        // fails, so a skipped read cannot pass unnoticed.
        std::vector<int> asked;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpReadPixels)
                asked = {call.Get<int>(1), call.Get<int>(2), call.Get<int>(3), call.Get<int>(4)};
        EXPECT_EQ(asked, c.read) << c.source.x << ", " << c.source.y;
    }
}
} // namespace
