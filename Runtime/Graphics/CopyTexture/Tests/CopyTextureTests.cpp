/*
 * Exercises the texture copies and the conversion against a recording graphics device, so a test
 * can check the returned bool, the logged message and the device calls together. The fixture
 * builds on the camera one, sets device caps that permit copying, and lists two shaders built in
 * memory for conversion to draw with. A test makes its textures, clears the device log, calls a
 * copy and reads the log back through Calls or DeviceCopies. Refusals are expected to leave no
 * device copy behind. Set-up order matters, as listing a shader writes into the mapper, and
 * tear-down deletes materials ahead of their shaders.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/CopyTexture/CopyTexture.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Utilities/StringFormat.h"

// A 2D texture standing for the kinds with several elements this build has
// no class of its own for (cubemaps, cubemap arrays, arrays): its dimension
// and element count are the test's.
class ElementTestTexture : public Texture2D
{
    VELTO_DECLARE_OBJECT_CLASS(ElementTestTexture, Texture2D)

public:
    ElementTestTexture(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    // Make can give a count that differs from the number of images stored, so a test can claim
    // twelve elements while holding the pixels of one.
    int GetImageCount() const override { return elements; }
    // Pixels of every element, filled with the element's index plus `base`.
    void Make(TextureDimension dimension, int size, int elementCount, int imageCount, bool mips, uint8_t base)
    {
        // A failed ASSERT_TRUE returns from Make alone; the caller goes on with the dimension and
        // element count unchanged. imageCount sizes the block and is independent of elementCount.
        ASSERT_TRUE(InitTexture(size, size, kTexFormatRGBA32, mips ? uint32_t(kTexture2DMipmaps) : 0u, imageCount, -1, nullptr, 0));
        // Set once the 2D storage exists, so the block is laid out as imageCount 2D images
        // whatever kind the texture then claims to be.
        m_TextureDimension = dimension;
        elements = elementCount;
        SharedTextureData* data = GetSharedTextureData();
        // The loop runs over stored images, not claimed elements, so it stays inside the block:
        // with six elements and five images it fills five. A base of 100 gives face 0 the byte 100
        // and face 5 the byte 105, so a face copied to the wrong place shows.
        for (int image = 0; image < imageCount; ++image)
            std::memset(data->GetData() + image * data->imageSize, base + image, static_cast<size_t>(data->imageSize));
    }
    // Images lie imageSize bytes apart, the stride Make fills with. There is no range check, so
    // the index must stay below the image count given to Make.
    const uint8_t* Image(int image) const { return GetSharedTextureData()->GetData() + image * GetSharedTextureData()->imageSize; }

    int elements = 1;
};

namespace
{
void EnsureCopyTextureClassesForTests()
{
    // A function-local static runs its initialiser once per process, so later tests skip the
    // registration. The type registry is initialised after the four classes are registered.
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        RegisterObjectClass<ElementTestTexture>(900821, "ElementTestTexture", "", "Tests");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Textures, the render buffer pool and the two blit shaders conversion draws
// with, on the recording device.
class CopyTextureTest : public CameraTest
{
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        // The base set-up comes first and the base tear-down last, so what follows is built and
        // taken down while the camera fixture stands.
        CameraTest::SetUp();
        EnsureGraphicsSettingsClassForTests();
        EnsureCopyTextureClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        GetGraphicsCaps().shaderCaps |= (1u << 10) | (1u << 13);
        // With 31 the copies and the conversion are permitted. The refusal test lowers this to 15,
        // which drops the bit worth 16, and conversion is then refused.
        GetGraphicsCaps().copyTextureSupport = 31;
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        DeclareFullScreenQuadFormat();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // The snapshot is taken before this fixture's device and program services go in, so
        // Restore in TearDown brings back the state from before them.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        m_Graphics = CreateObjectFromCode<GraphicsSettings>();
        // ListShader writes into m_Mapper, so the mapper has to exist before the two calls below.
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        ListShader("Hidden/BlitCopy", 1);
        ListShader("Hidden/ConvertTexture", 4);
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        DestroyRenderBufferManager();
        // The blit materials are appended after the shaders, so the reverse loop below deletes
        // them first. Deleting in list order would remove a shader while a material still uses it.
        for (int index : {kBlitMaterialCopy, kBlitMaterialConvertTexture})
            if (Material* material = GetBlitMaterial(index))
                m_Shaders.push_back(material);
        // Emptied before the deletions, so the cache is not left with pointers to deleted
        // materials.
        ClearBlitMaterialCache();
        RenderTexture::ResetActiveToBackBuffer();
        for (auto it = m_Shaders.rbegin(); it != m_Shaders.rend(); ++it)
            Object::DeleteInstance(*it);
        Object::DeleteInstance(m_Mapper);
        Object::DeleteInstance(m_Graphics);
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        // The global device pointer would otherwise outlive this test's m_Device.
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        CameraTest::TearDown();
    }

    // Builds a shader from a parsed form made in memory and enters it in the mapper under its
    // name, so it can be found by name without an asset. The shader joins m_Shaders before it is
    // filled, which leaves its deletion to TearDown.
    void ListShader(const char* name, int passCount)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(MakePass("P", nullptr));
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader(passes)});
        parsed.m_Props.push_back(SerializedProperty());
        parsed.m_Props.back().m_Name = "_MainTex";
        parsed.m_Props.back().m_Type = kSerializedPropertyTexture;
        parsed.m_Props.back().m_DefTexture.m_DefaultName = "white";
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Shaders.push_back(shader);
        BuildShaderFromParsedForm(shader, parsed);
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        // The name index is a separate lookup, so it is rebuilt after each insertion; otherwise
        // the new name would be missing from it.
        m_Mapper->GetShaders().RebuildNameIndex();
    }
    ElementTestTexture& NewElements(TextureDimension dimension, int size, int elements, int images, bool mips, uint8_t base)
    {
        ElementTestTexture& texture = NewTexture<ElementTestTexture>("Elements");
        texture.Make(dimension, size, elements, images, mips, base);
        return texture;
    }
    Texture2D& NewTexture2D(int width, int height, TextureFormat format)
    {
        Texture2D& texture = NewTexture<Texture2D>("Plain");
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so do not
        // compile in a function that returns one. The flags are 0 and the image count 1, giving
        // one level and one element.
        EXPECT_TRUE(texture.InitTexture(width, height, format, 0, 1, -1, nullptr, 0));
        return texture;
    }
    // Returns copies of the matching calls in the order they were recorded, so a caller can index
    // into them and clear the device log afterwards.
    std::vector<GfxRecordedCall> Calls(GfxOperation operation) const
    {
        std::vector<GfxRecordedCall> calls;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == operation)
                calls.push_back(call);
        return calls;
    }
    size_t DeviceCopies() const
    {
        // Sums the whole, element and region operations, so a zero also rules out a copy made by
        // another route than the one asked for.
        return Calls(kGfxOpCopyTexture).size() + Calls(kGfxOpCopyTextureElement).size() + Calls(kGfxOpCopyTextureRegion).size();
    }

    std::vector<Object*> m_Shaders;
    ScriptMapper* m_Mapper = nullptr;
    GraphicsSettings* m_Graphics = nullptr;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

TEST_F(CopyTextureTest, CopiesOntoTheSameTextureNeedTwoDifferentPlaces)
{
    // Four 8x8 elements with mips, so level 1 is 4x4. The device log is cleared once and no call
    // before the last may add a copy to it, which is why the final region count is exactly one.
    ElementTestTexture& array = NewElements(kTexDim2DArray, 8, 4, 4, true, 10);
    LogCapture log;
    m_Device.ClearLog();
    EXPECT_FALSE(CopyTexture(&array, &array));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
    EXPECT_EQ(log.Entries()[0].instanceID, array.GetInstanceID());

    // Element and mip both match here. A difference in one of them is enough to make two places:
    // the next call gets past this check and fails on the sizes instead.
    EXPECT_FALSE(CopyTextureElement(&array, 2, 1, &array, 2, 1));
    EXPECT_EQ(
        log.Messages().back(),
        "Graphics.CopyTexture called with identical source and destination element (srcElement 2, srcMip 1, dstElement 2, dstMip 1).");
    EXPECT_EQ(DeviceCopies(), 0u) << "no device copy after a refusal";

    // Mip 0 onto mip 1 of the same element: two places, but two sizes.
    EXPECT_FALSE(CopyTextureElement(&array, 2, 0, &array, 2, 1));
    EXPECT_EQ(log.Messages().back(), "Graphics.CopyTexture called with mismatching sizes (src 8x8 dst 4x4)");
    // A region of mip 0 of element 2 onto mip 1 of element 2 is a copy.
    const size_t before = log.Messages().size();
    // The 4x4 region fills level 1 of the 8x8 texture exactly, so the size mismatch that stopped
    // the element copy does not arise.
    EXPECT_TRUE(CopyTextureRegion(&array, 2, 0, 0, 0, 4, 4, &array, 2, 1, 0, 0));
    EXPECT_EQ(log.Messages().size(), before);
    EXPECT_EQ(Calls(kGfxOpCopyTextureRegion).size(), 1u);
}

TEST_F(CopyTextureTest, RegionsMustFitTheirLevels)
{
    Texture2D& source = NewTexture2D(16, 8, kTexFormatRGBA32);
    Texture2D& destination = NewTexture2D(16, 8, kTexFormatRGBA32);
    struct Case
    {
        int srcX, srcY, srcWidth, srcHeight, dstX, dstY;
        const char* message; // null: the copy goes through
    };
    // Both levels are 16x8. Position plus size may equal the level's size: 16 + 0 = 16 passes and
    // 17 + 0 = 17 does not, though both regions are empty. 8 + 8 = 16 just fits on both sides, and
    // 9 + 8 = 17 fails for source or destination. In the last row a 32-bit sum of 2147483647 +
    // 2147483647 would wrap to -2 and look small, so the check must not depend on such a sum.
    const Case cases[] = {
        {16, 0, 0, 8, 0, 0, nullptr},
        {0, 8, 16, 0, 0, 0, nullptr},
        {8, 0, 8, 8, 8, 0, nullptr},
        {17, 0, 0, 8, 0, 0,
         "Graphics.CopyTexture called with region not fitting in source element (srcX 17, srcY 0, srcWidth 0, srcHeight 8, srcMip 0)"},
        {9, 0, 8, 8, 0, 0,
         "Graphics.CopyTexture called with region not fitting in source element (srcX 9, srcY 0, srcWidth 8, srcHeight 8, srcMip 0)"},
        {0, 0, 8, 8, 9, 0,
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 9, dstY 0, srcWidth 8, srcHeight 8, dstMip 0)"},
        {0, -1, 8, 8, 0, 0,
         "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY -1, srcWidth 8, srcHeight 8, dstX 0, dstY 0)"},
        {2147483647, 0, 2147483647, 1, 0, 0,
         "Graphics.CopyTexture called with region not fitting in source element (srcX 2147483647, srcY 0, srcWidth 2147483647, srcHeight "
         "1, "
         "srcMip 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.srcX << "," << c.srcY << " " << c.srcWidth << "x" << c.srcHeight << " -> " << c.dstX << ","
                                        << c.dstY);
        LogCapture log;
        m_Device.ClearLog();
        // The result and the message column must agree: a null message means true, an empty log
        // and one device region copy, which holds for the two empty regions as well.
        EXPECT_EQ(CopyTextureRegion(&source, 0, 0, c.srcX, c.srcY, c.srcWidth, c.srcHeight, &destination, 0, 0, c.dstX, c.dstY),
                  c.message == nullptr);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log.Messages().empty());
            EXPECT_EQ(Calls(kGfxOpCopyTextureRegion).size(), 1u);
        }
        else
        {
            ASSERT_EQ(log.Messages().size(), 1u);
            EXPECT_EQ(log.Messages()[0], c.message);
            EXPECT_EQ(log.Entries()[0].instanceID, source.GetInstanceID()) << "the destination's region message names the source too";
            EXPECT_EQ(DeviceCopies(), 0u);
        }
    }
}

TEST_F(CopyTextureTest, ReadablePixelsFollowTheDeviceCopy)
{
    // A region converts between uncompressed formats.
    Texture2D& source = NewTexture2D(4, 4, kTexFormatRGBA32);
    Texture2D& destination = NewTexture2D(4, 4, kTexFormatRGBA32);
    std::vector<ColorRGBA32> red(16, ColorRGBA32(255, 0, 0, 255));
    source.SetPixels32(0, red.data(), 16);
    // The 2x2 block from (0,0) lands at (2,2) and covers indices 10, 11, 14 and 15 of the 4x4
    // level. The first and last of these are checked, and index 0 speaks for the untouched rest.
    ASSERT_TRUE(CopyTextureRegion(&source, 0, 0, 0, 0, 2, 2, &destination, 0, 0, 2, 2));
    std::vector<ColorRGBA32> pixels(16);
    ASSERT_TRUE(destination.GetPixels32(0, pixels.data(), 16));
    EXPECT_EQ(pixels[2 * 4 + 2].r, 255);
    EXPECT_EQ(pixels[3 * 4 + 3].r, 255);
    EXPECT_NE(pixels[0].r, 255) << "outside the region";

    // Into a compressed destination: one warning, the device still copies.
    Texture2D& compressed = NewTexture2D(4, 4, kTexFormatDXT5);
    {
        LogCapture log;
        m_Device.ClearLog();
        // The result stays true although the readable pixels are not copied, so the bool does not
        // tell a caller about it. The warning does, and it carries the destination's ID.
        EXPECT_TRUE(CopyTextureRegion(&source, 0, 0, 0, 0, 4, 4, &compressed, 0, 0, 0, 0));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats "
                                            "(destination texture format 12)");
        EXPECT_EQ(log.Entries()[0].mode, static_cast<uint32_t>(kLogModeScriptingWarning));
        EXPECT_EQ(log.Entries()[0].instanceID, compressed.GetInstanceID());
        EXPECT_EQ(Calls(kGfxOpCopyTextureRegion).size(), 1u);
    }
    // The element copy of differing level sizes into it ends without one.
    {
        LogCapture log;
        m_Device.ClearLog();
        // Both levels are 4x4, but RGBA32 takes 64 bytes for one and DXT5 a single 16-byte block.
        // The one message is the refusal, so no warning about readable data came with it.
        EXPECT_FALSE(CopyTextureElement(&source, 0, 0, &compressed, 0, 0));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(DeviceCopies(), 0u);
    }
}

TEST_F(CopyTextureTest, AWholeCopyOfReadableCubemapsCopiesAllSixFaces)
{
    // Source faces hold the bytes 100 to 105 and destination faces 0 to 5, so no face matches
    // before the copy, and a skipped or swapped face fails the comparison. One device call covers
    // the whole texture.
    ElementTestTexture& source = NewElements(kTexDimCube, 4, 6, 6, false, 100);
    ElementTestTexture& destination = NewElements(kTexDimCube, 4, 6, 6, false, 0);
    m_Device.ClearLog();
    ASSERT_TRUE(CopyTexture(&source, &destination));
    const size_t faceBytes = static_cast<size_t>(source.GetSharedTextureData()->imageSize);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_EQ(std::memcmp(destination.Image(face), source.Image(face), faceBytes), 0);
    }
    EXPECT_EQ(Calls(kGfxOpCopyTexture).size(), 1u);

    // Texture data of another size: refused before the device copy.
    ElementTestTexture& other = NewElements(kTexDimCube, 4, 6, 5, false, 0);
    LogCapture log;
    m_Device.ClearLog();
    EXPECT_FALSE(CopyTexture(&source, &other));
    ASSERT_EQ(log.Messages().size(), 1u);
    // rfind with position 0 can match just at the start, so a result of 0 means the message begins
    // with this text; what follows it is left open.
    EXPECT_EQ(
        log.Messages()[0].rfind("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible?", 0),
        0u);
    EXPECT_EQ(DeviceCopies(), 0u);
}

TEST_F(CopyTextureTest, ConvertRefusesWhatItCannotRenderInto)
{
    Texture2D& source = NewTexture2D(8, 8, kTexFormatRGBA32);
    struct Case
    {
        const char* what;
        Texture* destination;
        const char* message;
    };
    Texture2D& alpha = NewTexture2D(8, 8, kTexFormatAlpha8);
    RenderTexture& renderTexture = NewTexture<RenderTexture>("Target");
    // Width and height match the source, so the refusal comes from the destination's kind and not
    // from its size.
    renderTexture.SetWidth(8);
    renderTexture.SetHeight(8);
    const Case cases[] = {
        {"format 1 is outside the table", &alpha,
         "Unsupported destination format in Graphics.ConvertTexture (1). This is likely because the device does not support this format as "
         "a "
         "rendertarget format."},
        {"a render texture", &renderTexture,
         "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        m_Device.ClearLog();
        EXPECT_FALSE(ConvertTexture(&source, 0, c.destination, 0));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], c.message);
        EXPECT_EQ(DeviceCopies(), 0u);
    }
    // Sources that are neither 2D nor cubes are refused before a temporary
    // is drawn (or copied undrawn).
    {
        ElementTestTexture& volume = NewElements(kTexDim3D, 8, 1, 1, false, 0);
        // A cube is accepted as a source in the next test, where it goes into a cube or a cube
        // array. Here the destination is 2D, the 2 in the message, so it is the pairing that is
        // refused.
        ElementTestTexture& cube = NewElements(kTexDimCube, 8, 6, 1, false, 0);
        for (Texture* wrongSource : {static_cast<Texture*>(&volume), static_cast<Texture*>(&cube)})
        {
            LogCapture log;
            m_Device.ClearLog();
            Texture2D& plain = NewTexture2D(8, 8, kTexFormatRGBA32);
            EXPECT_FALSE(ConvertTexture(wrongSource, 0, &plain, 0));
            ASSERT_EQ(log.Messages().size(), 1u);
            EXPECT_EQ(log.Messages()[0],
                      Format("Graphics.ConvertTexture called with unsupported source and destination texture types (src=%i dst=2)",
                             wrongSource->GetDimension())
                          .c_str());
            EXPECT_EQ(DeviceCopies(), 0u);
        }
    }
    // Lowered from 31, this drops the bit worth 16. The textures are an 8x8 RGBA32 pair, a
    // conversion that succeeds in the next test, so the missing capability is what refuses it.
    // SetUp puts 31 back for the next test.
    GetGraphicsCaps().copyTextureSupport = 15;
    LogCapture log;
    EXPECT_FALSE(ConvertTexture(&source, 0, &NewTexture2D(8, 8, kTexFormatRGBA32), 0));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Graphics.ConvertTexture is not supported on the target device.");
}

TEST_F(CopyTextureTest, ConvertDrawsIntoATemporaryAndCopiesTheElement)
{
    struct Case
    {
        const char* what;
        TextureDimension source;
        TextureDimension destination;
        int sourceElements, destinationElements, srcElement, dstElement;
        size_t draws;
        std::vector<int> copiedElements; // of the temporary, in order
        float faceIndex;
    };
    // A cube into a cube array draws just the wanted face: element 3 is drawn with _faceIndex 3
    // and copied to element 9, which is face 3 of the second cubemap (6 + 3). A cube into a cube
    // draws six faces, so _faceIndex ends at 5, yet one element, 2, is copied. The 2D case uses
    // the plain blit, and its -1 tells the loop below to skip the face index check.
    const Case cases[] = {
        {"a 2D texture: one plain blit", kTexDim2D, kTexDim2D, 1, 1, 0, 0, 1, {0}, -1.0f},
        {"a cube into a cube array, element 3", kTexDimCube, kTexDimCubeArray, 6, 12, 3, 9, 1, {3}, 3.0f},
        {"a cube into a cube: every face", kTexDimCube, kTexDimCube, 6, 6, 2, 2, 6, {2}, 5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The textures claim up to twelve elements but store one image, which is enough because
        // the results are read from recorded calls and not from pixels.
        ElementTestTexture& source = NewElements(c.source, 8, c.sourceElements, 1, false, 50);
        ElementTestTexture& destination = NewElements(c.destination, 8, c.destinationElements, 1, false, 0);
        const uint32_t created = GetRenderBufferManager()->GetCreatedCount();
        // Draws are counted as a difference, so those of earlier cases do not matter.
        const size_t drawsBefore = TestDynamicVBO::Of(m_Device).draws.size();
        m_Device.ClearLog();
        LogCapture log;
        ASSERT_TRUE(ConvertTexture(&source, c.srcElement, &destination, c.dstElement));
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(TestDynamicVBO::Of(m_Device).draws.size() - drawsBefore, c.draws);
        const std::vector<GfxRecordedCall> copies = Calls(kGfxOpCopyTextureElement);
        ASSERT_EQ(copies.size(), c.copiedElements.size());
        for (size_t i = 0; i < copies.size(); ++i)
        {
            // Argument 1 is the element read from the temporary, 3 the destination's texture ID
            // and 4 the element written.
            EXPECT_EQ(copies[i].Get<int>(1), c.copiedElements[i]);
            EXPECT_EQ(copies[i].Get<TextureID>(3), destination.GetTextureID());
            EXPECT_EQ(copies[i].Get<int>(4), c.dstElement);
        }
        if (c.faceIndex >= 0.0f)
        {
            // The material keeps the value of the last draw, which is why the cube case expects 5
            // and not the copied element 2.
            Material* material = GetConvertTextureMaterial();
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetFloat(FastPropertyName("_faceIndex")), c.faceIndex);
        }
        // At most one new buffer: a later case may reuse what an earlier one gave back to the
        // pool, so the test does not demand exactly one.
        EXPECT_LE(GetRenderBufferManager()->GetCreatedCount(), created + 1);
        // The temporary went back: the same conversion again makes none.
        const uint32_t afterFirst = GetRenderBufferManager()->GetCreatedCount();
        ASSERT_TRUE(ConvertTexture(&source, c.srcElement, &destination, c.dstElement));
        EXPECT_EQ(GetRenderBufferManager()->GetCreatedCount(), afterFirst);
    }
}
} // namespace
