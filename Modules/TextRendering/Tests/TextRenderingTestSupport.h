#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Modules/TextRendering/FreeTypeLibrary.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

inline std::vector<char> ReadFontFile(const char* name)
{
    std::ifstream file(std::string(kDejaVuFolder) + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline const std::vector<char>& DejaVuSansBytes()
{
    static const std::vector<char> bytes = ReadFontFile("DejaVuSans.ttf");
    return bytes;
}

// Whether this process has registered the font classes: a class may be
// registered once per process, and the two set-ups below share this.
inline bool& FontClassesRegisteredForTests()
{
    static bool registered = false;
    return registered;
}

// The classes fonts and text meshes need besides the object model and the
// shader and texture classes, registered once per process, with the registry
// initialised and the classes' hooks run. A test program whose other tests
// register the object model, the shaders and the textures their own way
// calls this after them, before any of its font fixtures set up.
inline void RegisterFontClassesBesideTexturesForTests()
{
    if (FontClassesRegisteredForTests())
        return;
    FontClassesRegisteredForTests() = true;
    VELTO_ENSURE_CLASS_FOR_TESTS(Mesh, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(MeshRenderer, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(TextMesh, "TextRendering");
    VELTO_ENSURE_CLASS_FOR_TESTS(GUIElement, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(GUIText, "TextRendering");
    VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
    VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
    EnsureClassRegisteredForTests(TypeOf<TextRendering::Font>(), &TextRendering::RegisterClass_Font, "TextRendering");
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    MessageHandler& handler = GetMessageHandler();
    handler.Initialize();
    Renderer::InitializeClass();
    MeshRenderer::InitializeClass();
    TextMesh::InitializeClass();
    handler.BuildSupportTable();
}

// The classes fonts and text meshes need, registered once per process (with
// the shader and texture classes unless the program registered the font
// classes beside its own), and FreeType.
inline void EnsureFontClassesForTests()
{
    if (!FontClassesRegisteredForTests())
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        RegisterFontClassesBesideTexturesForTests();
    }
    Texture::InitializeClass();
    Texture2D::InitializeClass();
    TextRendering::Font::InitializeClass();
}

// Uploads of sub-rectangles kept in a mirror of the device's texels, so a
// test can read what the device was given.
struct DeviceTexelMirror
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> texels;
    int subUploads = 0;

    void Attach(RecordingGfxDevice& device) { device.SetHook(kGfxOpUploadTextureSubData2D, &Upload, this); }

    static void Upload(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        DeviceTexelMirror& mirror = *static_cast<DeviceTexelMirror*>(self);
        const uint8_t* data = call.Get<const uint8_t*>(1);
        const int x = call.Get<int>(4);
        const int y = call.Get<int>(5);
        const int w = call.Get<int>(6);
        const int h = call.Get<int>(7);
        ++mirror.subUploads;
        EXPECT_EQ(static_cast<int>(call.Get<GraphicsFormat>(8)), 54);
        if (x == 0 && y == 0 && (w != mirror.width || h != mirror.height))
        {
            mirror.width = w;
            mirror.height = h;
            mirror.texels.assign(size_t(w) * h, 0xEE);
        }
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        ASSERT_LE(x + w, mirror.width);
        ASSERT_LE(y + h, mirror.height);
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                mirror.texels[size_t(y + row) * mirror.width + x + column] = data[size_t(row) * w + column];
    }
};

// A recording device of the null renderer with generous caps, the text
// services cleared, and every object made here destroyed when the test ends.
class FontTest : public testing::Test
{
    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    void SetUp() override
    {
        EnsureFontClassesForTests();
        m_Device.SetRenderer(kGfxRendererNull);
        m_Mirror.Attach(m_Device);
        SetGfxDevice(&m_Device);
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().updatesTexturesThroughPixelCopy = false;
        m_TextRenderingServicesSeam.Install(nullptr);
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(*it);
        m_Objects.clear();
        m_TextRenderingServicesSeam.Install(nullptr);
        SetGfxDevice(nullptr);
    }

    template <class T> T& Make(const char* name)
    {
        T* object = CreateObjectFromCode<T>();
        object->Reset();
        object->SetName(name);
        m_Objects.push_back(object);
        return *object;
    }

    // A static font: records as given, size 16.
    TextRendering::Font& MakeStaticFont(const char* name = "Static")
    {
        TextRendering::Font& font = Make<TextRendering::Font>(name);
        font.m_FontSize = 16;
        return font;
    }

    // A dynamic font over DejaVu Sans with its own texture, loaded.
    TextRendering::Font& MakeDynamicFont(const char* name = "Dynamic", int32_t size = 16, bool load = true)
    {
        TextRendering::Font& font = Make<TextRendering::Font>(name);
        TextRendering::FontImpl& impl = font.GetImpl();
        impl.m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
        impl.m_FontData = DejaVuSansBytes();
        impl.m_FontNames = {"DejaVu Sans"};
        font.m_FontSize = size;
        Texture2D& texture = Make<Texture2D>("Font Texture");
        font.m_Texture = &texture;
        if (load)
            font.AwakeAfterLoad(kAwakeLoadedFromDisk);
        return font;
    }

    static Texture2D& TextureOf(TextRendering::Font& font) { return *static_cast<Texture2D*>(font.GetTexture()); }

    RecordingGfxDevice m_Device;
    DeviceTexelMirror m_Mirror;
    ScopedGfxDeviceEnvironment m_Environment;
    std::vector<Object*> m_Objects;
};

inline std::u16string U16(const char* text)
{
    std::u16string units;
    for (; *text != '\0'; ++text)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return units;
}

inline const uint16_t* Units(const std::u16string& text)
{
    return reinterpret_cast<const uint16_t*>(text.data());
}

// Each glyph of the font (all at one size, plain, scale 1) lies in the
// 256-texel-wide texels at its uv rectangle as FreeType draws it, rotated
// when flipped, inside a one-texel frame of zeros.
inline void ExpectGlyphsAtTheirRectangles(TextRendering::FontImpl& impl, const std::vector<uint8_t>& image, int32_t size)
{
    for (const TextRendering::CharacterInfo& info : impl.m_CharacterRects)
    {
        int32_t width = 0, rows = 0, pitch = 0;
        Rectf vert;
        float advance = 0;
        const uint8_t* pixels = impl.RenderGlyph(width, rows, pitch, vert, advance, info.index, size, 1, 0);
        const int x0 = static_cast<int>(std::lround(info.uv.x * 256));
        const int y0 = static_cast<int>(std::lround((info.uv.y + info.uv.height) * 256));
        const int w = static_cast<int>(std::lround(info.uv.width * 256));
        const int h = static_cast<int>(std::lround(-info.uv.height * 256));
        ASSERT_EQ(info.flipped ? h : w, width + 2) << char(info.index);
        ASSERT_EQ(info.flipped ? w : h, rows + 2) << char(info.index);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint8_t expected = 0;
                if (x > 0 && y > 0 && x < w - 1 && y < h - 1 && pixels != nullptr)
                {
                    // Stored column c, row r of a rotated glyph is source row
                    // (rows - 1 - c), column (width - 1 - r).
                    const int r = info.flipped ? rows - 1 - (x - 1) : y - 1;
                    const int c = info.flipped ? width - 1 - (y - 1) : x - 1;
                    expected = pixels[size_t(r) * pitch + c];
                }
                ASSERT_EQ(image[size_t(y0 + y) * 256 + x0 + x], expected) << char(info.index) << " at " << x << ", " << y;
            }
    }
}
