#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"

// Sprites and sprite atlases from managed code. Every value of a sprite comes
// from the engine sprite through an internal call; this side checks the
// arguments of `Sprite.Create` before anything is made, fills in the defaults
// of its shorter forms, hides the texture rectangle of tightly packed sprites
// and lets scripts supply the atlases the engine asks for by tag.
namespace VeltoEngine
{
enum class SpriteMeshType : int32_t
{
    FullRect = 0,
    Tight = 1,
};

class Sprite final : public Object
{
    MANAGED_CLASS(Sprite, Object)

public:
    // Null for a null (or destroyed) texture. A rect reaching past the
    // texture or a pixelsPerUnit not above 0 raises System.ArgumentException
    // and makes nothing.
    static managed::Ref<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
                                       SpriteMeshType meshType, Vector4 border, bool generateFallbackPhysicsShape);
    // The shorter forms: no fallback physics shape, border (0, 0, 0, 0), a
    // tight mesh, extrude 0, 100 pixels per unit.
    static managed::Ref<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
                                       SpriteMeshType meshType, Vector4 border);
    static managed::Ref<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
                                       SpriteMeshType meshType);
    static managed::Ref<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude);
    static managed::Ref<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit);
    static managed::Ref<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot);

    // 1 when the texture rectangle comes from an atlas; the packing mode is
    // 0 tight, 1 rectangle.
    int32_t GetPackingMode();
    int32_t GetPacked();
    Rect GetTextureRect();
    Vector4 GetInnerUVs();
    Vector4 GetOuterUVs();
    Vector4 GetPadding();

    Bounds get_bounds();
    Rect get_rect();
    // Left, bottom, right, top, in pixels.
    Vector4 get_border();
    managed::Ref<Texture2D> get_texture();
    float get_pixelsPerUnit();
    managed::Ref<Texture2D> get_associatedAlphaSplitTexture();
    // In pixels.
    Vector2 get_pivot();
    bool get_packed();
    int32_t get_packingMode();
    // (0, 0, 0, 0) for a tightly packed sprite, whose rectangle means nothing.
    Rect get_textureRect();
    managed::Ref<managed::Array<Vector2>> get_vertices();
    managed::Ref<managed::Array<uint16_t>> get_triangles();
    managed::Ref<managed::Array<Vector2>> get_uv();

private:
    // Sprites are made by Create; the constructor only runs the base one.
    void ConstructSprite() {}
    static managed::Ref<Sprite> CreateSprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
                                             SpriteMeshType meshType, Vector4 border, bool generateFallbackPhysicsShape);
};

// What the UI toolkit reads of a sprite; a null sprite raises
// System.NullReferenceException.
class SpriteDataUtility final : public managed::Object
{
    MANAGED_CLASS(SpriteDataUtility, managed::Object)

public:
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    // (border left + right, border bottom + top).
    static Vector2 GetMinSize(Sprite* sprite);
};

namespace U2D
{
class SpriteAtlas final : public Object
{
    MANAGED_CLASS(SpriteAtlas, Object)

public:
    // False for a null or destroyed sprite.
    bool CanBindTo(Sprite* sprite);
};

// The engine asks scripts for the atlas of a tag (RequestAtlas, by name);
// a subscriber answers through the callback it is given, which registers the
// atlas. Registered atlases are announced (PostRegisteredAtlas, by name).
class SpriteAtlasManager final : public managed::Object
{
    MANAGED_CLASS(SpriteAtlasManager, managed::Object)

public:
    using RegisterCallback = managed::Action<managed::Ref<SpriteAtlas>>;
    using AtlasRequestedHandler = managed::Action<managed::Ref<managed::String>, managed::Ref<RegisterCallback>>;
    using AtlasRegisteredHandler = managed::Action<managed::Ref<SpriteAtlas>>;

    // Lock-free: each accessor retries until no other thread changed the
    // field in between.
    static void add_onAtlasRequested(AtlasRequestedHandler* value);
    static void remove_onAtlasRequested(AtlasRequestedHandler* value);
    static void add_onAtlasRegistered(AtlasRegisteredHandler* value);
    static void remove_onAtlasRegistered(AtlasRegisteredHandler* value);

    // Null registers nothing.
    static void Register(SpriteAtlas* spriteAtlas);

private:
    // False without a subscriber; true once one was told, whether or not it
    // ever calls back.
    static bool RequestAtlas(managed::String* tag);
    static void PostRegisteredAtlas(SpriteAtlas* spriteAtlas);
    static void RegisterThroughCallback(managed::Ref<SpriteAtlas> spriteAtlas);
};

class SpriteAtlasManagerStatics final : public managed::Object
{
    MANAGED_CLASS(SpriteAtlasManagerStatics, managed::Object)

public:
    // The static constructor: no subscribers.
    void Initialize();

    managed::Ref<SpriteAtlasManager::AtlasRequestedHandler> onAtlasRequested;
    managed::Ref<SpriteAtlasManager::AtlasRegisteredHandler> onAtlasRegistered;
    // Made on the first request and handed to every subscriber after it.
    managed::Ref<SpriteAtlasManager::RegisterCallback> registerCallback;
};
} // namespace U2D

namespace Experimental::U2D
{
// One bone of a sprite's skeleton, as the sprite stores it.
struct SpriteBone
{
    MANAGED_STRUCT(SpriteBone)

    managed::Ref<managed::String> m_Name;
    Vector3 m_Position{};
    Quaternion m_Rotation{};
    float m_Length = 0.0f;
    int32_t m_ParentId = 0;
};
} // namespace Experimental::U2D
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::SpriteMeshType)
