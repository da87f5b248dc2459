/*
 * Checks how InitMetalCaps derives a GraphicsCaps from a device profile, an OS version and the
 * process environment. CapsOf runs one such setup on a fresh device, and the tests vary one kind
 * of input at a time and compare limits, flags and format bits. Setup writes to the console, so
 * each test installs a ConsoleLines first, and some of them compare the captured lines too.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalCaps.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// The hook keeps the object's address until the destructor clears it, so an instance must outlive
// the CapsOf calls it watches.
class ConsoleLines
{
public:
    ConsoleLines() { SetConsoleHook(&Write, this); }
    ~ConsoleLines() { SetConsoleHook(nullptr, nullptr); }
    std::vector<std::string> lines;

private:
    static bool Write(void* self, const char* format, va_list args)
    {
        char text[512];
        // Output is limited to the buffer, so a stored line has at most 511 characters.
        std::vsnprintf(text, sizeof(text), format, args);
        static_cast<ConsoleLines*>(self)->lines.push_back(text);
        return true;
    }
};

// The caps are returned by value and the device is released on return, so a test compares plain
// results. Inputs other than the OS version keep their defaults.
GraphicsCaps CapsOf(const mtl::DeviceProfile& profile, uint32_t osVersion)
{
    mtl::Ref<mtl::Device> device = mtl::Device::Create(profile);
    GraphicsCaps caps;
    MetalCapsInputs inputs;
    inputs.osVersion = osVersion;
    InitMetalCaps(caps, *device, inputs);
    return caps;
}

// The version matters only when the name contains "intel" in some letter case: 101303 is refused
// and 101304 accepted, while the other GPU gets 32-bit indices at 90000 already.
TEST(MetalCapsTest, IntelGpusGet32BitIndicesFromOsVersion101304InAnyLetterCase)
{
    ConsoleLines console;
    struct Case
    {
        const char* name;
        uint32_t os;
        bool has32Bit;
    } cases[] = {
        {"Intel Iris", 101303, false}, {"INTEL HD", 101303, false}, {"my intel gpu", 101304, true},
        {"Intel Iris", 120000, true},  {"Apple A9", 90000, true},
    };
    for (const Case& c : cases)
    {
        mtl::DeviceProfile profile;
        profile.name = c.name;
        EXPECT_EQ(CapsOf(profile, c.os).has32BitIndexBuffer, c.has32Bit) << c.name << " " << c.os;
    }
    // Each case adds lines, so the front one belongs to the first case.
    EXPECT_EQ(console.lines.front(), "Initializing Metal device caps: Intel Iris\n");
}

TEST(MetalCapsTest, MaximumTextureSizeFollowsTheFamilies)
{
    ConsoleLines console;
    // Only fam1v3 without fam3v1 lowers the limit to 8192. With both set the newer family wins,
    // and with neither the limit is 16384 as well.
    struct Case
    {
        bool fam1v3, fam3v1;
        int32_t size;
    } cases[] = {{false, false, 16384}, {true, false, 8192}, {true, true, 16384}, {false, true, 16384}};
    for (const Case& c : cases)
    {
        mtl::DeviceProfile profile;
        profile.gpuFamily1v3 = c.fam1v3;
        profile.gpuFamily3v1 = c.fam3v1;
        const GraphicsCaps caps = CapsOf(profile, 120000);
        EXPECT_EQ(caps.maxTextureSize, c.size) << c.fam1v3 << c.fam3v1;
        EXPECT_EQ(caps.maxCubeMapSize, c.size);
        EXPECT_EQ(caps.maxRenderTextureSize, c.size);
        // gpuFamily3v2 keeps the profile's default here, so it is part of the expected value: the
        // reset is needed only when both family 3 flags are off.
        EXPECT_EQ(caps.metal.needsMSAAFlagReset, !c.fam3v1 && !profile.gpuFamily3v2);
    }
}

// The variable is read again on every setup, so changing it between calls takes effect at once.
// "0" turns splitting off and "3" turns it on.
TEST(MetalCapsTest, SplittingFollowsTheEnvironmentAndSaysSo)
{
    ConsoleLines console;
    ::setenv("VELTO_METAL_SPLITTING_CB_COMMITS", "0", 1);
    EXPECT_FALSE(CapsOf({}, 120000).metal.splitCommandBufferCommits);
    ::setenv("VELTO_METAL_SPLITTING_CB_COMMITS", "3", 1);
    EXPECT_TRUE(CapsOf({}, 120000).metal.splitCommandBufferCommits);
    ::unsetenv("VELTO_METAL_SPLITTING_CB_COMMITS");
    EXPECT_FALSE(CapsOf({}, 120000).metal.splitCommandBufferCommits);
    // Three setups give five lines, since the splitting line appears only while the variable is
    // set.
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Initializing Metal device caps: Velto Memory GPU\n",
                                                       "Metal command buffer splitting enabled: 0",
                                                       "Initializing Metal device caps: Velto Memory GPU\n",
                                                       "Metal command buffer splitting enabled: 1",
                                                       "Initializing Metal device caps: Velto Memory GPU\n"}));
}
TEST(MetalCapsTest, TheFormatTableFollowsSampleCountsAndFamilies)
{
    ConsoleLines console;
    // The caps table is indexed by graphics format, so these two helpers turn texture and render
    // texture format numbers into its linear index.
    const auto textureFormat = [](int format) {
        return static_cast<int>(TextureFormatToGraphicsFormat(static_cast<TextureFormat>(format)).linear);
    };
    const auto renderFormat = [](int format) {
        return static_cast<int>(RenderTextureFormatToGraphicsFormat(static_cast<RenderTextureFormat>(format)).linear);
    };
    const GraphicsCaps full = CapsOf({}, 120000);
    // 0xF19 is 0xF00 for the four sample counts plus 0x19, in which 0x1 stands for sampling and
    // 0x8 for rendering.
    EXPECT_EQ(full.formatCaps[0], 0xF19u) << "every sample count, sample, render and the base bits";
    EXPECT_EQ(full.formatCaps[144], 0xF99u) << "and 0x80 for a format whose description has flag 0x10";
    EXPECT_EQ(full.formatCaps[52] & 0x1E10u, 0u);
    EXPECT_EQ(full.formatCaps[41] & 0x10u, 0u);
    EXPECT_EQ(full.formatCaps[92] & 0x9u, 0x9u);
    EXPECT_NE(full.formatCaps[textureFormat(4)] & 1u, 0u) << "texture format 4 samples";
    EXPECT_NE(full.formatCaps[textureFormat(48)] & 1u, 0u) << "family 2 formats with family 2";
    EXPECT_NE(full.formatCaps[renderFormat(26)] & 0x8u, 0u) << "family 3 v2 render formats with it";

    mtl::DeviceProfile older;
    older.gpuFamily2v1 = older.gpuFamily3v2 = false;
    // Bit n stands for n samples. Counts 1 and 4 appear in the table as 0x100 and 0x400, so entry
    // 0 drops from 0xF19 to 0x500 + 0x19 = 0x519.
    older.sampleCounts = (1u << 1) | (1u << 4);
    const GraphicsCaps caps = CapsOf(older, 120000);
    EXPECT_EQ(caps.formatCaps[0], 0x519u);
    EXPECT_EQ(caps.formatCaps[textureFormat(48)] & 1u, 0u);
    EXPECT_EQ(caps.formatCaps[renderFormat(26)] & 0x8u, 0u);
    EXPECT_EQ(caps.formatCaps[textureFormat(10)] & 1u, 0u) << "texture format 10 is never sampled";
}
} // namespace
