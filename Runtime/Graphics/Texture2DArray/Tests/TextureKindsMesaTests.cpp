/*
 * Checks cubes, volumes and arrays made by two routes: the built-in textures of graphics start-up,
 * and the script bindings. The first test installs the kind classes itself; the second runs the
 * functions the module registers, then calls the bindings. Both look at the texture record's
 * target and read pixels back from the device. The fixture notes which textures exist before a
 * test and destroys the newcomers afterwards, while the device is still there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture.bindings.h"
#include "Runtime/Graphics/Texture2DArray/Tests/TextureArraysTestSupport.h"
#include "Runtime/Graphics/Texture2DArray/TextureArraysModule.h"
#include "Runtime/Graphics/Texture3D/Tests/TextureLayersMesaSupport.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

// The kinds other than 2D as the player makes them on Mesa: the built-in
// cubes, volume and arrays of graphics start-up, and textures scripts create.
namespace
{
class TextureKindsMesaTest : public GLESDeviceSuite<TextureKindsMesaTest>
{
protected:
    void BeforeDevice() override { EnsureTextureArrayClassesForTests(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        // The built-in textures are reset before the snapshot, so the list in before describes the
        // state without them.
        ResetBuiltinTextures();
        Object::FindAllObjectsOfType(TypeOf<Texture>(), before);
    }
    // Every texture made here goes while the device lives.
    void TearDown() override
    {
        // Order matters here: the built-in textures are reset first, the leftovers are then found
        // by comparing with the snapshot, and the probe lets go of its objects before the base
        // class tears down the device.
        ResetBuiltinTextures();
        RemoveTextureKindClasses();
        dynamic_array<Object*> now;
        Object::FindAllObjectsOfType(TypeOf<Texture>(), now);
        for (Object* object : now)
            if (std::find(before.begin(), before.end(), object) == before.end())
                Object::DeleteInstance(object);
        probe.Release();
        GLESDeviceSuite::TearDown();
    }

    // The texture made under the name, or null.
    template <class T> T* Find(const char* name)
    {
        // Searches the live objects of type T and returns the first whose name matches; the caller
        // does not own the result.
        dynamic_array<Object*> textures;
        Object::FindAllObjectsOfType(TypeOf<T>(), textures);
        for (Object* object : textures)
            if (std::string(static_cast<T*>(object)->GetName()) == name)
                return static_cast<T*>(object);
        return nullptr;
    }

    // Textures the script test has already identified, so that its next round can tell the newest
    // one apart. The pointers do not own; TearDown destroys the textures through the snapshot.
    std::vector<Object*> objects;
    dynamic_array<Object*> before;
    LayerProbe probe;
    Seam<DefaultTextureIDServices>::ScopedOverride m_DefaultTextureIDServicesSeam;
};

std::vector<uint8_t> ReadCubeFace(GfxDeviceGLES& device, TextureID id, int face, int size)
{
    // OpenGL ES cannot read a texture image directly, so the face is attached to a temporary
    // framebuffer and read from there. The six face targets are consecutive values, so adding the
    // face index (0 to 5) to the +X target selects the face.
    GLApi& api = device.GetApi();
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(1, GLContextObject{framebuffer, api.GetContextHandle()});
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                               GetTextureRecord(id)->glName, 0);
    // Four bytes per pixel keep each row a multiple of four, so the default pack alignment adds no
    // padding and the buffer size is exact.
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0);
    api.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Framebuffer 0 is bound again before the temporary one is deleted, so later reads do not
    // depend on it.
    api.BindFramebuffer(1, GLContextObject{0, api.GetContextHandle()});
    api.glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

TEST_F(TextureKindsMesaTest, GraphicsStartUpMakesTheBuiltInCubesVolumeAndArraysOnTheDevice)
{
    // The kind classes have to be in the table before the built-in textures are created.
    InstallTextureKindClasses();
    CreateBuiltinTextures();
    GfxDeviceGLES& device = *m_Session.device;
    struct Row
    {
        const char* name;
        uint8_t value;
    };
    for (const Row& row : {Row{"VeltoBlackCube", 0}, Row{"VeltoDefaultCube", 0x80}})
    {
        Cubemap* cube = Find<Cubemap>(row.name);
        ASSERT_NE(cube, nullptr) << row.name;
        EXPECT_EQ(GetTextureRecord(cube->GetTextureID())->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP)) << row.name;
        // A 1x1 face is one RGBA texel, so the expected bytes are the row's value four times,
        // alpha included.
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(ReadCubeFace(device, cube->GetTextureID(), face, 1), std::vector<uint8_t>(4, row.value)) << row.name << " " << face;
    }
    // The accessors must hand out the very textures found by name, not equal copies: one is
    // compared by pointer, the other by texture ID.
    EXPECT_EQ(GetBuiltinBlackCubeTexture(), Find<Cubemap>("VeltoBlackCube"));
    EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDimCube), static_cast<int32_t>(Find<Cubemap>("VeltoDefaultCube")->GetTextureID().m_ID));

    Texture3D* volume = Find<Texture3D>("VeltoDefault3D");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(ReadGLTextureLayer(device, volume->GetTextureID(), 0, 0, 1, 1), std::vector<uint8_t>(4, 0x80));
    Texture2DArray* array = Find<Texture2DArray>("VeltoDefault2DArray");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ReadGLTextureLayer(device, array->GetTextureID(), 0, 0, 1, 1), std::vector<uint8_t>(4, 0x80));
    CubemapArray* cubes = Find<CubemapArray>("VeltoDefaultCubeArray");
    ASSERT_NE(cubes, nullptr);
    // The layers of a cube array are faces, so layers 0 to 5 are the six faces of its first cube.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(ReadGLTextureLayer(device, cubes->GetTextureID(), 0, face, 1, 1), std::vector<uint8_t>(4, 0x80)) << face;
    // The dither mask volume holds the mask's levels.
    Texture3D* dither = Find<Texture3D>("VeltoDitherMask3D");
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->GetDepth(), 16);
    EXPECT_EQ(device.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureKindsMesaTest, ScriptCreatedVolumesAndArraysReachTheDeviceAndRefusedOnesAreDestroyed)
{
    // Counted in a lambda so the temporary list is gone at once. Inside this test the name hides
    // the fixture's snapshot.
    const size_t before = []
    {
        dynamic_array<Object*> all;
        Object::FindAllObjectsOfType(TypeOf<Texture>(), all);
        return all.size();
    }();
    // The bindings reach the creation through what the module's start-up
    // installs.
    Seam<TextureBindingServices>::ScopedOverride bindings;
    ModuleRegistration registration("Core");
    // Registering merely records the functions; the bindings work once the loop below has called
    // them.
    RegisterTextureArraysModule(registration);
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    // The first three calls are refused for their depth or cube count. The last names dimension 4,
    // which has no case in CreateTextureForScripts, so no object is made at all.
    EXPECT_FALSE(Texture3D_Internal_CreateImpl(nullptr, 4, 4, 3000, kFormatRGBA8_UNorm, 0));
    EXPECT_FALSE(Texture2DArray_Internal_CreateImpl(nullptr, 4, 4, 0, kFormatRGBA8_UNorm, 0));
    EXPECT_FALSE(CubemapArray_Internal_CreateImpl(nullptr, 4, 0, kFormatRGBA8_UNorm, 0));
    EXPECT_FALSE(CreateTextureForScripts(nullptr, 4, 4, 4, 1, kFormatRGBA8_UNorm, 0, nullptr));
    dynamic_array<Object*> all;
    Object::FindAllObjectsOfType(TypeOf<Texture>(), all);
    // A texture refused by InitTexture already exists by then, so an unchanged count proves that
    // it was destroyed again.
    EXPECT_EQ(all.size(), before);

    struct Row
    {
        int32_t dimension;
        GLenum target;
        int layers;
    };
    // The third value is the number of layers to read: two slices for the volume and the array,
    // but 2 * 6 = 12 faces for two cubes.
    for (const Row& row : {Row{3, GL_TEXTURE_3D, 2}, Row{5, GL_TEXTURE_2D_ARRAY, 2}, Row{6, GL_TEXTURE_CUBE_MAP_ARRAY, 12}})
    {
        const bool created = row.dimension == 3   ? Texture3D_Internal_CreateImpl(nullptr, 2, 2, 2, kFormatRGBA8_SRGB, 1)
                             : row.dimension == 5 ? Texture2DArray_Internal_CreateImpl(nullptr, 2, 2, 2, kFormatRGBA8_SRGB, 1)
                                                  : CubemapArray_Internal_CreateImpl(nullptr, 2, 2, kFormatRGBA8_SRGB, 1);
        ASSERT_TRUE(created) << row.dimension;
        dynamic_array<Object*> now;
        Object::FindAllObjectsOfType(TypeOf<Texture>(), now);
        Texture* made = nullptr;
        // The bindings return just a bool, so the new texture is found as the one that is neither
        // in the earlier list nor among those from previous rounds.
        for (Object* object : now)
            if (std::find(all.begin(), all.end(), object) == all.end() &&
                std::find(objects.begin(), objects.end(), object) == objects.end())
                made = static_cast<Texture*>(object);
        ASSERT_NE(made, nullptr);
        objects.push_back(made);
        EXPECT_EQ(made->GetDimension(), row.dimension);
        // The sRGB format must arrive as stored colour space 1, and the non-zero flags as a full
        // mip chain: 2x2 and 1x1, two levels.
        EXPECT_EQ(made->GetStoredColorSpace(), 1);
        EXPECT_EQ(made->CountMipmaps(), 2);
        EXPECT_EQ(GetTextureRecord(made->GetTextureID())->target, row.target);
        // The new pixels reach the device as they were made (0xCD for a
        // volume, 0xFF for arrays).
        const uint8_t fill = row.dimension == 3 ? 0xCD : 0xFF;
        // A 2x2 layer has 4 texels of 4 bytes, hence the 16 expected bytes.
        for (int layer = 0; layer < row.layers; ++layer)
            EXPECT_EQ(ReadGLTextureLayer(*m_Session.device, made->GetTextureID(), 0, layer, 2, 2), std::vector<uint8_t>(16, fill))
                << row.dimension << " " << layer;
    }
}
} // namespace
