#pragma once

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/Common/Tests/SpriteClassesForTests.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/ScriptingWhiteTexture.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/RawImage.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UIModule/Canvas.h"

// Images and raw images under canvases made in the test, of textures and
// sprites made in the test, and what their renderers were given.
namespace uiimagetest
{
namespace ve = VeltoEngine;
using managed::Ref;

// One uploaded vertex: position and first texture coordinate.
struct Vert
{
    float x, y, u, v;
    bool operator==(const Vert&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Vert& p)
{
    return out << "(" << p.x << ", " << p.y << " | " << p.u << ", " << p.v << ")";
}

class ImageTest : public uitest::UIToolkitTest
{
protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        static const bool registered = []
        {
            if (FindTypeByName("Sprite") == nullptr)
            {
                EnsureSpriteModuleClassesForTests();
                InitializeTypeRegistry();
                // Sprites get their managed wrappers only once the script
                // manager's tables know the class.
                GetScriptingManager()->BuildScriptingTypeTables();
            }
            return true;
        }();
        (void)registered;
        // The white texture graphics fall back on; made once, kept for the
        // process as the engine keeps it.
        CreateBuiltinTextures();
        m_ScriptingWhiteTextureServicesSeam->whiteTexture = &GetBuiltinWhiteTexture;
        GetSpriteAtlasManager().Clear();
        ve::UI::CanvasUpdateRegistry::get_instance();
        m_Canvas = &MakeCanvas("Canvas");
    }
    void TearDown() override
    {
        GetSpriteAtlasManager().Clear();
        ve::UI::Image::TexturelessImages().Clear();
        UIToolkitTest::TearDown();
    }

    // A readable RGBA32 texture of the colour colour(x, y); rows bottom up.
    Texture2D& MakeTexture(int width, int height, const std::function<ColorRGBA32(int, int)>& colour)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->SetName("T");
        m_Assets.push_back(texture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = colour(x, y);
        texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
        return *texture;
    }
    Texture2D& OpaqueTexture(int width, int height)
    {
        return MakeTexture(width, height, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
    }
    // A full-rect sprite of the texture's rectangle.
    Ref<ve::Sprite> MakeSprite(Texture2D& texture, ve::Rect rect, ve::Vector4 border = ve::Vector4(0, 0, 0, 0), float pixelsPerUnit = 100.0f,
                               ve::Vector2 pivot = ve::Vector2(0.5f, 0.5f))
    {
        Ref<ve::Sprite> sprite = ve::Sprite::Create(Shell<ve::Texture2D>(&texture).Get(), rect, pivot, pixelsPerUnit, 0u,
                                                    ve::SpriteMeshType::FullRect, border);
        EXPECT_TRUE(sprite);
        if (sprite)
            m_Assets.push_back(&NativeSprite(*sprite));
        return sprite;
    }
    // Destroyed from managed code now, no longer the fixture's to destroy.
    void DestroyFromScript(ve::Object& shell)
    {
        std::erase(m_Assets, static_cast<Object*>(GetCachedNativePointer(&shell)));
        ve::Object::DestroyImmediate(&shell, true);
    }
    static ::Sprite& NativeSprite(ve::Sprite& shell) { return *static_cast<::Sprite*>(GetCachedNativePointer(&shell)); }

    // A graphic of the class on its own object of the given size under the
    // canvas (or `parent`).
    template <class G> Ref<G> MakeGraphic(float width, float height, GameObject* parent = nullptr)
    {
        ::CanvasRenderer& renderer = MakeRenderer("Image", parent != nullptr ? *parent : m_Canvas->GetGameObject());
        GameObject& object = renderer.GetGameObject();
        Shell<ve::RectTransform>(&object.GetTransform())->set_sizeDelta(ve::Vector2(width, height));
        return Shell<G>(&AddScript(object, G::StaticClass()));
    }
    Ref<ve::UI::Image> MakeImage(float width, float height) { return MakeGraphic<ve::UI::Image>(width, height); }

    static ::CanvasRenderer& RendererOf(ve::UI::Graphic& graphic)
    {
        return *static_cast<::CanvasRenderer*>(graphic.get_canvasRenderer()->GetCachedPtr());
    }
    static void Frame() { ve::Canvas::SendWillRenderCanvases(); }
    static int32_t WhiteTextureID() { return static_cast<int32_t>(GetBuiltinWhiteTexture()->GetTextureID().m_ID); }

    // Every vertex the renderer was given last.
    static std::vector<Vert> Uploaded(ve::UI::Graphic& graphic)
    {
        std::vector<Vert> out;
        SharedMeshData* data = RendererOf(graphic).GetMeshData();
        if (data == nullptr || !data->m_VertexData.HasChannel(kVertexChannelPosition))
            return out;
        VertexData& vertices = data->m_VertexData;
        const bool hasUV = vertices.HasChannel(kVertexChannelTexCoord0);
        const uint32_t positionStride = vertices.GetStream(vertices.GetChannel(kVertexChannelPosition).stream).stride;
        const uint8_t* positions = vertices.GetChannelData(kVertexChannelPosition);
        const uint32_t uvStride = hasUV ? vertices.GetStream(vertices.GetChannel(kVertexChannelTexCoord0).stream).stride : 0;
        const uint8_t* uvs = hasUV ? vertices.GetChannelData(kVertexChannelTexCoord0) : nullptr;
        for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
        {
            const float* p = reinterpret_cast<const float*>(positions + i * positionStride);
            const float* t = hasUV ? reinterpret_cast<const float*>(uvs + i * uvStride) : nullptr;
            out.push_back({p[0], p[1], t != nullptr ? t[0] : 0.0f, t != nullptr ? t[1] : 0.0f});
        }
        return out;
    }

    // The screen point over the graphic's local point (the canvas's objects
    // stay unscaled and unrotated here).
    static ve::Vector2 ScreenPointAt(ve::UI::Graphic& graphic, float localX, float localY)
    {
        const Vector3f position = static_cast<::Component*>(graphic.GetCachedPtr())->GetGameObject().GetTransform().GetPosition();
        return ve::Vector2(position.x + localX, position.y + localY);
    }

    Canvas* m_Canvas = nullptr;
    Seam<ScriptingWhiteTextureServices>::ScopedOverride m_ScriptingWhiteTextureServicesSeam;
};
} // namespace uiimagetest
