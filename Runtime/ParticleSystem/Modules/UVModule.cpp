/*
 * Holds the texture sheet module's settings and turns its sprite list into the frame data that the
 * renderer reads. UpdateSpriteRenderData walks the sprites, converts each rectangle to texture
 * fractions and sizes relative to the first textured sprite, and stores the result in
 * m_SpriteFrames, with a texture id in the caller's slot. GetSpriteFrames therefore reflects the
 * last such call made in sprite mode.
 */
#include "Runtime/ParticleSystem/Modules/UVModule.h"

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

UVModule::UVModule(MemLabelId label)
    : ParticleSystemModule(false), mode(kUVModeGrid), timeMode(kUVTimeLifetime), fps(30.0f), frameOverTime(label), startFrame(label),
      speedRange(0.0f, 1.0f), tilesX(1), tilesY(1), animationType(0), rowIndex(0), cycles(1.0f), uvChannelMask(-1), randomRow(true),
      flipU(0.0f), flipV(0.0f), sprites(label), m_SpriteFrames(label)
{
    ResetDefaults();
}

void UVModule::ResetDefaults()
{
    enabled = false;
    mode = kUVModeGrid;
    timeMode = kUVTimeLifetime;
    fps = 30.0f;
    // The frame kernels keep only the fraction of the sheet position, so 1 would wrap round to the
    // first frame, while 0.9999 stays on the last.
    frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    startFrame.Reset(kMinMaxCurveScalar, 0.0f);
    speedRange = Vector2f(0.0f, 1.0f);
    tilesX = 1;
    tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    randomRow = true;
    flipU = 0.0f;
    flipV = 0.0f;
    sprites.resize_initialized(1, SpriteData());
    sprites[0] = SpriteData();
}

void UVModule::CheckConsistency()
{
    // The upper bound goes first, so that a tilesY of 0 still ends at row 0. With 4 rows, an index
    // of 7 becomes 3.
    if (rowIndex > tilesY - 1)
        rowIndex = tilesY - 1;
    if (rowIndex < 0)
        rowIndex = 0;
}

void UVModule::UpdateSpriteRenderData(ParticleSpriteTextureSlot& slot)
{
    slot.words[0] = 0;
    slot.words[1] = 0;
    // Leaves the slot at 0 and the frame list as it was.
    if (!enabled || mode != kUVModeSprites)
        return;

    m_SpriteFrames.resize_uninitialized(sprites.size());
    size_t written = 0;
    bool sameTexture = true;
    const Texture2D* referenceTexture = nullptr;
    // Negative until the first textured sprite sets it.
    float referenceWidth = -1.0f;
    const SpriteRenderData* firstRenderData = nullptr;
    for (const SpriteData& entry : sprites)
    {
        Object* object = entry.sprite.Get();
        if (object == nullptr || !object->IsDerivedFrom<Sprite>())
            continue;
        const Sprite& sprite = static_cast<const Sprite&>(*object);
        const SpriteRenderData& renderData = sprite.GetRenderData();
        if (firstRenderData == nullptr)
            firstRenderData = &renderData;
        const Texture2D* texture = renderData.texture.Get();
        if (texture == nullptr)
        {
            sameTexture = false;
            continue;
        }
        // Brings the rectangle to the scale of the texture data, whose size divides it below.
        const float scale = renderData.downscaleMultiplier;
        const float x = renderData.textureRect.x * scale;
        const float y = renderData.textureRect.y * scale;
        const float width = renderData.textureRect.width * scale;
        const float height = renderData.textureRect.height * scale;
        if (referenceWidth < 0.0f)
        {
            referenceTexture = texture;
            referenceWidth = width;
        }
        else if (texture != referenceTexture)
            sameTexture = false;
        const float W = static_cast<float>(texture->GetDataWidth());
        const float H = static_cast<float>(texture->GetDataHeight());
        const Vector2f& pivot = sprite.GetPivot();
        // Height is also divided by the reference width, which keeps the proportions: after a
        // first sprite of 64 x 32, scaled {1, 0.5}, one of 128 x 64 gets {2, 1}.
        m_SpriteFrames[written++] = SpriteFrameData{{x / W, y / H},
                                                    {(x + width) / W, (y + height) / H},
                                                    {0.5f - pivot.x, 0.5f - pivot.y},
                                                    {width / referenceWidth, height / referenceWidth}};
    }

    if (written > 0)
    {
        m_SpriteFrames.resize_uninitialized(written);
        // One draw binds one texture: every frame shows the first usable sprite.
        if (written >= 2 && !sameTexture)
            for (size_t i = 1; i < written; ++i)
                m_SpriteFrames[i] = m_SpriteFrames[0];
    }
    else
    {
        // The list keeps one frame of empty rectangle and unit size, so a reader can index frame 0
        // even without a usable sprite.
        m_SpriteFrames.resize_uninitialized(1);
        m_SpriteFrames[0] = SpriteFrameData{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    }

    if (firstRenderData != nullptr)
    {
        const Texture2D* texture = firstRenderData->texture.Get();
        slot.words[0] = texture != nullptr ? texture->GetTextureID().m_ID : 0u;
    }
}
