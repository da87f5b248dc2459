/*
 * Builds, stores and serves a sprite: its rectangle and pivot in pixels, its render mesh, its
 * physics outlines and its binding to an atlas. Initialize makes the geometry from a texture,
 * while a stored sprite gets it through Transfer; AwakeAfterLoad then binds atlas data and
 * acquires an ID. Changes to the render data mark it dirty, and PrepareRenderData brings texture
 * coordinates and GPU buffers up to date before use. Sprite users are linked in a list and told of
 * atlas changes and destruction. The free functions at the end serve sprite rendering: stencil
 * states, colour conversion and invalidation of all sprites.
 */
#include "Runtime/2D/Common/Sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/VersionedIndexPool.h"

namespace
{
// One pool serves all sprites. A sprite holds an ID from its first awake until its destruction,
// and zero means it has none.
struct SpriteIDGenerator
{
    VersionedIndexPool pool{kMemSprites};
};

RuntimeStatic<SpriteIDGenerator> s_SpriteIDGenerator(kMemSprites, 16, "Rendering", "SpriteIDGenerator");

// The mesh of a stored sprite read past its buffers (dropped by the check).
constexpr const char* kIncompleteSpriteMeshMessage = "Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.";

constexpr uint32_t kTransferFlagsMarkRenderDataDirty = 0x4000;
constexpr int kPhysicsShapeAlphaThreshold = 200;
constexpr float kPhysicsShapeDetail = 0.25f;
// Sprites narrower or lower than this many pixels get a quad even when a tight mesh is asked for,
// unless a custom outline is given.
constexpr int kTightMeshMinimumSize = 32;
} // namespace

uint32_t AcquireSpriteID()
{
    return s_SpriteIDGenerator->pool.Acquire();
}

void ReleaseSpriteID(uint32_t id)
{
    s_SpriteIDGenerator->pool.Release(id);
}

uint8_t GetSpriteIDVersion(uint32_t id)
{
    return s_SpriteIDGenerator->pool.GetVersion(id);
}

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_AtlasTags(label) {}

Sprite::~Sprite() = default;

template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this one list, so the fields and the alignment steps keep the same
    // order in both directions.
    Super::Transfer(transfer);
    TRANSFER(m_Rect);
    TRANSFER(m_Offset);
    TRANSFER(m_Border);
    TRANSFER(m_PixelsToUnits);
    TRANSFER(m_Pivot);
    TRANSFER(m_Extrude);
    TRANSFER(m_IsPolygon);
    transfer.Align();
    TRANSFER(m_RenderDataKey);
    TRANSFER(m_AtlasTags);
    transfer.Align();
    TRANSFER(m_SpriteAtlas);
    transfer.Align();
    TRANSFER(m_RD);
    transfer.Align();
    TRANSFER(m_PhysicsShape);
    transfer.Align();
    TRANSFER(m_Bones);
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // Checked right after reading, so an inconsistent mesh is gone before anything draws or
        // measures it.
        if (m_RD.DropInconsistentMesh())
            ErrorStringObject(kIncompleteSpriteMeshMessage, GetInstanceID());
        // The flags are compared as a whole, not as a bit: a transfer that carries further flags
        // does not mark the data.
        if (transfer.GetFlags() == kTransferFlagsMarkRenderDataDirty)
            m_RD.SetDirty();
    }
}
VELTO_IMPLEMENT_OBJECT_TRANSFER(Sprite)

void Sprite::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Only sprites that were not created from code may look for an atlas by tag; an atlas already
    // set is bound either way.
    BindAtlasRenderData((mode & kAwakeCreatedFromCode) == 0);
    // Awake can run more than once on the same sprite, and the test keeps it from taking a second
    // ID.
    if (m_SpriteID == 0)
        m_SpriteID = AcquireSpriteID();
}

void Sprite::PrepareForDestruction()
{
    // Users may drop themselves while told, so the list is emptied first.
    dynamic_array<SpriteUser*> users(kMemTempAlloc);
    for (ListNode<SpriteUser>& node : m_Users)
        users.push_back(node.GetData());
    while (!m_Users.empty())
        m_Users.front().RemoveFromList();
    // Users are told while the render data and the ID still exist; both go only afterwards.
    for (SpriteUser* user : users)
        user->OnSpriteDestroyed(*this);
    m_RD = SpriteRenderData();
    if (m_SpriteID != 0)
    {
        ReleaseSpriteID(m_SpriteID);
        // Zeroed so that a second pass cannot release the same ID again.
        m_SpriteID = 0;
    }
    Super::PrepareForDestruction();
}

void Sprite::NotifyUsersChanged()
{
    // Works on a copy because a user may unlink itself or others while being told. Unlike on
    // destruction, the list itself is kept.
    dynamic_array<SpriteUser*> users(kMemTempAlloc);
    for (ListNode<SpriteUser>& node : m_Users)
        users.push_back(node.GetData());
    for (SpriteUser* user : users)
        user->OnSpriteChanged(*this);
}

void Sprite::Initialize(Texture2D& texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int meshType, const Vector4f& border,
                        bool polygon, float pixelsPerUnit, float detail, const SpriteOutlinePaths* customOutline,
                        const SpriteOutlinePaths* physicsShape, bool generateFallbackPhysicsShape)
{
    const bool hasCustomOutline = customOutline != nullptr && !customOutline->empty();
    bool tight = meshType == kSpriteMeshTypeTight;
    if (!hasCustomOutline)
        tight = tight && rect.width >= kTightMeshMinimumSize && rect.height >= kTightMeshMinimumSize;
    const bool readable = texture.GetSharedTextureData() != nullptr;

    m_Rect = rect;
    m_Pivot = pivot;
    // The pivot's distance from the rect's centre, in pixels. With x = 10, width 100 and pivot
    // 0.25 it is 35 - 60 = -25; a centred pivot gives 0.
    m_Offset = Vector2f((rect.x + rect.width * pivot.x) - (rect.x + rect.width * 0.5f), (rect.y + rect.height * pivot.y) - (rect.y + rect.height * 0.5f));
    // Zero or a negative value keeps the scale the sprite already has.
    if (pixelsPerUnit > 0.0f)
        m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = polygon;
    m_RD.texture = &texture;

    // A polygon is generated even if the texture has no readable pixels; a tight mesh needs them
    // and otherwise falls back to the quad.
    if (polygon || (tight && readable))
    {
        // Relative to the rect's origin, as the generator writes it; kept as
        // the whole rect when nothing is generated.
        Rectf tightRect(0.0f, 0.0f, rect.width, rect.height);
        m_RD.GenerateTightMesh(rect, m_Offset, extrude, tightRect, polygon, customOutline, m_PixelsToUnits, detail);
        // The generator's rectangle is relative to the rect's integer origin.
        m_RD.textureRect = Rectf(tightRect.x + rect.x, tightRect.y + rect.y, tightRect.width, tightRect.height);
        m_RD.settingsRaw |= kSpriteSettingTightMesh;
    }
    else
    {
        m_RD.GenerateQuad(rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = rect;
        // Here the flag follows the low bit of the requested mesh type, although the geometry is a
        // quad, so the flag alone does not prove that the mesh is tight.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteSettingTightMesh) | ((meshType & 1) ? uint32_t{kSpriteSettingTightMesh} : 0u);
    }
    // How far trimming moved the lower-left corner: a rect at x = 10 with a texture rect at 14
    // gives 4, a quad gives 0.
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);

    if (physicsShape != nullptr && !physicsShape->empty() && m_PixelsToUnits > 0.0f)
    {
        m_PhysicsShape = *physicsShape;
        // Shifts by the offset, then scales to world units: with offset -25 and 100 pixels per
        // unit, x = 25 becomes 0.5 and x = -25 lands on 0.
        for (SpriteOutlinePath& outline : m_PhysicsShape)
            for (Vector2f& p : outline)
                p = Vector2f((p.x - m_Offset.x) / m_PixelsToUnits, (p.y - m_Offset.y) / m_PixelsToUnits);
        // A supplied shape wins; the fallback is not generated on top of it.
        return;
    }
    if (generateFallbackPhysicsShape)
    {
        // Cleared first, so a sprite with neither readable pixels nor a polygon ends with an empty
        // shape, not an old one.
        m_PhysicsShape.clear();
        if (readable || m_IsPolygon)
            GeneratePhysicsShape(kPhysicsShapeAlphaThreshold, true, m_PhysicsShape, 0, kPhysicsShapeDetail);
    }
}

void Sprite::GeneratePhysicsShape(int alphaThreshold, bool keepHoles, SpriteOutlinePaths& outlines, int extrude, float detail)
{
    // A polygon takes its outline from the mesh edges; the alpha threshold, holes, extrude and
    // detail arguments play no part.
    if (m_IsPolygon)
    {
        // The reference obtained here is released at the end of this branch, after the last use of
        // the position pointer, which points into the mesh.
        SharedMeshData* mesh = AcquireRenderData();
        outlines.clear();
        outlines.resize_initialized(1);
        outlines[0].clear();
        const VertexData& data = mesh->m_VertexData;
        const uint8_t* position = const_cast<VertexData&>(data).GetChannelData(kVertexChannelPosition);
        // The edge walk reads 16-bit indices; a 32-bit mesh is narrowed first.
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        const size_t indexSize = mesh->GetIndexSize();
        indices.resize_uninitialized(mesh->m_IndexBuffer.size() / indexSize);
        for (size_t i = 0; i < indices.size(); ++i)
        {
            // Zeroed because a 16-bit index fills only two of the four bytes.
            uint32_t index = 0;
            std::memcpy(&index, mesh->m_IndexBuffer.data() + i * indexSize, indexSize);
            indices[i] = static_cast<uint16_t>(index);
        }
        // Without positions the result is one empty path.
        if (position != nullptr)
            OutlineFromMeshEdges(indices.data(), indices.size(), position, data.GetStream(data.GetChannel(kVertexChannelPosition).stream).stride,
                                 data.GetVertexCount(), outlines[0]);
        mesh->Release();
        return;
    }
    // A negative extrude means the sprite's own setting.
    const uint32_t usedExtrude = extrude < 0 ? m_Extrude : static_cast<uint32_t>(extrude);
    GenerateSpriteGeometry(m_RD.texture.GetInstanceID(), m_Rect, m_Offset, alphaThreshold, keepHoles, usedExtrude, 1, false, m_PixelsToUnits,
                           detail, &outlines, nullptr, nullptr, nullptr);
    // Only the scale from pixels to world units is applied here; the offset was already handed to
    // the generator.
    for (SpriteOutlinePath& outline : outlines)
        for (Vector2f& p : outline)
            p = Vector2f(p.x / m_PixelsToUnits, p.y / m_PixelsToUnits);
}

void Sprite::BindAtlasRenderData(bool allowLateBinding)
{
    // The manager is asked only if no atlas resolves and the sprite has tags. The atlas is read
    // again below because this step may just have set it.
    if (allowLateBinding && m_SpriteAtlas.Get() == nullptr && !m_AtlasTags.empty())
    {
        if (SpriteAtlas* atlas = GetSpriteAtlasManager().FindAtlasForSprite(GetInstanceID()))
            m_SpriteAtlas = atlas;
    }
    SpriteAtlas* atlas = m_SpriteAtlas.Get();
    if (atlas == nullptr)
        return;
    const SpriteAtlasData* packed = atlas->GetRenderData(this);
    // An atlas that holds nothing for this sprite leaves the render data as it is.
    if (packed == nullptr)
        return;
    m_RD.texture = packed->texture;
    m_RD.alphaTexture = packed->alphaTexture;
    m_RD.textureRect = packed->textureRect;
    m_RD.textureRectOffset = packed->textureRectOffset;
    m_RD.atlasRectOffset = packed->atlasRectOffset;
    m_RD.settingsRaw = packed->settingsRaw;
    m_RD.uvTransform = packed->uvTransform;
    m_RD.downscaleMultiplier = packed->downscaleMultiplier;
    // The new rectangle and transform change the texture coordinates, so what was derived from the
    // old ones is marked out of date.
    m_RD.SetDirty();
}

void Sprite::SetAtlas(InstanceID atlas)
{
    m_SpriteAtlas = PPtr<SpriteAtlas>::FromInstanceID(atlas);
    BindAtlasRenderData(true);
    // Told last, so users that read the sprite in the callback see the new atlas data.
    NotifyUsersChanged();
}

AABB Sprite::GetBounds(bool flipX, bool flipY, bool pivotIndependent) const
{
    const float w = m_Rect.width / m_PixelsToUnits;
    const float h = m_Rect.height / m_PixelsToUnits;
    float ox = 0.0f, oy = 0.0f, sx = 0.5f, sy = 0.5f;
    if (pivotIndependent)
    {
        // A box symmetric about the pivot that covers the sprite under any flip. A sprite one unit
        // wide with pivot 0.25 spans -0.75..0.75.
        sx = std::fabs(m_Pivot.x - 0.5f) + 0.5f;
        sy = std::fabs(m_Pivot.y - 0.5f) + 0.5f;
    }
    else
    {
        ox = m_Offset.x / m_PixelsToUnits;
        oy = m_Offset.y / m_PixelsToUnits;
    }
    // The pivot is the origin: width 1 and pivot 0.25 give an offset of -0.25 and a span of
    // -0.25..0.75. Flipped in x, this becomes -0.75..0.25.
    float x0 = -w * sx - ox, x1 = w * sx - ox;
    float y0 = -h * sy - oy, y1 = h * sy - oy;
    if (flipX)
    {
        // The old minimum is kept because it is overwritten before the new maximum is made from
        // it.
        const float a = x0;
        x0 = -x1;
        x1 = -a;
    }
    if (flipY)
    {
        const float a = y0;
        y0 = -y1;
        y1 = -a;
    }
    // Sorting the ends keeps the extents from going negative when a negative width or height swaps
    // them.
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -minX, maxY = -minX;
    for (float x : {x0, x1})
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    for (float y : {y0, y1})
    {
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Centre and half sizes; the small depth keeps the box from being flat.
    return AABB(Vector3f((minX + maxX) / 2.0f, (minY + maxY) / 2.0f, 0.0f), Vector3f((maxX - minX) / 2.0f, (maxY - minY) / 2.0f, 0.1f));
}

Vector4f Sprite::GetOuterUVs() const
{
    const Texture2D* texture = m_RD.texture.Get();
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f tex = texture->GetTexelSize();
    const float dm = m_RD.downscaleMultiplier;
    const Rectf& tr = m_RD.textureRect;
    // Pixels times texel size: on a 256-pixel texture with multiplier 1, x = 64 and width 128 give
    // 0.25 and 0.75.
    return Vector4f(dm * tex.x * tr.x, dm * tex.y * tr.y, dm * tex.x * (tr.x + tr.width), dm * tex.y * (tr.y + tr.height));
}

Vector4f Sprite::GetInnerUVs() const
{
    const Texture2D* texture = m_RD.texture.Get();
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f tex = texture->GetTexelSize();
    const float dm = m_RD.downscaleMultiplier;
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    // Borders are measured from the full rect, but the texture holds only the trimmed part, so
    // what was trimmed comes off each border. With width 100, offset 4, trimmed width 90 and
    // borders of 10, the left line lies 10 - 4 = 6 pixels inside the texture rect and the right
    // one 10 - (100 - 94) = 4.
    const Vector4f& b = m_Border;
    const Rectf& r = m_Rect;
    return Vector4f(dm * tex.x * (tr.x + b.x - to.x), dm * tex.y * (tr.y + b.y - to.y),
                    dm * tex.x * (tr.x + tr.width - (b.z - (r.width - (to.x + tr.width)))),
                    dm * tex.y * (tr.y + tr.height - (b.w - (r.height - (to.y + tr.height)))));
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& to = m_RD.textureRectOffset;
    // The trimmed margins as left, bottom, right, top. Width 100 with offset 4 and trimmed width
    // 90 gives 4 on the left and 6 on the right.
    return Vector4f(to.x, to.y, m_Rect.width - (to.x + tr.width), m_Rect.height - (to.y + tr.height));
}

bool Sprite::PrepareRenderData(bool upload)
{
    // Without a texture nothing is prepared, unless the settings allow it explicitly.
    if (m_RD.texture.Get() == nullptr && (m_RD.settingsRaw & kSpriteSettingPrepareWithoutTexture) == 0)
        return false;
    // Must come before the upload, which sends these coordinates to the GPU.
    m_RD.GenerateUVs(false, m_Pivot, m_Rect);
    if (upload)
        m_RD.UploadIfDirty();
    return true;
}

bool Sprite::IsRenderDataReady() const
{
    const MeshBuffers& buffers = m_RD.GetBuffers();
    // One existing buffer, index or vertex, is enough; both dirty flags must be clear as well.
    bool hasBuffers = buffers.m_IndexBuffer != nullptr;
    for (const MeshBuffers::Stream& stream : buffers.m_VertexStreams)
        hasBuffers = hasBuffers || stream.buffer != nullptr;
    return hasBuffers && !m_RD.uvDirty && !m_RD.gpuDirty;
}

void InvalidateAllSpriteRenderData()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Sprite>(), sprites);
    // Only marks the data; no sprite is rebuilt or uploaded here.
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->GetRenderData().SetDirty();
}

const DeviceStencilState* CreateSpriteMaskStencilState(int maskInteraction)
{
    GfxStencilState desc{};
    desc.readMask = 255;
    // Mode 0 turns the stencil test off. Modes 1 and 2 differ only in the comparison, and their
    // zero write mask means a masked sprite tests the stencil without changing it. Any other mode
    // creates no state and returns null.
    switch (maskInteraction)
    {
        case 0:
            desc.stencilEnable = 0;
            desc.writeMask = 255;
            desc.stencilFuncFront = desc.stencilFuncBack = 8;
            break;
        case 1:
            desc.stencilEnable = 1;
            desc.writeMask = 0;
            desc.stencilFuncFront = desc.stencilFuncBack = 4;
            break;
        case 2:
            desc.stencilEnable = 1;
            desc.writeMask = 0;
            desc.stencilFuncFront = desc.stencilFuncBack = 5;
            break;
        default:
            return nullptr;
    }
    return GetGfxDevice().CreateStencilState(desc);
}

// The reference value is fixed at 1 for whichever state is passed, so the masked modes compare
// against the same number.
void SetStencilStateRef1(GfxDevice& device, const DeviceStencilState* state)
{
    device.SetStencilState(state, 1);
}

ColorRGBA32 ConvertRendererColor(const ColorRGBAf& color)
{
    ColorRGBAf converted = color;
    // Converted while still in floating point, before rounding to 8 bits, which would lose dark
    // shades. Alpha is not a colour value and stays as it is; in gamma space nothing is converted.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        converted.r = GammaToLinearSpace(color.r);
        converted.g = GammaToLinearSpace(color.g);
        converted.b = GammaToLinearSpace(color.b);
    }
    return ColorRGBA32::FromColorRGBAf(converted);
}
