#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/Masking.h"

// The sprite-drawing graphic: one quad, the sprite's own mesh, nine slices,
// tiles or a partial fill of the active sprite (the override when set), with
// the sprite's layout sizes, a raycast filter on the sprite's alpha and the
// material for sprites whose alpha lives in a texture of its own. Images whose
// sprite waits for its atlas are kept on one list and redrawn when an atlas
// that can bind the sprite registers. The geometry goes through scratch
// arrays shared by every image (ImageGeometry.cpp). Main thread only.
// The geometry generators (ImageGeometry.cpp) work over scratch arrays in
// Image/Statics.
namespace VeltoEngine::UI
{
class Image : public MaskableGraphic, public ILayoutElement, public IRaycastFilter, public managed::ISerializationCallbackReceiver
{
    MANAGED_CLASS(Image, MaskableGraphic)

public:
    enum class ImageType : int32_t
    {
        Simple = 0,
        Sliced = 1,
        Tiled = 2,
        Filled = 3,
    };
    enum class FillMethod : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };
    enum class OriginHorizontal : int32_t
    {
        Left = 0,
        Right = 1,
    };
    enum class OriginVertical : int32_t
    {
        Bottom = 0,
        Top = 1,
    };
    enum class Origin90 : int32_t
    {
        BottomLeft = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomRight = 3,
    };
    enum class Origin180 : int32_t
    {
        Bottom = 0,
        Left = 1,
        Top = 2,
        Right = 3,
    };
    enum class Origin360 : int32_t
    {
        Bottom = 0,
        Right = 1,
        Top = 2,
        Left = 3,
    };

    Image();

    managed::Ref<Sprite> get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
    // The active sprite: the stored override, else the sprite.
    managed::Ref<Sprite> get_overrideSprite() { return get_activeSprite(); }
    void set_overrideSprite(Sprite* value);
    ImageType get_type() { return m_Type; }
    void set_type(ImageType value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillMethod get_fillMethod() { return m_FillMethod; }
    // A new method starts again from origin 0.
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return m_FillAmount; }
    // Kept in [0, 1].
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(int32_t value);
    bool get_useSpriteMesh() { return m_UseSpriteMesh; }
    void set_useSpriteMesh(bool value);
    // 0 accepts every raycast, above 1 none; marks nothing.
    float get_alphaHitTestMinimumThreshold() { return m_AlphaHitTestMinimumThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    // The older, inverted form of the threshold.
    float get_eventAlphaThreshold() { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }

    // The stored override when it is set (and alive), else the sprite.
    managed::Ref<Sprite> get_activeSprite();
    // Sprite pixels per unit over the canvas's reference pixels per unit
    // (100 each when missing).
    float get_pixelsPerUnit();
    bool get_hasBorder();
    static managed::Ref<Material> get_defaultEtc1Material();

    managed::Ref<Texture> get_mainTexture() override;
    managed::Ref<Material> get_material() override;
    void set_material(Material* value) override { Graphic::set_material(value); }

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }

    using MaskableGraphic::OnPopulateMesh;
    void OnPopulateMesh(VertexHelper* vh) override;
    void SetNativeSize() override;
    void UpdateMaterial() override;
    void OnEnable() override;
    void OnDisable() override;

    // The alpha test; an unreadable texture (or an empty texture rectangle,
    // which leaves nothing to sample) is logged and counts as a hit.
    bool IsRaycastPointValid(Vector2 screenPoint, Camera* eventCamera) override;

    void OnBeforeSerialize() override {}
    // Puts a stored fill origin and amount back in range, marking nothing.
    void OnAfterDeserialize() override;

    // The images whose active sprite had no texture yet; the first one added
    // hooks the list to the atlas manager's registrations.
    static void AddToTexturelessList(Image* image);
    static void RemoveFromTexturelessList(Image* image);
    // Marks and drops every listed image whose sprite the atlas can bind,
    // from the last to the first.
    static void OnAtlasRegistered(managed::Ref<U2D::SpriteAtlas> spriteAtlas);

    // Geometry (ImageGeometry.cpp). Quads are listed bottom-left, top-left,
    // top-right, bottom-right.
    static void AddQuad(VertexHelper* vh, managed::Array<Vector3>* positions, Color32 color, managed::Array<Vector3>* uvs);
    static void AddQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax);
    // False when nothing of the quad is left; otherwise cuts the quad's
    // positions and texture coordinates around `corner`.
    static bool RadialCutQuad(managed::Array<Vector3>* positions, managed::Array<Vector3>* uvs, float fill, bool invert, int32_t corner);
    static void RadialCutCorners(managed::Array<Vector3>* points, float cos, float sin, bool invert, int32_t corner);
    Vector4 GetDrawingDimensions(bool preserve);
    void FitToSpriteAspect(Rect& rect, Vector2 size);
    // The borders (left, bottom, right, top, local units) scaled from the
    // unsnapped rectangle to `adjusted` and, when they do not fit,
    // shrunk to meet.
    Vector4 FitBordersToRect(Vector4 border, Rect adjusted);
    void GenerateSimpleMesh(VertexHelper* vh, bool preserve);
    void GenerateSpriteMesh(VertexHelper* vh, bool preserve);
    void GenerateSlicedMesh(VertexHelper* vh);
    // At most about 65000 vertices: more tiles than that are logged and
    // enlarged.
    void GenerateTiledMesh(VertexHelper* vh);
    void GenerateFilledMesh(VertexHelper* vh, bool preserve);

    // Test reads.
    bool Tracked() const { return m_Tracked; }
    static ListOf<Image>& TexturelessImages();
    static bool AtlasHookInstalled();

private:
    void TrackTexturelessSprite();
    Vector2 MapPointToSprite(Vector2 local, Rect r);
    // The error of the alpha test on a texture it cannot sample.
    void LogUnreadableTexture(managed::String* reason);

    managed::Ref<Sprite> m_Sprite;
    managed::Ref<Sprite> m_OverrideSprite;
    ImageType m_Type = ImageType::Simple;
    bool m_PreserveAspect = false;
    bool m_FillCenter = true;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1.0f;
    bool m_FillClockwise = true;
    int32_t m_FillOrigin = 0;
    float m_AlphaHitTestMinimumThreshold = 0.0f;
    bool m_Tracked = false;
    bool m_UseSpriteMesh = false;
};

class ImageStatics final : public managed::Object
{
    MANAGED_CLASS(ImageStatics, managed::Object)

public:
    // The static constructor: the scratch arrays and the empty list.
    void Initialize();

    managed::Ref<Material> s_DefaultEtc1Material;
    managed::Ref<managed::Array<Vector2>> s_SlicedPositions;
    managed::Ref<managed::Array<Vector2>> s_SlicedUVs;
    managed::Ref<managed::Array<Vector3>> s_QuadPositions;
    managed::Ref<managed::Array<Vector3>> s_QuadUVs;
    managed::Ref<ListOf<Image>> s_TexturelessImages;
    bool s_AtlasHookInstalled = false;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::Image::ImageType)
MANAGED_ENUM(VeltoEngine::UI::Image::FillMethod)
MANAGED_ENUM(VeltoEngine::UI::Image::OriginHorizontal)
MANAGED_ENUM(VeltoEngine::UI::Image::OriginVertical)
MANAGED_ENUM(VeltoEngine::UI::Image::Origin90)
MANAGED_ENUM(VeltoEngine::UI::Image::Origin180)
MANAGED_ENUM(VeltoEngine::UI::Image::Origin360)
