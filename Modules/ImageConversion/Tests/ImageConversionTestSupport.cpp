/*
 * Provides the fixture and helpers for the image conversion tests. SetUp prepares the scripting
 * environment and a graphics device, and TearDown undoes the per-test part after deleting the
 * textures the fixture made. The Make functions build textures with predictable bytes. The Read
 * functions decode encoded files by calling libpng and libjpeg directly, so results can be
 * compared without going through the module's own decoders.
 */
#include "Modules/ImageConversion/Tests/ImageConversionTestSupport.h"

#include <cstring>

#include <png.h>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Modules/ImageConversion/JpegLibrary.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// Texture classes join the registry before the bridge's test environment
// initialises it; no class can join later.
void EnsureImageConversionTestEnvironment()
{
    // A function-local static, so the registration runs once per process however many tests call
    // this.
    static const bool ready = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        scriptingtest::EnsureScriptingTestEnvironment();
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}
} // namespace

void ImageConversionTest::SetUp()
{
    EnsureImageConversionTestEnvironment();
    ScriptingManagerTest::SetUp();
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    SetGfxDevice(&m_Device);
    // Sets the sampling bit for the float formats in the device's capabilities, leaving their
    // other bits alone. This follows SetGfxDevice so that the test device is already in place.
    for (TextureFormat format : {kTexFormatRHalf, kTexFormatRGHalf, kTexFormatRGBAHalf, kTexFormatRFloat, kTexFormatRGFloat,
                                 kTexFormatRGBAFloat, kTexFormatRGB9E5Float})
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(format, false)] |= 1u << kUsageSample;
}

void ImageConversionTest::TearDown()
{
    // Textures go first, while the device and the scripting environment still exist.
    for (Texture2D* texture : m_Textures)
        Object::DeleteInstance(texture);
    m_Textures.clear();
    SetGfxDevice(nullptr);
    ScriptingManagerTest::TearDown();
}

// Fills the texture with bytes that count up from `seed` and wrap at 256: with seed 250, byte 5 is
// 255 and byte 6 is 0. A failed InitTexture is recorded as a test failure but does not stop here,
// hence the check for null data.
Texture2D& ImageConversionTest::MakeTexture(int width, int height, TextureFormat format, uint8_t seed, const char* name)
{
    Texture2D& texture = MakeEmptyTexture(name);
    EXPECT_TRUE(texture.InitTexture(width, height, format, 0, 1, -1, nullptr, 0));
    if (SharedTextureData* data = texture.GetSharedTextureData())
        for (size_t i = 0; i < data->data.size(); ++i)
            data->data[i] = static_cast<uint8_t>(seed + i);
    return texture;
}

// The texture has a name but no pixels, as InitTexture is not called. The fixture owns it and
// deletes it in TearDown unless Destroy does so earlier.
Texture2D& ImageConversionTest::MakeEmptyTexture(const char* name)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->SetName(name);
    m_Textures.push_back(texture);
    return *texture;
}

// The managed object is of the test class EngineTestAsset rather than a texture class; binding
// ties it to the native texture.
ScriptingObjectRef ImageConversionTest::Wrap(Texture2D& texture)
{
    ScriptingObjectRef wrapper = NewScriptingObject(scriptingtest::EngineTestAsset::StaticClass());
    return BindScriptingWrapper(wrapper.Get(), &texture);
}

void ImageConversionTest::Destroy(Texture2D& texture)
{
    // Taken off the list before deletion, or TearDown would delete it a second time.
    std::erase(m_Textures, &texture);
    Object::DeleteInstance(&texture);
}

// Copies the bytes out, so the result does not depend on the managed array staying alive. A null
// array gives an empty vector.
std::vector<uint8_t> ManagedBytes(const ScriptingArrayRef& array)
{
    if (!array)
        return {};
    const int32_t length = GetScriptingArrayLength(array.Get());
    const uint8_t* first = static_cast<const uint8_t*>(ScriptingArrayElementAddress(array.Get(), 0, 1));
    return std::vector<uint8_t>(first, first + length);
}

// Returns null for an unregistered name. If the signature differs from `kinds`, the test is marked
// failed, but the function is still returned.
const void* FindRegisteredCall(const char* name, const char* kinds)
{
    managed::InternalCallEntry entry = {};
    if (!managed::FindInternalCall(name, &entry))
        return nullptr;
    EXPECT_STREQ(entry.kinds, kinds) << name;
    return entry.function;
}

bool ReadPngForTests(const std::vector<uint8_t>& file, bool withAlpha, DecodedPicture& picture)
{
    png_image image;
    // libpng's simplified API expects a zeroed struct with just the version filled in.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    // Set after the header is read, which stores the file's own format here, and before
    // PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.channels = withAlpha ? 4 : 3;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first.
    const bool read = png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

// Walks the chunks without decoding, to expose how the file was written. The two bytes kept from
// the image data are the zlib header, which reflects the compression settings. Neither the
// signature nor the CRCs are checked.
bool ReadPngLayoutForTests(const std::vector<uint8_t>& file, PngLayoutForTests& layout)
{
    // Signature, then chunks of length, type, data and CRC.
    size_t offset = 8;
    while (offset + 8 <= file.size())
    {
        // Chunk lengths are stored high byte first. IHDR starts at offset 8 with length 13, so its
        // data is at 16, the bit depth at 24 and the colour type at 25.
        const uint32_t length = (uint32_t(file[offset]) << 24) | (uint32_t(file[offset + 1]) << 16) | (uint32_t(file[offset + 2]) << 8) |
                                file[offset + 3];
        const std::string type(reinterpret_cast<const char*>(&file[offset + 4]), 4);
        const size_t data = offset + 8;
        if (data + length > file.size())
            return false;
        if (type == "IHDR" && length >= 10)
        {
            layout.bitDepth = file[data + 8];
            layout.colorType = file[data + 9];
        }
        if (type == "IDAT" && length >= 2)
        {
            layout.zlibHeader[0] = file[data];
            layout.zlibHeader[1] = file[data + 1];
            // Succeeds only if IHDR came before, which relies on the caller passing a layout whose
            // colorType starts out negative.
            return layout.colorType >= 0;
        }
        // Steps over the data and the 4-byte CRC: after IHDR that is 16 + 13 + 4 = 33.
        offset = data + length + 4;
    }
    return false;
}

namespace
{
// The picture is passed by pointer and owned further up, so the long jump skips no destructor in
// this frame.
bool ImageConversionTestsDecompress(const std::vector<uint8_t>& file, DecodedPicture* picture)
{
    jpeg_decompress_struct decompress;
    JpegRecoveringErrorManager errors;
    std::memset(&decompress, 0, sizeof(decompress));
    decompress.err = InstallJpegRecoveringErrors(errors);
    if (setjmp(errors.recovery))
    {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&decompress, TRUE);
    jpeg_start_decompress(&decompress);
    picture->width = static_cast<int>(decompress.output_width);
    picture->height = static_cast<int>(decompress.output_height);
    // No output colour space is requested, so the library's default applies: a grey file gives 1
    // channel, a usual colour file 3.
    picture->channels = decompress.output_components;
    picture->pixels.resize(static_cast<size_t>(picture->width) * picture->height * picture->channels);
    while (decompress.output_scanline < decompress.output_height)
    {
        JSAMPROW row = picture->pixels.data() + static_cast<size_t>(decompress.output_scanline) * picture->width * picture->channels;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return true;
}
} // namespace

// After a failure, `picture` may already hold the size and some of the rows.
bool ReadJpegForTests(const std::vector<uint8_t>& file, DecodedPicture& picture)
{
    return ImageConversionTestsDecompress(file, &picture);
}
