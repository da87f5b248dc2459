/*
 * Draws a sprite as a graphic in one of four ways and answers layout, material and hit-test
 * questions about it. Nearly everything starts from the active sprite, the override if it is live
 * and the plain one otherwise; setters change a field and mark dirty what depends on it, and the
 * later canvas rebuild calls back into OnPopulateMesh and UpdateMaterial. A sprite that has no
 * texture yet puts its image on a static list, and the atlas callback marks that image dirty once
 * a fitting atlas arrives. The statics also hold work arrays shared by all images.
 */
#include "ScriptingApi/UI/Image.h"

#include <string>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/VeltoException.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

ImageStatics& StaticsOfImage()
{
    return *managed::GetStatics<ImageStatics>();
}

// The engine's conversion to bool treats a destroyed object like null, which a plain pointer test
// would not.
bool IsLiveImageObject(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

// Stands in for the sprite's value and for the canvas's value alike, so an image with neither gets
// a ratio of 1.
constexpr float kDefaultPixelsPerUnit = 100.0f;
} // namespace

// Describes the class to the managed runtime: its interfaces, fields, properties and methods. The
// strings are what the runtime and saved data know the members by, so renaming one affects more
// than this code.
void Image::Describe(managed::ClassBuilder<Image>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Image", kUIAssembly)
        .Implements<ILayoutElement>()
        .Implements<IRaycastFilter>()
        .Implements<ISerializationCallbackReceiver>()
        .Attribute<AddComponentMenu>("UI/Image");
    d.StaticField("s_DefaultEtc1Material", &ImageStatics::s_DefaultEtc1Material, kFieldFamily);
    d.StaticField("s_SlicedPositions", &ImageStatics::s_SlicedPositions, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_SlicedUVs", &ImageStatics::s_SlicedUVs, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_QuadPositions", &ImageStatics::s_QuadPositions, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_QuadUVs", &ImageStatics::s_QuadUVs, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_TexturelessImages", &ImageStatics::s_TexturelessImages, kFieldPrivate);
    d.StaticField("s_AtlasHookInstalled", &ImageStatics::s_AtlasHookInstalled, kFieldPrivate);
    // Data saved while the field was called m_Frame still loads through the former name.
    d.Field("m_Sprite", &Image::m_Sprite, kFieldPrivate).SerializeField().FormerlySerializedAs("m_Frame");
    // Not serialized: an override lasts for the run and is not saved with the image.
    d.Field("m_OverrideSprite", &Image::m_OverrideSprite, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_Type", &Image::m_Type, kFieldPrivate).SerializeField();
    d.Field("m_PreserveAspect", &Image::m_PreserveAspect, kFieldPrivate).SerializeField();
    d.Field("m_FillCenter", &Image::m_FillCenter, kFieldPrivate).SerializeField();
    d.Field("m_FillMethod", &Image::m_FillMethod, kFieldPrivate).SerializeField();
    d.Field("m_FillAmount", &Image::m_FillAmount, kFieldPrivate).SerializeField().Attribute<ValueLimitsAttribute>("0, 1");
    d.Field("m_FillClockwise", &Image::m_FillClockwise, kFieldPrivate).SerializeField();
    d.Field("m_FillOrigin", &Image::m_FillOrigin, kFieldPrivate).SerializeField();
    d.Field("m_AlphaHitTestMinimumThreshold", &Image::m_AlphaHitTestMinimumThreshold, kFieldPrivate | kFieldNotSerialized);
    // Tracking is run-time state tied to the static list, so a saved value would have no meaning
    // after loading.
    d.Field("m_Tracked", &Image::m_Tracked, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_UseSpriteMesh", &Image::m_UseSpriteMesh, kFieldPrivate).SerializeField();

    d.Property<&Image::get_sprite, &Image::set_sprite>("sprite");
    d.Property<&Image::get_overrideSprite, &Image::set_overrideSprite>("overrideSprite");
    d.Property<&Image::get_activeSprite>("activeSprite", kMethodPrivate);
    d.Property<&Image::get_type, &Image::set_type>("type");
    d.Property<&Image::get_preserveAspect, &Image::set_preserveAspect>("preserveAspect");
    d.Property<&Image::get_fillCenter, &Image::set_fillCenter>("fillCenter");
    d.Property<&Image::get_fillMethod, &Image::set_fillMethod>("fillMethod");
    d.Property<&Image::get_fillAmount, &Image::set_fillAmount>("fillAmount");
    d.Property<&Image::get_fillClockwise, &Image::set_fillClockwise>("fillClockwise");
    d.Property<&Image::get_fillOrigin, &Image::set_fillOrigin>("fillOrigin");
    d.Property<&Image::get_useSpriteMesh, &Image::set_useSpriteMesh>("useSpriteMesh");
    d.Property<&Image::get_alphaHitTestMinimumThreshold, &Image::set_alphaHitTestMinimumThreshold>("alphaHitTestMinimumThreshold");
    d.Property<&Image::get_eventAlphaThreshold, &Image::set_eventAlphaThreshold>("eventAlphaThreshold");
    d.Property<&Image::get_pixelsPerUnit>("pixelsPerUnit");
    d.Property<&Image::get_hasBorder>("hasBorder");
    d.Property<&Image::get_defaultEtc1Material>("defaultEtc1Material", kMethodPublic | kMethodStatic);
    d.Property<&Image::get_mainTexture>("mainTexture", kVirtual);
    d.Property<&Image::get_material, &Image::set_material>("material", kVirtual);

    d.Method<&Image::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    d.Method<&Image::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    d.Property<&Image::get_minWidth>("minWidth", kVirtual);
    d.Property<&Image::get_preferredWidth>("preferredWidth", kVirtual);
    d.Property<&Image::get_flexibleWidth>("flexibleWidth", kVirtual);
    d.Property<&Image::get_minHeight>("minHeight", kVirtual);
    d.Property<&Image::get_preferredHeight>("preferredHeight", kVirtual);
    d.Property<&Image::get_flexibleHeight>("flexibleHeight", kVirtual);
    d.Property<&Image::get_layoutPriority>("layoutPriority", kVirtual);

    // The method is overloaded in the base class, so the signature is spelled out to pick the
    // VertexHelper form.
    d.Method<void(VertexHelper*), &Image::OnPopulateMesh>("OnPopulateMesh", kHook).Params({"vh"});
    d.Method<&Image::SetNativeSize>("SetNativeSize", kVirtual);
    d.Method<&Image::UpdateMaterial>("UpdateMaterial", kHook);
    d.Method<&Image::OnEnable>("OnEnable", kHook);
    d.Method<&Image::OnDisable>("OnDisable", kHook);
    d.Method<&Image::IsRaycastPointValid>("IsRaycastPointValid", kVirtual).Params({"screenPoint", "eventCamera"});
    d.Method<&Image::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
    d.Method<&Image::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
    d.Method<&Image::AddToTexturelessList>("AddToTexturelessList", kMethodPrivate | kMethodStatic).Params({"image"});
    d.Method<&Image::RemoveFromTexturelessList>("RemoveFromTexturelessList", kMethodPrivate | kMethodStatic).Params({"image"});
    d.Method<&Image::OnAtlasRegistered>("OnAtlasRegistered", kMethodPrivate | kMethodStatic).Params({"spriteAtlas"});
    d.Method<&Image::TrackTexturelessSprite>("TrackTexturelessSprite", kMethodPrivate);
    d.Method<&Image::MapPointToSprite>("MapPointToSprite", kMethodPrivate).Params({"local", "r"});

    // Both AddQuad overloads share one name, and the explicit signatures keep them apart.
    d.Method<void(VertexHelper*, managed::Array<Vector3>*, Color32, managed::Array<Vector3>*), &Image::AddQuad>("AddQuad", kMethodPrivate | kMethodStatic)
        .Params({"vh", "positions", "colour", "uvs"});
    d.Method<void(VertexHelper*, Vector2, Vector2, Color32, Vector2, Vector2), &Image::AddQuad>("AddQuad", kMethodPrivate | kMethodStatic)
        .Params({"vh", "posMin", "posMax", "colour", "uvMin", "uvMax"});
    d.Method<&Image::RadialCutQuad>("RadialCutQuad", kMethodPrivate | kMethodStatic).Params({"positions", "uvs", "fill", "invert", "corner"});
    d.Method<&Image::RadialCutCorners>("RadialCutCorners", kMethodPrivate | kMethodStatic).Params({"points", "cos", "sin", "invert", "corner"});
    d.Method<&Image::GetDrawingDimensions>("GetDrawingDimensions", kMethodPrivate).Params({"preserve"});
    d.Method<&Image::FitToSpriteAspect>("FitToSpriteAspect", kMethodPrivate).Params({"rect", "size"});
    d.Method<&Image::FitBordersToRect>("FitBordersToRect", kMethodPrivate).Params({"border", "adjusted"});
    d.Method<&Image::GenerateSimpleMesh>("GenerateSimpleMesh", kMethodPrivate).Params({"vh", "preserve"});
    d.Method<&Image::GenerateSpriteMesh>("GenerateSpriteMesh", kMethodPrivate).Params({"vh", "preserve"});
    d.Method<&Image::GenerateSlicedMesh>("GenerateSlicedMesh", kMethodPrivate).Params({"vh"});
    d.Method<&Image::GenerateTiledMesh>("GenerateTiledMesh", kMethodPrivate).Params({"vh"});
    d.Method<&Image::GenerateFilledMesh>("GenerateFilledMesh", kMethodPrivate).Params({"vh", "preserve"});
}
MANAGED_CLASS_DEFINE(Image)

void ImageStatics::Describe(managed::ClassBuilder<ImageStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "Image/Statics", kUIAssembly);
    d.Field("s_DefaultEtc1Material", &ImageStatics::s_DefaultEtc1Material, kFieldFamily | kFieldStatic);
    d.Field("s_SlicedPositions", &ImageStatics::s_SlicedPositions, kFieldPrivate | kFieldStatic);
    d.Field("s_SlicedUVs", &ImageStatics::s_SlicedUVs, kFieldPrivate | kFieldStatic);
    d.Field("s_QuadPositions", &ImageStatics::s_QuadPositions, kFieldPrivate | kFieldStatic);
    d.Field("s_QuadUVs", &ImageStatics::s_QuadUVs, kFieldPrivate | kFieldStatic);
    d.Field("s_TexturelessImages", &ImageStatics::s_TexturelessImages, kFieldPrivate | kFieldStatic);
    d.Field("s_AtlasHookInstalled", &ImageStatics::s_AtlasHookInstalled, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(ImageStatics)

void ImageStatics::Initialize()
{
    // These arrays are allocated once and shared by all images. Their contents belong to whichever
    // call filled them last, so nothing may be kept in them between calls.
    s_SlicedPositions = managed::Array<Vector2>::Create(4);
    s_SlicedUVs = managed::Array<Vector2>::Create(4);
    s_QuadPositions = managed::Array<Vector3>::Create(4);
    s_QuadUVs = managed::Array<Vector3>::Create(4);
    s_TexturelessImages = managed::New<ListOf<Image>>();
}

Image::Image()
{
    // The base class starts with the legacy path on. Image overrides the VertexHelper form of
    // OnPopulateMesh, so it switches to the newer path.
    m_UseLegacyMeshPath = false;
}

Ref<Sprite> Image::get_activeSprite()
{
    // A destroyed override falls back to the plain sprite, just like one that was not set.
    return IsLiveImageObject(m_OverrideSprite.Get()) ? m_OverrideSprite : m_Sprite;
}

void Image::set_sprite(Sprite* value)
{
    // Setting the same sprite again ends here, which avoids a needless rebuild and a second
    // tracking entry.
    if (!SetPropertyUtility::SetClass(m_Sprite, value))
        return;
    MarkAllDirty();
    // Runs after the field has changed because it looks at the active sprite. While a live
    // override is in place, that is still the override.
    TrackTexturelessSprite();
}

void Image::set_overrideSprite(Sprite* value)
{
    if (!SetPropertyUtility::SetClass(m_OverrideSprite, value))
        return;
    MarkAllDirty();
    TrackTexturelessSprite();
}

void Image::set_type(ImageType value)
{
    // The type changes the shape of the mesh but not material or texture, so marking the vertices
    // is enough. The other mesh setters below work the same way.
    if (SetPropertyUtility::SetStruct(m_Type, value))
        MarkVerticesDirty();
}

void Image::set_preserveAspect(bool value)
{
    if (SetPropertyUtility::SetStruct(m_PreserveAspect, value))
        MarkVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillCenter, value))
        MarkVerticesDirty();
}

void Image::set_fillMethod(FillMethod value)
{
    if (!SetPropertyUtility::SetStruct(m_FillMethod, value))
        return;
    MarkVerticesDirty();
    // An origin is a number whose meaning depends on the method: the linear methods know 0 and 1,
    // the radial ones 0 to 3. Going from a radial method with origin 3 to Horizontal would
    // otherwise keep a value that does not exist there.
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamped before it is compared, so passing 1.5 to an image already at 1 is no change and
    // marks nothing.
    if (SetPropertyUtility::SetStruct(m_FillAmount, Mathf::Clamp01(value)))
        MarkVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillClockwise, value))
        MarkVerticesDirty();
}

void Image::set_fillOrigin(int32_t value)
{
    // Stored as passed; the caller picks a value that fits the current fill method.
    if (SetPropertyUtility::SetStruct(m_FillOrigin, value))
        MarkVerticesDirty();
}

void Image::set_useSpriteMesh(bool value)
{
    if (SetPropertyUtility::SetStruct(m_UseSpriteMesh, value))
        MarkVerticesDirty();
}

float Image::get_pixelsPerUnit()
{
    float spritePixelsPerUnit = kDefaultPixelsPerUnit;
    if (Ref<Sprite> sprite = get_activeSprite(); IsLiveImageObject(sprite.Get()))
        spritePixelsPerUnit = sprite->get_pixelsPerUnit();
    float referencePixelsPerUnit = kDefaultPixelsPerUnit;
    if (Ref<Canvas> canvas = get_canvas(); IsLiveImageObject(canvas.Get()))
        referencePixelsPerUnit = canvas->get_referencePixelsPerUnit();
    // Sprite pixels per canvas unit: a sprite with 200 on a canvas with a reference of 100 gives
    // 2, so 64 sprite pixels cover 32 units. Sizes and borders are divided by this value.
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

bool Image::get_hasBorder()
{
    Ref<Sprite> sprite = get_activeSprite();
    // One border side other than zero is enough to make the squared length positive.
    return IsLiveImageObject(sprite.Get()) && sprite->get_border().SquaredLength() > 0.0f;
}

Ref<Material> Image::get_defaultEtc1Material()
{
    ImageStatics& statics = StaticsOfImage();
    // Fetched on first use and fetched again should the cached material have been destroyed.
    if (!IsLiveImageObject(statics.s_DefaultEtc1Material.Get()))
        statics.s_DefaultEtc1Material = Canvas::GetETC1SupportedCanvasMaterial();
    return statics.s_DefaultEtc1Material;
}

Ref<Texture> Image::get_mainTexture()
{
    // A live sprite decides the answer even when its texture is missing; the material's texture
    // and the base class's fallback are for images without a sprite.
    if (Ref<Sprite> sprite = get_activeSprite(); IsLiveImageObject(sprite.Get()))
        return sprite->get_texture();
    Ref<Material> material = get_material();
    if (IsLiveImageObject(material.Get()))
    {
        Ref<Texture> texture = material->get_mainTexture();
        if (IsLiveImageObject(texture.Get()))
            return texture;
    }
    return Graphic::get_mainTexture();
}

Ref<Material> Image::get_material()
{
    // An explicitly set material wins. Otherwise a sprite whose alpha lives in a separate texture
    // needs the material that samples both, and UpdateMaterial supplies that second texture to the
    // renderer.
    if (IsLiveImageObject(m_Material.Get()))
        return m_Material;
    if (Ref<Sprite> sprite = get_activeSprite(); IsLiveImageObject(sprite.Get()))
        if (IsLiveImageObject(sprite->get_associatedAlphaSplitTexture().Get()))
            return get_defaultEtc1Material();
    return get_defaultMaterial();
}

float Image::get_preferredWidth()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (!IsLiveImageObject(sprite.Get()))
        return 0.0f;
    // Sliced and tiled sprites can stretch or repeat their middle, so they ask for the sprite's
    // minimum size instead of its full one. A simple sprite 200 pixels wide at a ratio of 2
    // prefers 100 units.
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return SpriteDataUtility::GetMinSize(sprite.Get()).x / get_pixelsPerUnit();
    return sprite->get_rect().get_width() / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (!IsLiveImageObject(sprite.Get()))
        return 0.0f;
    // The same choice as for the width, taken from the y component.
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return SpriteDataUtility::GetMinSize(sprite.Get()).y / get_pixelsPerUnit();
    return sprite->get_rect().get_height() / get_pixelsPerUnit();
}

void Image::OnPopulateMesh(VertexHelper* vh)
{
    // Without a live sprite the base class builds the mesh, and the image type has no effect.
    if (!IsLiveImageObject(get_activeSprite().Get()))
    {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    // The aspect setting is passed on for Simple and Filled alone; Sliced and Tiled ignore it.
    switch (m_Type)
    {
        case ImageType::Simple:
            if (m_UseSpriteMesh)
                GenerateSpriteMesh(vh, m_PreserveAspect);
            else
                GenerateSimpleMesh(vh, m_PreserveAspect);
            break;
        case ImageType::Sliced: GenerateSlicedMesh(vh); break;
        case ImageType::Tiled: GenerateTiledMesh(vh); break;
        case ImageType::Filled: GenerateFilledMesh(vh, m_PreserveAspect); break;
    }
}

void Image::SetNativeSize()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (!IsLiveImageObject(sprite.Get()))
        return;
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Rect spriteRect = sprite->get_rect();
    Ref<RectTransform> rect = get_rectTransform();
    // Joining the anchors makes sizeDelta the actual size. With anchors apart, sizeDelta would be
    // added to the span between them and the result would depend on the parent. A sprite of 128 by
    // 64 pixels at a ratio of 2 becomes 64 by 32 units.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(spriteRect.get_width() / pixelsPerUnit, spriteRect.get_height() / pixelsPerUnit));
    MarkAllDirty();
}

void Image::UpdateMaterial()
{
    // The base class sets up material and main texture first; the alpha texture is added on top of
    // that.
    Graphic::UpdateMaterial();
    Ref<Sprite> sprite = get_activeSprite();
    if (!IsLiveImageObject(sprite.Get()))
    {
        // Clears the alpha texture of an earlier sprite, which would otherwise stay on the
        // renderer.
        get_canvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    Ref<Texture2D> alphaTexture = sprite->get_associatedAlphaSplitTexture();
    if (IsLiveImageObject(alphaTexture.Get()))
        get_canvasRenderer()->SetAlphaTexture(alphaTexture.Get());
}

void Image::OnEnable()
{
    MaskableGraphic::OnEnable();
    // Repeated on enabling because OnDisable takes the image off the list, and its sprite may
    // still be waiting for a texture.
    TrackTexturelessSprite();
}

void Image::OnDisable()
{
    MaskableGraphic::OnDisable();
    // The flag spares images that were not tracked a search through the list.
    if (m_Tracked)
        RemoveFromTexturelessList(this);
}

void Image::LogUnreadableTexture(managed::String* reason)
{
    const std::string message = std::string("The alpha test of image \"") + managed::String::ToUTF8(get_name().Get()).c_str() +
                                "\" cannot sample its sprite's texture: " + managed::String::ToUTF8(reason).c_str() +
                                " The point counts as a hit; make the texture readable or set alphaHitTestMinimumThreshold to 0.";
    // Passes the image along as the context object, so the message can be traced to it.
    LogFromApi(ApiLogKind::Error, message.c_str(), this);
}

// Decides whether a point counts as a hit by comparing the sprite's alpha there with the
// threshold. The point goes from screen to local rectangle, then to sprite pixels, then to texture
// coordinates. Where alpha cannot be read, the point counts as a hit, so the image stays
// clickable.
bool Image::IsRaycastPointValid(Vector2 screenPoint, Camera* eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    // At 0 or below any alpha would pass, so the texture is not touched and need not be readable.
    if (threshold <= 0.0f)
        return true;
    // Alpha does not normally exceed 1, so a higher threshold turns the image off for hits without
    // sampling.
    if (threshold > 1.0f)
        return false;
    Ref<Sprite> sprite = get_activeSprite();
    if (!IsLiveImageObject(sprite.Get()))
        return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform().Get(), screenPoint, eventCamera, local))
        return false;
    const Rect r = GetPixelAdjustedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // Local points are measured from the pivot. Adding the pivot's share moves the origin to the
    // lower left corner: with pivot 0.5 and width 100, the range -50 to 50 becomes 0 to 100.
    local.x += pivot.x * r.get_width();
    local.y += pivot.y * r.get_height();
    local = MapPointToSprite(local, r);

    // A tightly packed sprite has no texture rectangle: there is no texel to
    // map the point to, which the test treats like a texture it cannot read.
    const Rect t = sprite->get_textureRect();
    if (t.get_width() == 0.0f || t.get_height() == 0.0f)
    {
        LogUnreadableTexture(managed::String::Create("the sprite's texture rectangle is empty.").Get());
        return true;
    }
    Ref<Texture2D> texture = sprite->get_texture();
    // Turns the point into a texel and then into a 0 to 1 coordinate. With a texture rectangle
    // from 64 to 96, local x 16 is halfway, which is texel 80; in a texture 256 wide that gives
    // 0.3125.
    const float u = Mathf::Lerp(t.get_x(), t.get_xMax(), local.x / t.get_width()) / static_cast<float>(texture->get_width());
    const float v = Mathf::Lerp(t.get_y(), t.get_yMax(), local.y / t.get_height()) / static_cast<float>(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(u, v).a >= threshold;
    }
    catch (const managed::ManagedException& e)
    {
        // Just the engine's own exception type is handled as a failed read; other exceptions pass
        // on to the caller.
        if (!managed::IsInstanceOf<VeltoException>(e.GetException().Get()))
            throw;
        LogUnreadableTexture(e.GetException()->GetMessage().Get());
        return true;
    }
}

// Undoes the stretching of the drawn mesh: takes a point measured from the rectangle's lower left
// corner and returns the sprite pixel shown there. Needs a live active sprite, which
// IsRaycastPointValid has checked beforehand.
Vector2 Image::MapPointToSprite(Vector2 local, Rect r)
{
    const Rect s = get_activeSprite()->get_rect();
    // The whole sprite is scaled evenly: x 100 in a rectangle 200 wide maps to 25 in a sprite 50
    // wide.
    if (m_Type == ImageType::Simple || m_Type == ImageType::Filled)
        return Vector2(local.x * s.get_width() / r.get_width(), local.y * s.get_height() / r.get_height());

    const Vector4 border = get_activeSprite()->get_border();
    const float pixelsPerUnit = get_pixelsPerUnit();
    // The border as drawn, in canvas units and fitted to the rectangle, while border itself stays
    // in sprite pixels. The tests below use the drawn one, the results the pixel one.
    const Vector4 a = FitBordersToRect(Vector4(border.x / pixelsPerUnit, border.y / pixelsPerUnit, border.z / pixelsPerUnit, border.w / pixelsPerUnit), r);
    const Vector2 rectSize = r.get_size();
    const Vector2 spriteSize = s.get_size();
    // Axis 0 uses components x and z as its low and high border, axis 1 uses y and w; hence the
    // index axis + 2.
    for (int32_t axis = 0; axis <= 1; ++axis)
    {
        const float value = local.get_Item(axis);
        // Inside the low border the value is kept unchanged.
        if (value <= a.get_Item(axis))
            continue;
        if (rectSize.get_Item(axis) - value <= a.get_Item(axis + 2))
        {
            // Inside the high border the distance to the far edge is kept: rectangle 200, sprite
            // 60 and value 195 give 195 - 140 = 55, both 5 from the edge.
            local.set_Item(axis, value - (rectSize.get_Item(axis) - spriteSize.get_Item(axis)));
            continue;
        }
        const float low = border.get_Item(axis);
        const float high = border.get_Item(axis + 2);
        if (m_Type == ImageType::Sliced)
        {
            // The middle is stretched. With borders of 10, rectangle 200 and sprite 60, value 100
            // lies halfway between 10 and 190 and so maps to 30, halfway between 10 and 50.
            const float along = Mathf::InverseLerp(a.get_Item(axis), rectSize.get_Item(axis) - a.get_Item(axis + 2), value);
            local.set_Item(axis, Mathf::Lerp(low, spriteSize.get_Item(axis) - high, along));
        }
        else
        {
            // The middle repeats. With the same numbers a tile is 40 long: 100 - 10 = 90, which
            // wraps to 10, and adding the low border gives 20.
            local.set_Item(axis, Mathf::Repeat(value - a.get_Item(axis), spriteSize.get_Item(axis) - low - high) + low);
        }
    }
    return local;
}

// Loading writes the fields directly and passes by the setters, so their limits are restored here.
void Image::OnAfterDeserialize()
{
    const bool linear = m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical;
    // Horizontal and Vertical have two origins, the other methods four. A loaded Horizontal image
    // with origin 3 is reset to 0.
    if (m_FillOrigin < 0 || (linear && m_FillOrigin > 1) || (!linear && m_FillOrigin > 3))
        m_FillOrigin = 0;
    m_FillAmount = Mathf::Clamp(m_FillAmount, 0.0f, 1.0f);
}

void Image::TrackTexturelessSprite()
{
    Ref<Sprite> sprite = get_activeSprite();
    // Waiting makes sense only for a live sprite whose texture is still missing; without a sprite
    // there is nothing an atlas could supply.
    if (!IsLiveImageObject(sprite.Get()) || IsLiveImageObject(sprite->get_texture().Get()))
        return;
    AddToTexturelessList(this);
    m_Tracked = true;
}

void Image::AddToTexturelessList(Image* image)
{
    ImageStatics& statics = StaticsOfImage();
    // The callback is hooked up with the first image that needs it and serves all later ones. A
    // second installation would run the handler twice per atlas.
    if (!statics.s_AtlasHookInstalled)
    {
        U2D::SpriteAtlasManager::add_onAtlasRegistered(U2D::SpriteAtlasManager::AtlasRegisteredHandler::Create(&Image::OnAtlasRegistered).Get());
        statics.s_AtlasHookInstalled = true;
    }
    statics.s_TexturelessImages->Add(Ref<Image>(image));
}

void Image::RemoveFromTexturelessList(Image* image)
{
    StaticsOfImage().s_TexturelessImages->Remove(Ref<Image>(image));
}

void Image::OnAtlasRegistered(Ref<U2D::SpriteAtlas> spriteAtlas)
{
    ListOf<Image>& images = *StaticsOfImage().s_TexturelessImages;
    // Runs backwards because entries are removed on the way: taking out index 2 of 4 moves index 3
    // down, and that one has already been visited.
    for (int32_t i = images.GetCount() - 1; i >= 0; --i)
    {
        Ref<Image> image = images.GetItem(i);
        // Images whose sprite belongs to another atlas stay on the list and wait for a later call.
        if (spriteAtlas->CanBindTo(image->get_activeSprite().Get()))
        {
            // Marks everything, since the texture that just became available affects the material
            // as well as the mesh.
            image->MarkAllDirty();
            images.RemoveAt(i);
        }
    }
}

ListOf<Image>& Image::TexturelessImages()
{
    // Hands out the live list rather than a copy, so changes made through it affect tracking.
    return *StaticsOfImage().s_TexturelessImages;
}

bool Image::AtlasHookInstalled()
{
    return StaticsOfImage().s_AtlasHookInstalled;
}
} // namespace VeltoEngine::UI

// Writes the runtime description of one enum nested in Image. The enumerator's type name is used
// both as the C++ type and, turned into text, as the runtime name, so the two cannot drift apart.
#define VELTO_DESCRIBE_IMAGE_ENUM(Enum, Last)                                                                                              \
    void managed::ClassOf<VeltoEngine::UI::Image::Enum>::Describe(ClassBuilder<VeltoEngine::UI::Image::Enum>& d)                           \
    {                                                                                                                                     \
        d.Name(VeltoEngine::kUINamespace, #Enum, VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::Image>().Defines(0, Last);            \
    }                                                                                                                                     \
    MANAGED_ENUM_DEFINE(VeltoEngine::UI::Image::Enum)

// The second argument is the highest value of the enum and must follow its declaration. The last
// values 1 for the linear origins and 3 for the radial ones match the limits applied in
// OnAfterDeserialize.
VELTO_DESCRIBE_IMAGE_ENUM(ImageType, 3)
VELTO_DESCRIBE_IMAGE_ENUM(FillMethod, 4)
VELTO_DESCRIBE_IMAGE_ENUM(OriginHorizontal, 1)
VELTO_DESCRIBE_IMAGE_ENUM(OriginVertical, 1)
VELTO_DESCRIBE_IMAGE_ENUM(Origin90, 3)
VELTO_DESCRIBE_IMAGE_ENUM(Origin180, 3)
VELTO_DESCRIBE_IMAGE_ENUM(Origin360, 3)
#undef VELTO_DESCRIBE_IMAGE_ENUM
