#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/Common/Tests/SpriteClassesForTests.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/Color.h"

// A renderer of the sprite type with several sortable items, each with a
// sorting-group index of its own (SortingGroupTrackerTests.cpp implements it).
class SortingTestRenderer final : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(SortingTestRenderer, Renderer)

public:
    SortingTestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode) {}
    int32_t GetSortingEntryCount() const override { return 3; }
    uint32_t GetSortingGroupID(int32_t entry) const override { return groups[entry]; }
    void SetSortingGroupID(uint32_t id, int32_t entry) override { groups[entry] = id; }

    uint32_t groups[3] = {kNoSortingGroup, kNoSortingGroup, kNoSortingGroup};
};

inline void EnsureSpriteClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        EnsureSpriteModuleClassesForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        EnsureObjectClassRegisteredForTests<SortingTestRenderer>(900954, "SortingTestRenderer", "", "Tests");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Texture::InitializeClass();
    Texture2D::InitializeClass();
}

// An RGBA32 texture whose pixel (x, y) has alpha alpha(x, y); rows bottom up.
inline void InitTextureWithAlpha(Texture2D& texture, int width, int height, const std::function<uint8_t(int, int)>& alpha)
{
    EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = ColorRGBA32(255, 255, 255, alpha(x, y));
    texture.SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
}

// A mask texture: '#' opaque, anything else transparent; the first text row
// is the top row of the texture.
inline void InitMaskTexture(Texture2D& texture, const std::vector<const char*>& rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(std::strlen(rows[0]));
    InitTextureWithAlpha(texture, width, height, [&](int x, int y) { return rows[height - 1 - y][x] == '#' ? 255 : 0; });
}

// A recording device as the process's device; every texture made here is
// destroyed when the test ends.
class SpriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSpriteClassesForTests();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetGfxDevice(nullptr);
    }

    // An RGBA32 texture whose pixel (x, y) has alpha alpha(x, y); rows bottom up.
    Texture2D& MakeTexture(int width, int height, const std::function<uint8_t(int, int)>& alpha)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->SetName("T");
        m_Objects.push_back(texture);
        InitTextureWithAlpha(*texture, width, height, alpha);
        return *texture;
    }
    Texture2D& MakeMaskTexture(const std::vector<const char*>& rows)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->SetName("T");
        m_Objects.push_back(texture);
        InitMaskTexture(*texture, rows);
        return *texture;
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Object*> m_Objects;
};
