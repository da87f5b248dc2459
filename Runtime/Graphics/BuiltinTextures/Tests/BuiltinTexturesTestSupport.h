/*
 * Provides the fixture and the test doubles for the built-in texture tests. KindTestClass plays
 * the cubemap, 3D and array classes: it creates a KindTestTexture, sizes its images, hands out
 * their memory to be filled and counts uploads, so a test can inspect what was written. The
 * fixture records the objects alive at SetUp; Find uses that record to return only newer textures,
 * and TearDown to destroy only newer objects. The doubles take part only after a test calls
 * InstallAllKinds, which must come before the creation.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/BuiltinTextures/TextureFill.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

// A texture of a kind this build has no class for (cube, 3D, arrays): it
// keeps what the code class double was told and the pixels of its images.
class KindTestTexture : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(KindTestTexture, Texture)

public:
    KindTestTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    TextureDimension GetDimension() const override { return dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageBuffer&, int) const override { return false; }

    TextureDimension dimension = kTexDimCube;
    int width = 0;
    int height = 0;
    int depth = 0;
    TextureFormat format = kTexFormatNone;
    // Starts as true, so a test that finds false knows Initialize was told to leave mips out.
    bool mips = true;
    int initializations = 0;
    int uploads = 0;
    std::vector<std::vector<uint8_t>> images;
};

// The class of one kind: images per layer (6 for cubes), 3D keeping all its
// slices in image 0.
class KindTestClass : public CodeTextureClass
{
public:
    KindTestClass(TextureDimension dimension_, int facesPerLayer_) : dimension(dimension_), facesPerLayer(facesPerLayer_) {}

    Texture* Create(AwakeFromLoadMode mode, MemLabelId label) override
    {
        KindTestTexture* texture = CreateTextureFromCode<KindTestTexture>(mode, label);
        // One object class serves four kinds, so the dimension has to be set per texture;
        // otherwise each would report the cube default.
        texture->dimension = dimension;
        created.push_back(texture);
        return texture;
    }
    bool Initialize(Texture& texture, int width, int height, int depth, TextureFormat format, bool mips) override
    {
        KindTestTexture& t = static_cast<KindTestTexture&>(texture);
        t.width = width;
        t.height = height;
        t.depth = depth;
        t.format = format;
        t.mips = mips;
        ++t.initializations;
        // Size of one 2D image. A 4 x 4 x 16 Alpha8 volume becomes one image of 16 * 16 = 256
        // bytes; a 1 x 1 RGBA32 cube array of depth 1 becomes six images of 4 bytes. The 0xEE fill
        // makes pixels that were never written stand out.
        const size_t bytes = static_cast<size_t>(width) * height * GetTextureFormatBytesPerPixel(format);
        if (dimension == kTexDim3D)
            t.images.assign(1, std::vector<uint8_t>(bytes * depth, 0xEE));
        else
            t.images.assign(static_cast<size_t>(facesPerLayer) * depth, std::vector<uint8_t>(bytes, 0xEE));
        return true;
    }
    uint8_t* GetWritableImage(Texture& texture, int image) override
    {
        KindTestTexture& t = static_cast<KindTestTexture&>(texture);
        // An index outside the images gives null, as does a texture that has not been initialised,
        // since its list is still empty.
        return image >= 0 && image < static_cast<int>(t.images.size()) ? t.images[image].data() : nullptr;
    }
    void Upload(Texture& texture) override { ++static_cast<KindTestTexture&>(texture).uploads; }

    TextureDimension dimension;
    int facesPerLayer;
    std::vector<KindTestTexture*> created;
};

inline void EnsureBuiltinTextureClassesForTests()
{
    EnsureTextureClassesForTests();
    // The static's initialiser runs once per process, so the class id is registered a single time
    // although each SetUp calls this. The function is inline, so the test files that include it
    // share the one static.
    static const bool registered = []
    {
        RegisterObjectClass<KindTestTexture>(900861, "KindTestTexture", "", "Tests");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// A recording device, caps with 3D textures, 2D and cube arrays and R16
// sampling, no texture kind installed; every texture made during the test
// destroyed and the built-in set forgotten afterwards.
class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureBuiltinTextureClassesForTests();
        // Without this, a set made earlier would turn the test's own creation into a no-op.
        ResetBuiltinTextures();
        dynamic_array<Object*> existing;
        Object::FindAllObjectsOfType(TypeOf<Object>(), existing);
        m_Before.insert(existing.begin(), existing.end());
        GraphicsCaps& caps = GetGraphicsCaps();
        // With -1 the caps name no format for the attenuation ramp, and R16 sampling, switched on
        // below, decides it.
        caps.attenuationTextureFormat = -1;
        caps.has3DTextures = true;
        caps.shaderCaps |= kShaderCaps2DArrays | kShaderCapsCubeArrays;
        SetSampling(kTexFormatR16, true);
        SetSampling(kTexFormatRHalf, true);
        SetSampling(kTexFormatRGBAHalf, true);
        SetSampling(kTexFormatRGBAFloat, true);
    }
    void TearDown() override
    {
        ResetBuiltinTextures();
        // The installed classes are members of this fixture and die with it, so they are taken out
        // of the global table here.
        for (int kind = 0; kind < kCodeTextureKindCount; ++kind)
            SetCodeTextureClass(static_cast<CodeTextureKind>(kind), nullptr);
        dynamic_array<Object*> now;
        Object::FindAllObjectsOfType(TypeOf<Object>(), now);
        // Objects in the base fixture's m_Objects are skipped, so they are not deleted from here.
        // The base TearDown runs last.
        for (Object* object : now)
            if (m_Before.count(object) == 0 && std::find(m_Objects.begin(), m_Objects.end(), object) == m_Objects.end())
                Object::DeleteInstance(object);
        TextureTest::TearDown();
    }

    static void SetSampling(TextureFormat format, bool on)
    {
        const GraphicsFormat graphicsFormat = GetGraphicsFormat(format, false);
        uint32_t& bits = GetGraphicsCaps().formatCaps[graphicsFormat];
        // Only the sample bit changes; the format's other usage bits keep their values.
        bits = on ? bits | (1u << kUsageSample) : bits & ~(1u << kUsageSample);
    }
    void InstallAllKinds()
    {
        SetCodeTextureClass(kCodeTextureCubemap, &cube);
        SetCodeTextureClass(kCodeTexture3D, &volume);
        SetCodeTextureClass(kCodeTexture2DArray, &array2D);
        SetCodeTextureClass(kCodeTextureCubemapArray, &cubeArray);
    }
    static size_t CountObjects()
    {
        dynamic_array<Object*> all;
        Object::FindAllObjectsOfType(TypeOf<Object>(), all);
        return all.size();
    }
    // The texture made during the test under the name, or null.
    Texture* Find(const char* name) const
    {
        dynamic_array<Object*> textures;
        Object::FindAllObjectsOfType(TypeOf<Texture>(), textures);
        Texture* found = nullptr;
        // Skipping the older objects keeps a texture of the same name from before the test out of
        // the result. If several new ones share the name, the last in the list wins.
        for (Object* object : textures)
            if (m_Before.count(object) == 0 && std::string(static_cast<Texture*>(object)->GetName()) == name)
                found = static_cast<Texture*>(object);
        return found;
    }
    Texture2D& Find2D(const char* name) const
    {
        Texture* texture = Find(name);
        EXPECT_NE(texture, nullptr) << name;
        EXPECT_TRUE(texture != nullptr && texture->IsDerivedFrom(TypeOf<Texture2D>())) << name;
        return *static_cast<Texture2D*>(texture);
    }
    static const uint8_t* Pixels(const Texture2D& texture) { return texture.GetSharedTextureData()->GetData(); }

    // The test framework builds a new fixture for each test, so the created lists start empty and
    // their sizes can be checked exactly.
    KindTestClass cube{kTexDimCube, 6};
    KindTestClass volume{kTexDim3D, 1};
    KindTestClass array2D{kTexDim2DArray, 1};
    KindTestClass cubeArray{kTexDimCubeArray, 6};
    std::set<Object*> m_Before;
    Seam<DefaultTextureIDServices>::ScopedOverride m_DefaultTextureIDServicesSeam;
};
