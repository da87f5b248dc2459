#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Guid.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

class Sprite;
class Texture2D;

// The key under which an atlas keeps a packed sprite's render data: the
// sprite's (GUID, local identifier).
using SpriteRenderDataKey = std::pair<GUID, int64_t>;

// The key's 24 bytes through Hash128, folded to the table's 32 bits.
struct SpriteRenderDataKeyHasher
{
    uint32_t operator()(const SpriteRenderDataKey& key) const;
};

// What a packed sprite draws with instead of its own render data.
struct SpriteAtlasData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0, 0, 0, 0};
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{0, 0};
    Vector4f uvTransform{0, 0, 0, 0};
    float downscaleMultiplier = 0.0f;
    uint32_t settingsRaw = 0;

    static const char* GetTypeString() { return "SpriteAtlasData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
        transfer.Transfer(settingsRaw, "settingsRaw");
    }
};

using SpriteAtlasRenderDataMap = HashMap<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHasher>;

// Packed render data for the sprites of shared texture pages, under one tag.
// A key inserted twice keeps its first entry.
class SpriteAtlas : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(SpriteAtlas, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    SpriteAtlas(MemLabelId label, ObjectCreationMode mode);
    ~SpriteAtlas() override;

    void AwakeAfterLoad(AwakeFromLoadMode) override {}
    void CheckConsistency() override {}
    void Reset() override {}

    // The packed render data of a sprite, or null.
    const SpriteAtlasData* GetRenderData(const Sprite* sprite) const;
    bool CanBindTo(const Sprite* sprite) const { return GetRenderData(sprite) != nullptr; }

    // False when the key was there already (its entry is kept).
    bool AddRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data);
    const SpriteAtlasRenderDataMap& GetRenderDataMap() const { return m_RenderDataMap; }
    void AddPackedSprite(Sprite* sprite, const char* name);
    const dynamic_array<PPtr<Sprite>>& GetPackedSprites() const { return m_PackedSprites; }
    const dynamic_array<core::string>& GetPackedSpriteNames() const { return m_PackedSpriteNamesToIndex; }

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag = tag; }
    bool IsVariant() const { return m_IsVariant; }
    void SetIsVariant(bool variant) { m_IsVariant = variant; }

private:
    SpriteAtlasRenderDataMap m_RenderDataMap;
    dynamic_array<PPtr<Sprite>> m_PackedSprites;
    dynamic_array<core::string> m_PackedSpriteNamesToIndex;
    core::string m_Tag;
    bool m_IsVariant = false;
};
