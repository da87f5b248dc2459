/*
 * Checks how an image reacts to its settings, sprite, atlas and material, what sizes it reports
 * for layout, and which screen points its alpha test accepts. Most of the settings tests follow
 * one path: Frame() brings the image to a clean state, a setter or an engine call changes
 * something, and the dirty flags or the renderer's contents are read before the next Frame()
 * clears them. Objects built natively go into m_Assets, so the fixture destroys them. The alpha
 * tests put their own bilinear sampler behind the pixel service, so a hit or a miss follows from
 * the bytes of a small texture made in the test.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Shaders/Material/Material.h"
#include "ScriptingApi/UI/Tests/ImageTestSupport.h"

namespace uiimagetest
{
namespace
{
using ve::UI::Image;
using ImageType = Image::ImageType;
using FillMethod = Image::FillMethod;

// Adds ways to reach states the setters can't produce: raw field values, and a sprite whose
// texture is still to come. PendingSprite and AtlasFor form a pair and must be given the same tag
// and localID if the atlas is to bind the sprite.
class ImageSettingsTest : public ImageTest
{
protected:
    // A field of the image written as a loader writes it, past the setters.
    template <class T> static void Store(Image& image, const char* field, T value)
    {
        // The offset counts from the managed::Object base, hence the cast before it is added. The
        // copy is sizeof(T) bytes long, so T must have exactly the field's size. A failed lookup
        // leaves Store but not the calling test, which goes on with the field unwritten.
        const managed::Field* info = Image::StaticClass()->FindField(field);
        ASSERT_NE(info, nullptr) << field;
        std::memcpy(reinterpret_cast<unsigned char*>(static_cast<managed::Object*>(&image)) + info->GetOffset(), &value, sizeof(T));
    }

    // A sprite that waits for the atlas of `tag`: no texture until one binds it.
    Ref<ve::Sprite> PendingSprite(const char* tag, int64_t localID)
    {
        ::Sprite* sprite = CreateObjectFromCode<::Sprite>();
        m_Assets.push_back(sprite);
        sprite->SetName("Pending");
        // Tag and key are set before AwakeAfterLoad, so the sprite wakes already knowing which
        // atlas entry it belongs to.
        sprite->GetAtlasTags().push_back(core::string(tag));
        // The GUID is default-constructed here and in AtlasFor, so localID alone tells one key
        // from another.
        sprite->SetRenderDataKey(SpriteRenderDataKey(GUID(), localID));
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return Shell<ve::Sprite>(sprite);
    }
    // Builds an atlas with a single entry, a 2 x 2 rectangle stored under the key that
    // PendingSprite makes from the same localID. It is not registered here; the test does that at
    // the moment it wants the binding to happen.
    Ref<ve::U2D::SpriteAtlas> AtlasFor(const char* tag, int64_t localID)
    {
        ::SpriteAtlas* atlas = CreateObjectFromCode<::SpriteAtlas>();
        m_Assets.push_back(atlas);
        atlas->SetName(tag);
        atlas->SetTag(tag);
        SpriteAtlasData data;
        data.textureRect = Rectf(0, 0, 2, 2);
        data.downscaleMultiplier = 1.0f;
        data.settingsRaw = kSpriteSettingPacked;
        EXPECT_TRUE(atlas->AddRenderData(SpriteRenderDataKey(GUID(), localID), data));
        return Shell<ve::U2D::SpriteAtlas>(atlas);
    }
};

// Setters compare the value after clamping with the stored one, so an out-of-range argument that
// clamps to the current value leaves the image clean.
TEST_F(ImageSettingsTest, SettersStoreAndMarkOnlyRealChanges)
{
    Ref<Image> image = MakeImage(100, 100);
    // Clears the flags left from creating the image. Without this the rows that expect no marking
    // would fail for the wrong reason.
    Frame();
    ASSERT_FALSE(image->VerticesDirty());
    // The rows build on each other and can't be reordered: origin and amount are the values after
    // the row, including what earlier rows left. The amount starts at 1, so 1.7 clamps to 1 and
    // changes nothing, while -2 clamps to 0, which then stays for the remaining rows.
    const struct
    {
        const char* what;
        void (*set)(Image&);
        bool dirty;
        int32_t origin;
        float amount;
    } cases[] = {
        {"origin 2", [](Image& i) { i.set_fillOrigin(2); }, true, 2, 1.0f},
        {"the same method keeps the origin", [](Image& i) { i.set_fillMethod(FillMethod::Radial360); }, false, 2, 1.0f},
        {"a new method resets it", [](Image& i) { i.set_fillMethod(FillMethod::Radial90); }, true, 0, 1.0f},
        {"amount 1.7 is 1, unchanged", [](Image& i) { i.set_fillAmount(1.7f); }, false, 0, 1.0f},
        {"amount -2 is 0", [](Image& i) { i.set_fillAmount(-2.0f); }, true, 0, 0.0f},
        {"the threshold marks nothing", [](Image& i) { i.set_alphaHitTestMinimumThreshold(0.5f); }, false, 0, 0.0f},
        {"type", [](Image& i) { i.set_type(ImageType::Tiled); }, true, 0, 0.0f},
        {"the same type", [](Image& i) { i.set_type(ImageType::Tiled); }, false, 0, 0.0f},
        {"fill centre", [](Image& i) { i.set_fillCenter(false); }, true, 0, 0.0f},
        {"clockwise", [](Image& i) { i.set_fillClockwise(false); }, true, 0, 0.0f},
        {"aspect", [](Image& i) { i.set_preserveAspect(true); }, true, 0, 0.0f},
        {"sprite mesh", [](Image& i) { i.set_useSpriteMesh(true); }, true, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set(*image);
        // Read before the Frame() at the end of the loop, which wipes the flag for the next row.
        EXPECT_EQ(image->VerticesDirty(), c.dirty);
        EXPECT_EQ(image->get_fillOrigin(), c.origin);
        EXPECT_EQ(image->get_fillAmount(), c.amount);
        Frame();
    }
    // The two thresholds are one value seen from opposite ends: storing 0.3 here leaves 1 - 0.3 =
    // 0.7 in the other. The expected value is written as the same subtraction because EXPECT_EQ
    // compares floats exactly.
    image->set_eventAlphaThreshold(0.3f);
    EXPECT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.7f);
    EXPECT_EQ(image->get_eventAlphaThreshold(), 1.0f - 0.7f);
}

// An origin outside the method's range falls back to 0, not to the nearest valid value: Vertical
// keeps 1 but turns 2 into 0, and Radial90 keeps 3 while Radial180 turns 4 into 0. The amount is
// clamped instead, so 1.7 becomes 1 and -0.5 becomes 0.
TEST_F(ImageSettingsTest, LoadingPutsTheFillOriginAndAmountBackInRangeWithoutMarking)
{
    const struct
    {
        FillMethod method;
        int32_t origin;
        float amount;
        int32_t expectedOrigin;
        float expectedAmount;
    } cases[] = {
        {FillMethod::Horizontal, 3, 1.7f, 0, 1.0f},   {FillMethod::Vertical, 1, -0.5f, 1, 0.0f}, {FillMethod::Vertical, 2, 0.5f, 0, 0.5f},
        {FillMethod::Radial90, 3, 0.25f, 3, 0.25f},    {FillMethod::Radial180, 4, 1.0f, 0, 1.0f}, {FillMethod::Radial360, -1, 0.0f, 0, 0.0f},
    };
    Ref<Image> image = MakeImage(100, 100);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << " " << c.origin);
        Frame();
        // The three fields are written before OnAfterDeserialize runs, since the valid origins
        // depend on the method stored beside them.
        Store(*image, "m_FillMethod", c.method);
        Store(*image, "m_FillOrigin", c.origin);
        Store(*image, "m_FillAmount", c.amount);
        image->OnAfterDeserialize();
        EXPECT_EQ(image->get_fillOrigin(), c.expectedOrigin);
        EXPECT_EQ(image->get_fillAmount(), c.expectedAmount);
        EXPECT_FALSE(image->VerticesDirty());
    }
}

// Reading the override falls back to the plain sprite when no live override exists, so a caller
// can't tell from the getter alone whether one was set.
TEST_F(ImageSettingsTest, TheOverrideReadsBackAsTheSpriteUntilOneIsSet)
{
    Texture2D& texture = OpaqueTexture(4, 4);
    Ref<ve::Sprite> sprite = MakeSprite(texture, ve::Rect(0, 0, 4, 4));
    Ref<ve::Sprite> other = MakeSprite(texture, ve::Rect(0, 0, 2, 2));
    Ref<Image> image = MakeImage(100, 100);
    EXPECT_FALSE(image->get_overrideSprite());
    image->set_sprite(sprite.Get());
    EXPECT_EQ(image->get_overrideSprite(), sprite);
    // Clears the marks made by set_sprite, so the flags checked next come from the override.
    Frame();
    image->set_overrideSprite(other.Get());
    EXPECT_TRUE(image->VerticesDirty());
    EXPECT_TRUE(image->MaterialDirty());
    EXPECT_EQ(image->get_overrideSprite(), other);
    EXPECT_EQ(image->get_sprite(), sprite);
    // Clears the override's marks. The last check then covers both the destruction and the
    // repeated set_sprite: neither may leave the vertices dirty.
    Frame();
    // Destroyed, the override counts as unset.
    DestroyFromScript(*other);
    EXPECT_EQ(image->get_overrideSprite(), sprite);
    // The same sprite again marks nothing.
    image->set_sprite(sprite.Get());
    EXPECT_FALSE(image->VerticesDirty());
}

// Being tracked and being on the textureless list are separate states. Disabling an image or
// binding its sprite takes it off the list, yet Tracked() stays true in both cases.
TEST_F(ImageSettingsTest, ASpriteWithoutItsTextureWaitsOnTheListUntilAnAtlasThatCanBindItRegisters)
{
    Ref<ve::Sprite> pending = PendingSprite("ui", 5);
    // The rest of the test depends on this: a sprite that already had a texture would not put its
    // images on the list.
    ASSERT_FALSE(pending->get_texture());
    Ref<Image> image = MakeImage(100, 100);
    Ref<Image> other = MakeImage(100, 100);
    // The order of these two calls is the order on the list, which the index checks below rely on.
    image->set_sprite(pending.Get());
    other->set_sprite(pending.Get());
    EXPECT_TRUE(image->Tracked());
    EXPECT_TRUE(Image::AtlasHookInstalled());
    ASSERT_EQ(Image::TexturelessImages().GetCount(), 2);
    EXPECT_EQ(Image::TexturelessImages().GetItem(0), image);

    // Disabled, an image leaves the list but stays tracked; enabled it joins
    // again at the end.
    static_cast<::Behaviour*>(other->GetCachedPtr())->SetEnabled(false);
    EXPECT_EQ(Image::TexturelessImages().GetCount(), 1);
    EXPECT_TRUE(other->Tracked());
    static_cast<::Behaviour*>(other->GetCachedPtr())->SetEnabled(true);
    ASSERT_EQ(Image::TexturelessImages().GetCount(), 2);
    EXPECT_EQ(Image::TexturelessImages().GetItem(1), other);
    // Both images are clean from here, so later marks can be put down to registering an atlas.
    Frame();
    ASSERT_FALSE(image->VerticesDirty());

    // An atlas of another sprite changes nothing.
    ve::U2D::SpriteAtlasManager::Register(AtlasFor("icons", 9).Get());
    // This atlas differs from the pending sprite in both tag and key, so both images keep waiting
    // and nothing is rebuilt.
    EXPECT_EQ(Image::TexturelessImages().GetCount(), 2);
    EXPECT_FALSE(image->VerticesDirty());

    ve::U2D::SpriteAtlasManager::Register(AtlasFor("ui", 5).Get());
    // One registration serves both images, as they share the sprite. They must also be marked
    // dirty, or they would go on drawing without the newly bound texture.
    EXPECT_EQ(Image::TexturelessImages().GetCount(), 0);
    EXPECT_TRUE(image->VerticesDirty());
    EXPECT_TRUE(image->MaterialDirty());
    EXPECT_TRUE(other->VerticesDirty());
    EXPECT_TRUE(image->Tracked());
}

TEST_F(ImageSettingsTest, AnAlphaSplitSpriteDrawsWithTheEtc1MaterialAndHandsOverItsAlphaTexture)
{
    Texture2D& texture = OpaqueTexture(4, 4);
    Texture2D& alpha = OpaqueTexture(4, 4);
    Ref<ve::Sprite> split = MakeSprite(texture, ve::Rect(0, 0, 4, 4));
    // Writing an alpha texture into the native render data is what makes this sprite alpha split;
    // the managed Create call takes no such argument.
    NativeSprite(*split).GetRenderData().alphaTexture = &alpha;
    Ref<Image> image = MakeImage(100, 100);
    image->set_sprite(split.Get());
    Frame();
    ::CanvasRenderer& renderer = RendererOf(*image);
    // The canvas's ETC1 material, fetched once and kept by the class.
    Ref<ve::Material> etc1 = Image::get_defaultEtc1Material();
    // Stops the test here, as the lines below dereference the material.
    ASSERT_TRUE(etc1);
    EXPECT_EQ(std::string(static_cast<::Material*>(etc1->GetCachedPtr())->GetName()), "ETC1 Supported UI Material");
    EXPECT_EQ(renderer.GetMaterialID(0), etc1->GetInstanceID());
    EXPECT_EQ(renderer.GetTextureID(), static_cast<int32_t>(texture.GetTextureID().m_ID));
    EXPECT_EQ(renderer.GetAlphaTextureID(), static_cast<int32_t>(alpha.GetTextureID().m_ID));

    // No sprite: the default material and no alpha texture.
    image->set_sprite(nullptr);
    // The renderer holds what the last frame gave it, so a changed sprite shows up in its IDs
    // after another Frame().
    Frame();
    EXPECT_EQ(renderer.GetMaterialID(0), ve::UI::Graphic::get_defaultGraphicMaterial()->GetInstanceID());
    EXPECT_NE(renderer.GetMaterialID(0), etc1->GetInstanceID());
    EXPECT_EQ(renderer.GetAlphaTextureID(), 0);

    // A material of its own wins over the split sprite's.
    ::Material* own = CreateObjectFromCode<::Material>();
    m_Assets.push_back(own);
    image->set_material(Shell<ve::Material>(own).Get());
    image->set_sprite(split.Get());
    Frame();
    EXPECT_EQ(renderer.GetMaterialID(0), own->GetInstanceID());
    EXPECT_EQ(renderer.GetAlphaTextureID(), static_cast<int32_t>(alpha.GetTextureID().m_ID));

    // A plain sprite leaves the renderer's alpha texture alone.
    Ref<ve::Sprite> plain = MakeSprite(texture, ve::Rect(0, 0, 2, 2));
    image->set_sprite(plain.Get());
    Frame();
    // Still the ID handed over for the split sprite. Removing the sprite brought it to 0 above,
    // but going from a split sprite to a plain one does not.
    EXPECT_EQ(renderer.GetAlphaTextureID(), static_cast<int32_t>(alpha.GetTextureID().m_ID));
}

TEST_F(ImageSettingsTest, WithoutASpriteTheImageDrawsTheGraphicQuadAndHasNoLayoutSize)
{
    Ref<Image> image = MakeImage(40, 20);
    Frame();
    // The 40 x 20 rectangle lies around its centre, so x runs from -20 to 20 and y from -10 to 10.
    // The comparison is ordered: bottom left, top left, top right, bottom right.
    EXPECT_EQ(Uploaded(*image), (std::vector<Vert>{{-20, -10, 0, 0}, {-20, 10, 0, 1}, {20, 10, 1, 1}, {20, -10, 1, 0}}));
    EXPECT_EQ(RendererOf(*image).GetTextureID(), WhiteTextureID());
    EXPECT_EQ(image->get_preferredWidth(), 0.0f);
    EXPECT_EQ(image->get_preferredHeight(), 0.0f);
    EXPECT_EQ(image->get_minWidth(), 0.0f);
    EXPECT_EQ(image->get_flexibleWidth(), -1.0f);
    EXPECT_EQ(image->get_flexibleHeight(), -1.0f);
    EXPECT_EQ(image->get_layoutPriority(), 0);
    EXPECT_FALSE(image->get_hasBorder());
    // Nothing to size after.
    image->SetNativeSize();
    // Still the width given to MakeImage: without a sprite, SetNativeSize leaves the rectangle as
    // it was.
    EXPECT_EQ(Shell<ve::RectTransform>(&static_cast<::Component*>(image->GetCachedPtr())->GetGameObject().GetTransform())->get_sizeDelta().x,
              40.0f);
}

// Simple and Filled prefer the sprite's whole size, 64 / 2 = 32 by 32 / 2 = 16. Sliced and Tiled
// prefer the room their borders take: left and right give (4 + 6) / 2 = 5, bottom and top (2 + 8)
// / 2 = 5.
TEST_F(ImageSettingsTest, LayoutSizesAndNativeSizeFollowTheSpriteAndTheCanvasReference)
{
    Texture2D& texture = OpaqueTexture(64, 32);
    // 200 sprite pixels a unit over the canvas's 100: 2 pixels a unit.
    Ref<ve::Sprite> sprite = MakeSprite(texture, ve::Rect(0, 0, 64, 32), ve::Vector4(4, 2, 6, 8), 200.0f);
    Ref<Image> image = MakeImage(10, 10);
    image->set_sprite(sprite.Get());
    EXPECT_EQ(image->get_pixelsPerUnit(), 2.0f);
    EXPECT_TRUE(image->get_hasBorder());
    const struct
    {
        ImageType type;
        float width, height;
    } cases[] = {{ImageType::Simple, 32, 16}, {ImageType::Filled, 32, 16}, {ImageType::Sliced, 5, 5}, {ImageType::Tiled, 5, 5}};
    for (const auto& c : cases)
    {
        image->set_type(c.type);
        EXPECT_EQ(image->get_preferredWidth(), c.width) << static_cast<int>(c.type);
        EXPECT_EQ(image->get_preferredHeight(), c.height) << static_cast<int>(c.type);
    }
    // Halving the canvas reference doubles the ratio, 200 / 50 = 4, so the native size becomes 64
    // / 4 = 16 by 32 / 4 = 8.
    m_Canvas->SetReferencePixelsPerUnit(50.0f);
    EXPECT_EQ(image->get_pixelsPerUnit(), 4.0f);
    Ref<ve::RectTransform> rect = Shell<ve::RectTransform>(&static_cast<::Component*>(image->GetCachedPtr())->GetGameObject().GetTransform());
    // Starts from stretched anchors, where sizeDelta is relative to the parent's size.
    // SetNativeSize pulls anchorMax onto anchorMin, which makes sizeDelta the size itself.
    rect->set_anchorMin(ve::Vector2(0.25f, 0.5f));
    rect->set_anchorMax(ve::Vector2(0.75f, 1.0f));
    Frame();
    image->SetNativeSize();
    EXPECT_EQ(rect->get_sizeDelta().x, 16.0f);
    EXPECT_EQ(rect->get_sizeDelta().y, 8.0f);
    EXPECT_EQ(rect->get_anchorMax().x, 0.25f);
    EXPECT_EQ(rect->get_anchorMax().y, 0.5f);
    EXPECT_TRUE(image->VerticesDirty());
}

// ---- The alpha test ----

// RGBA32 levels sampled bilinearly with clamped edges, where the image
// kit's sampler would be.
ColorRGBAf SampleRgba32Bilinear(const uint8_t* data, int width, int height, TextureFormat, int, int, float u, float v)
{
    // Takes the data as tightly packed rows of 4 bytes a texel and ignores the format argument,
    // which fits the RGBA32 textures MakeTexture builds. Clamping lets the code below ask for
    // neighbours one step outside the texture.
    const auto texel = [&](int x, int y)
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const uint8_t* p = data + (static_cast<size_t>(y) * width + x) * 4;
        return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    };
    // Texel centres lie at half coordinates, so half a texel comes off before the neighbours are
    // picked. A point at x 4.16 of 8 gives fx 3.66: texel 3 (alpha 0) and texel 4 (alpha 1) mix to
    // about 0.66.
    const float fx = u * static_cast<float>(width) - 0.5f;
    const float fy = v * static_cast<float>(height) - 0.5f;
    // Floor, not a plain cast, because fx can be negative. At u = 0 it is -0.5, giving x0 = -1 and
    // tx = 0.5, and both neighbours clamp to column 0. A cast would give x0 = 0 and a negative
    // weight.
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    const ColorRGBAf bottom = Lerp(texel(x0, y0), texel(x0 + 1, y0), tx);
    const ColorRGBAf top = Lerp(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), tx);
    return Lerp(bottom, top, ty);
}

// Runs the image's alpha test against real pixel bytes by installing SampleRgba32Bilinear as the
// pixel service's bilinear sampler. The override is a member, so it lives as long as the fixture
// of a single test.
class ImageAlphaTest : public ImageTest
{
    Seam<ImagePixelBlockServices>::ScopedOverride m_ImagePixelBlockServicesSeam;

protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        m_ImagePixelBlockServicesSeam->getPixelBilinear = &SampleRgba32Bilinear;
    }
    void TearDown() override
    {
        ImageTest::TearDown();
    }


    // 8 x 4: the left half transparent, the right half opaque.
    Texture2D& HalfTransparent()
    {
        // Alpha depends on the column alone, so the tests can vary x and keep y at the middle.
        return MakeTexture(8, 4, [](int x, int) { return ColorRGBA32(255, 255, 255, x < 4 ? 0 : 255); });
    }
    static std::string Unreadable(const char* reason)
    {
        // The whole log line is compared, so a change to the image's wording must be repeated
        // here. The quoted name is the one MakeGraphic gives its object, and the 'T' in one of the
        // reasons is the name set by MakeTexture.
        return std::string("error: The alpha test of image \"Image\" cannot sample its sprite's texture: ") + reason +
               " The point counts as a hit; make the texture readable or set alphaHitTestMinimumThreshold to 0.";
    }
};

// Covers both mappings from the image to the sprite. Simple stretches it evenly: 60 of 200 lands
// on 2.4 of 8, in the transparent half. Sliced keeps the borders at their own size and stretches
// the 4 centre pixels over 196 units, so the same 60 lands at 3 + 57 / 196 * 4 = 4.16 and is
// accepted.
TEST_F(ImageAlphaTest, TheThresholdDecidesAgainstTheSampledAlpha)
{
    const struct
    {
        const char* what;
        ImageType type;
        float threshold;
        float x;
        bool hit;
    } cases[] = {
        // 200 x 40 over the 8 x 4 sprite; x from the image's left edge.
        {"simple, left", ImageType::Simple, 0.5f, 20, false},
        {"simple, right", ImageType::Simple, 0.5f, 180, true},
        {"simple, left of the middle", ImageType::Simple, 0.5f, 60, false},
        {"sliced, left border", ImageType::Sliced, 0.5f, 2, false},
        {"sliced, centre mapped left", ImageType::Sliced, 0.5f, 20, false},
        // 60 maps to x 4.16 of the sprite's centre (3 to 7): opaque enough.
        {"sliced, centre mapped right", ImageType::Sliced, 0.5f, 60, true},
        {"sliced, right border", ImageType::Sliced, 0.5f, 199.5f, true},
        {"above 1 rejects", ImageType::Simple, 1.5f, 180, false},
        {"0 accepts", ImageType::Simple, 0.0f, 20, true},
    };
    Texture2D& texture = HalfTransparent();
    // Borders of 3 pixels left and 1 right (one pixel a unit here).
    Ref<ve::Sprite> sprite = MakeSprite(texture, ve::Rect(0, 0, 8, 4), ve::Vector4(3, 0, 1, 0));
    Ref<Image> image = MakeImage(200, 40);
    image->set_sprite(sprite.Get());
    uitest::ApiLogWatch log;
    for (const auto& c : cases)
    {
        image->set_type(c.type);
        image->set_alphaHitTestMinimumThreshold(c.threshold);
        // The image is 200 wide around its centre, so 100 comes off to turn a distance from the
        // left edge into a local x: 20 becomes -80.
        EXPECT_EQ(image->IsRaycastPointValid(ScreenPointAt(*image, c.x - 100.0f, 0.0f), nullptr), c.hit) << c.what;
    }
    // An empty log shows that the accepted points were really sampled and did not pass through the
    // fallback for unreadable textures.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

// Two early ways to a hit: no sprite, even with a threshold of 0.5, and a threshold of 0, even
// with a sprite. The texture is unreadable, so an attempt to sample it would show up in the log.
TEST_F(ImageAlphaTest, ZeroAcceptsWithoutReadingAndNoSpriteAccepts)
{
    Texture2D& texture = HalfTransparent();
    texture.SetIsReadable(false);
    Ref<Image> image = MakeImage(200, 40);
    image->set_alphaHitTestMinimumThreshold(0.5f);
    uitest::ApiLogWatch log;
    EXPECT_TRUE(image->IsRaycastPointValid(ScreenPointAt(*image, -80, 0), nullptr));
    image->set_sprite(MakeSprite(texture, ve::Rect(0, 0, 8, 4)).Get());
    image->set_alphaHitTestMinimumThreshold(0.0f);
    EXPECT_TRUE(image->IsRaycastPointValid(ScreenPointAt(*image, -80, 0), nullptr));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

TEST_F(ImageAlphaTest, AnUnreadableTextureOrAnEmptyTextureRectangleIsLoggedAndHits)
{
    Texture2D& texture = HalfTransparent();
    Ref<ve::Sprite> sprite = MakeSprite(texture, ve::Rect(0, 0, 8, 4));
    Ref<Image> image = MakeImage(200, 40);
    image->set_sprite(sprite.Get());
    image->set_alphaHitTestMinimumThreshold(0.5f);
    const ve::Vector2 left = ScreenPointAt(*image, -80, 0);
    // The point must miss while the texture can be read. Otherwise the hits below would prove
    // nothing about the fallback.
    ASSERT_FALSE(image->IsRaycastPointValid(left, nullptr));

    texture.SetIsReadable(false);
    {
        // The inner scope ends this watch before the next one starts, so the lines expected from
        // the two cases stay apart.
        uitest::ApiLogWatch log;
        EXPECT_TRUE(image->IsRaycastPointValid(left, nullptr));
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{Unreadable("Texture 'T' is not readable: its pixels can not be accessed from scripts.")});
    }

    // A tightly packed sprite keeps no rectangle in its texture: nothing to
    // sample, so it is treated as unreadable (not sampled at a meaningless
    // texel), even on a readable texture.
    texture.SetIsReadable(true);
    NativeSprite(*sprite).GetRenderData().settingsRaw = kSpriteSettingPacked;
    const ve::Rect empty = sprite->get_textureRect();
    // Makes sure the changed settings really empty the rectangle, since the reason expected in the
    // log depends on it.
    ASSERT_EQ(empty.get_width(), 0.0f);
    uitest::ApiLogWatch log;
    EXPECT_TRUE(image->IsRaycastPointValid(left, nullptr));
    EXPECT_TRUE(image->IsRaycastPointValid(ScreenPointAt(*image, 80, 0), nullptr));
    // One line for each of the two calls: the message is repeated on every failed test of a point,
    // not just the first. The transparent and the opaque side are treated alike.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{Unreadable("the sprite's texture rectangle is empty."),
                                                     Unreadable("the sprite's texture rectangle is empty.")}));
}
} // namespace
} // namespace uiimagetest
