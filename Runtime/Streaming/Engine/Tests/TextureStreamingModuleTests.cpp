/*
 * Tests the texture side of the module and its life cycle. Textures are made through the fixture,
 * and the manager's counts, indices and memory totals show whether they joined as streaming or
 * non-streaming. Quality settings are applied through the seam, as the engine would do, and the
 * number of mips to skip is read back through the texture seam. The last test stops the module and
 * checks that its entry points cope with that.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Streaming/Engine/TextureStreamingModule.h"
#include "Runtime/Streaming/Engine/Tests/TextureStreamingModuleTestSupport.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

TEST_F(TextureStreamingModuleTest, TwoDTexturesJoinAndLeaveTheManager)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    ASSERT_NE(manager, nullptr);
    // The priority of 300 is above the range and is read back as 127 below.
    Texture2D& streamed = NewMippedTexture(true, 300);
    Texture2D& plain = NewMippedTexture(false);
    StreamingTextureClient* client = GetStreamingTextureClient(streamed);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetStreamingIndex(), 0);
    EXPECT_EQ(manager->GetData().liveTextureCount, 1);
    EXPECT_EQ(manager->GetData().textures[0].texelCount, 256.0f * 128.0f);
    EXPECT_EQ(manager->GetData().textures[0].priority, 127);
    EXPECT_EQ(manager->GetNonStreamingTextureCount(), 1u);
    // The first level alone is 256 x 128 x 4 = 131072 bytes, and the smaller mips come on top,
    // hence greater than and not equal.
    EXPECT_GT(manager->GetNonStreamedMemory(), 256u * 128u * 4u) << "the plain texture's chain";
    EXPECT_EQ(GetStreamingTextureClient(plain)->GetStreamingIndex(), 0) << "first of the non-streaming list";

    // Without a resource file the texture cannot load other mips.
    EXPECT_FALSE(client->RequestMipLevel(1));

    // Re-made data joins again; destruction leaves.
    EXPECT_TRUE(streamed.InitTexture(64, 64, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
    // The client is fetched again and its index read anew, because joining again may give the
    // texture another place.
    client = GetStreamingTextureClient(streamed);
    EXPECT_EQ(manager->GetData().liveTextureCount, 1);
    EXPECT_EQ(manager->GetData().textures[static_cast<size_t>(client->GetStreamingIndex())].texelCount, 64.0f * 64.0f);
    Destroy(streamed);
    Destroy(plain);
    EXPECT_EQ(manager->GetData().liveTextureCount, 0);
    EXPECT_EQ(manager->GetNonStreamingTextureCount(), 0u);
    EXPECT_EQ(manager->GetNonStreamedMemory(), 0u);
}

TEST_F(TextureStreamingModuleTest, TheQualityLevelSwitchesStreamingAndLoadsSkipTheReduction)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    ASSERT_NE(GetQualitySettingsServices().applyStreamingSettings, nullptr);
    Texture2D& loaded = NewMippedTexture(true);
    EXPECT_EQ(GetTextureServices().streamingMipsToSkip(), 0) << "streaming off";

    GetQualitySettingsServices().applyStreamingSettings(true, 64ull * 1024 * 1024, 7);
    EXPECT_TRUE(manager->IsStreamingEnabled());
    EXPECT_EQ(manager->GetMemoryBudget(), 64ull * 1024 * 1024);
    EXPECT_EQ(manager->GetRenderersPerBatch(), 7);
    // Without a quality level the module's own fallback is also 2.
    EXPECT_EQ(GetTextureServices().streamingMipsToSkip(), 2) << "the built-in level's reduction";
    // The skip applies to loads made from now on; a texture that already has its full chain still
    // reports mip 0.
    EXPECT_EQ(manager->GetLoadedMip(GetStreamingTextureClient(loaded)->GetStreamingIndex()), 0) << "loaded before: full";
    UpdateTextureStreamingManager();

    // Without device support nothing streams.
    GetQualitySettingsServices().applyStreamingSettings(false, 64ull * 1024 * 1024, 7);
    GetGraphicsCaps().hasMipStreaming = false;
    GetQualitySettingsServices().applyStreamingSettings(true, 64ull * 1024 * 1024, 7);
    EXPECT_FALSE(manager->IsStreamingEnabled());
    EXPECT_EQ(GetTextureServices().streamingMipsToSkip(), 0);
}

TEST_F(TextureStreamingModuleTest, StoppingEmptiesTheSeams)
{
    StopTextureStreaming();
    EXPECT_EQ(GetTextureStreamingManager(), nullptr);
    EXPECT_EQ(GetTextureServices().addStreamingTexture, nullptr);
    EXPECT_EQ(GetQualitySettingsServices().applyStreamingSettings, nullptr);
    Texture2D& texture = NewMippedTexture(true);
    EXPECT_EQ(GetStreamingTextureClient(texture), nullptr);
    // Without a manager the update does nothing, so the player loop may still call it after a
    // stop.
    UpdateTextureStreamingManager();
    // Started again so that TearDown stops a running module.
    StartTextureStreaming();
}
