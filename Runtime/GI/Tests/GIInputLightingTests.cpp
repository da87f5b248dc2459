/*
 * Follows albedo from a stubbed meta pass through a synchronous realtime GI update into the kit's
 * input lighting, and reads the result back as a debug texture and as raw bytes. A system has to
 * be added and synced before the update, since the update is what submits its albedo. The stub
 * paints uniform grey, so each lit point has the same expected value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Runtime/GI/GIRuntimeTextures.h"
#include "Runtime/GI/GISystemVisualisation.h"
#include "Runtime/GI/Tests/EnlightenRuntimeManagerTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

namespace
{
using namespace gi_runtime_test;

// Stands in for rendering: a texel is 8 bytes for emission and 4 for albedo, so the fill covers
// width x height x that size. Zero emission keeps it from adding to the albedo's grey.
bool GreyMetaPass(const EnlightenSceneMapping&, const Hash128&, const GISystemData&, int32_t width, int32_t height, bool emission, void* out)
{
    std::memset(out, emission ? 0 : 0x80, static_cast<size_t>(width) * height * (emission ? 8 : 4));
    return true;
}

class GIInputLightingTest : public EnlightenRuntimeManagerTest
{
protected:
    // Builds a fresh texture on each call and copies mip 0 out. Without a texture the result is
    // empty, which the callers' size assertion turns into a failure.
    std::vector<ColorRGBA32> InputTexels()
    {
        GITextureReference texture = CreateGIDebugTexture(Manager(), Input(1), kGITextureInputWorkspace);
        std::vector<ColorRGBA32> texels;
        if (texture.Get() == nullptr)
            return texels;
        texels.resize(static_cast<size_t>(texture.Get()->GetDataWidth()) * texture.Get()->GetDataHeight());
        EXPECT_TRUE(texture.Get()->GetPixels32(0, texels.data(), static_cast<int>(texels.size())));
        return texels;
    }
    Seam<GIMetaPassServices>::ScopedOverride m_MetaPassSeam{GIMetaPassServices{&GreyMetaPass}};
};

// The input-workspace texture shows each point lit by the kit's copy of
// the system's input lighting: black before any albedo reached the kit,
// the albedo's grey after.
TEST_F(GIInputLightingTest, TheInputWorkspaceTextureShowsTheKitsInputLightingOfEachPoint)
{
    AddSystem(Input(1), Data(1), 0, true);
    Manager().SetProcessorCount(4);
    LoadAndSync();
    const int32_t points = kSystemSize * kSystemSize;
    std::vector<ColorRGBA32> texels = InputTexels();
    ASSERT_GE(texels.size(), static_cast<size_t>(points));
    for (int32_t i = 0; i < points; ++i)
        ASSERT_EQ(texels[i], ColorRGBA32(0, 0, 0, 255)) << i;

    // Synchronous mode is set first, so that the results can be read as soon as the update
    // returns.
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    ASSERT_EQ(Manager().GetAlbedoSubmissionCount(), 1);
    texels = InputTexels();
    ASSERT_GE(texels.size(), static_cast<size_t>(points));
    for (int32_t i = 0; i < points; ++i)
        ASSERT_EQ(texels[i], ColorRGBA32(0x80, 0x80, 0x80, 255)) << i;
    // The texture may have more texels than points; the spare ones have alpha 0, where a black
    // point has 255.
    for (size_t i = static_cast<size_t>(points); i < texels.size(); ++i)
        ASSERT_EQ(texels[i], ColorRGBA32(0, 0, 0, 0)) << "past the points " << i;
}

TEST_F(GIInputLightingTest, TheKitCopiesOnlyIntoABufferOfTheSystemsSize)
{
    AddSystem(Input(1), Data(1), 0, true);
    LoadAndSync();
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    const GISystemData* data = Manager().FindSystemData(Data(1));
    ASSERT_NE(data, nullptr);
    const int32_t bytes = Enlighten::CalcAlbedoBufferSize(data->inputWorkspace);
    // Four spare zero bytes past the end catch a copy that runs over.
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes) + 4, 0);
    EXPECT_FALSE(Manager().CopySystemInputLighting(Data(1), buffer.data(), bytes - 4));
    EXPECT_FALSE(Manager().CopySystemInputLighting(Data(2), buffer.data(), bytes)) << "not registered";
    ASSERT_TRUE(Manager().CopySystemInputLighting(Data(1), buffer.data(), bytes));
    // The texels start after the header, so this is the first byte of the first one.
    EXPECT_EQ(buffer[Enlighten::kTexelBufferHeaderBytes], 0x80);
    EXPECT_EQ(buffer[static_cast<size_t>(bytes)], 0) << "nothing past the buffer";
}
} // namespace
