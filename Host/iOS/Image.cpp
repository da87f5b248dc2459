/*
 * Reads PNG pictures far enough to know their size, and answers whether a bundle holds a compiled
 * interface file. A named picture becomes a path in the main bundle and goes through FromFile,
 * which decodes the whole file but keeps only its size; FromPNGData reads just the header and
 * keeps the bytes. Each loader reports failure as a null reference.
 */
#include "Host/iOS/Image.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/HostFiles.h"

namespace ios
{

namespace
{
// Only the header and every row are read, to tell a whole picture from a
// garbled one; the pixels themselves are not kept (nothing is drawn here).
// Holds no object with a destructor: libpng may leave it by longjmp.
bool ReadPngSize(FILE* file, png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    // A libpng error in the calls below lands here a second time with a non-zero value, so the
    // caller still frees its structs and closes the file.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16, nullptr);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return *width > 0 && *height > 0;
}
} // namespace

Ref<Image> Image::Named(const std::string& name)
{
    if (name.empty())
        return nullptr;
    return FromFile(JoinPath(Bundle::Main()->Path(), name + ".png"));
}

Ref<Image> Image::FromFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // Reading starts only when both structs were created.
    const bool read = info != nullptr && ReadPngSize(file, png, info, &width, &height);
    // Runs after success and failure alike; a null png is accepted.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::fclose(file);
    if (!read)
        return nullptr;
    Ref<Image> image = MakeRef<Image>();
    image->m_Width = static_cast<int>(width);
    image->m_Height = static_cast<int>(height);
    return image;
}

Ref<Image> Image::FromPNGData(std::vector<uint8_t> png)
{
    png_image header = {};
    header.version = PNG_IMAGE_VERSION;
    if (png.empty() || !png_image_begin_read_from_memory(&header, png.data(), png.size()))
        return nullptr;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    // The read stops after the header, so libpng's state must be freed here; only a finished read
    // frees it by itself.
    png_image_free(&header);
    if (width <= 0 || height <= 0)
        return nullptr;
    Ref<Image> image = MakeRef<Image>();
    image->m_Width = width;
    image->m_Height = height;
    // Moved last, since libpng was reading from this very buffer.
    image->m_PNG = std::move(png);
    return image;
}

Ref<ViewController> InstantiateInitialViewControllerOfStoryboard(const std::string& name, const Bundle& bundle)
{
    if (bundle.PathForResource(name, "storyboardc").empty())
        return nullptr;
    return MakeRef<ViewController>();
}

Ref<View> LoadFirstObjectOfNib(const std::string& name, const Bundle& bundle)
{
    if (bundle.PathForResource(name, "nib").empty())
        return nullptr;
    return MakeRef<View>();
}

} // namespace ios
