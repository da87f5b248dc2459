/*
 * Keeps an atlas's packed render data in a hash map and looks it up by the key the sprite itself
 * reports. The packed sprites, their names and the tag are stored and loaded along with that map.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"

#include <cstring>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Utilities/SpookyHash.h"

uint32_t SpriteRenderDataKeyHasher::operator()(const SpriteRenderDataKey& key) const
{
    // The parts are copied into a flat buffer, 16 bytes of GUID and then 8 of local identifier, so
    // padding in the pair cannot affect the hash.
    uint8_t bytes[24];
    std::memcpy(bytes, key.first.data, 16);
    std::memcpy(bytes + 16, &key.second, 8);
    uint64_t first = 0;
    uint64_t second = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &first, &second);
    return static_cast<uint32_t>(first ^ (first >> 32));
}

SpriteAtlas::SpriteAtlas(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RenderDataMap(label), m_PackedSprites(label), m_PackedSpriteNamesToIndex(label), m_Tag(label)
{
}

SpriteAtlas::~SpriteAtlas() = default;

template <class TransferFunction> void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored fields.
    Super::Transfer(transfer);
    TRANSFER(m_PackedSprites);
    transfer.Align();
    TRANSFER(m_PackedSpriteNamesToIndex);
    transfer.Align();
    TRANSFER(m_RenderDataMap);
    TRANSFER(m_Tag);
    TRANSFER(m_IsVariant);
    transfer.Align();
}
VELTO_IMPLEMENT_OBJECT_TRANSFER(SpriteAtlas)

const SpriteAtlasData* SpriteAtlas::GetRenderData(const Sprite* sprite) const
{
    if (sprite == nullptr)
        return nullptr;
    const auto found = m_RenderDataMap.Find(sprite->GetRenderDataKey());
    return found == m_RenderDataMap.end() ? nullptr : &found->value;
}

bool SpriteAtlas::AddRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data)
{
    return m_RenderDataMap.Insert(key, data).second;
}

void SpriteAtlas::AddPackedSprite(Sprite* sprite, const char* name)
{
    // Both arrays grow together, so index i names the sprite at index i.
    m_PackedSprites.push_back(PPtr<Sprite>(sprite));
    m_PackedSpriteNamesToIndex.push_back(core::string(name, GetMemoryLabel()));
}
