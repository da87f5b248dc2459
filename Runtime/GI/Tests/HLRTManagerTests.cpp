/*
 * Takes one system through an HLRTManager from allocation to removal and checks which atlas
 * outputs get marked when an update writes new output. The fixture fills a workspace and a core by
 * hand with the same id and size. The system gets its atlas, textures and solution space before
 * Update runs. At the end the system goes first, then the solution space, then the manager, after
 * which no kit block may be live.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Host/GIKit/GIDataObjects.h"
#include "Runtime/GI/GIAtlasTextures.h"
#include "Runtime/GI/GIRuntimeTextures.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/Tests/GITestAllocator.h"

namespace
{
// A 2 x 2 system whose two outputs the kit writes through the engine's
// updaters into pixels of the test.
class HLRTManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::memset(m_Workspace.systemId, 7, 16);
        Enlighten::InitRadSystemCore(m_Core);
        // Set after InitRadSystemCore, so that the initialisation cannot overwrite it. The id
        // equals the workspace's, and RemoveSystem later finds the system by it.
        std::memset(m_Core.systemId, 7, 16);
        m_Core.m_OutputWidth = 2;
        m_Core.m_OutputHeight = 2;
        // Both main blocks borrow the fixture's m_Size, 8 bytes long, so nothing here has to be
        // freed.
        m_Workspace.m_MainBlock.m_DataStart = m_Size;
        m_Workspace.m_MainBlock.m_Length = sizeof(m_Size);
        m_Core.m_MainBlock.m_DataStart = m_Size;
        m_Core.m_MainBlock.m_Length = sizeof(m_Size);
    }
    // The updater gets the raw pixel pointer, so the vector must have its final size before this
    // call and must not reallocate while the texture is in use.
    VeltoGPUTexture* MakeTexture(int32_t formatCode, std::vector<uint8_t>& pixels)
    {
        return CreateVeltoGPUTexture(CreateVeltoGPUTextureUpdater(formatCode, 8, 2, 2, pixels.data(), 0));
    }

    GITestAllocator m_Allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride m_AllocatorSeam{&m_Allocator};
    int32_t m_Size[2] = {2, 2};
    Enlighten::InputWorkspace m_Workspace{};
    Enlighten::RadSystemCore m_Core{};
};

TEST_F(HLRTManagerTest, ItsSystemsMarkTheirAtlasOutputsWhenTheKitWritesNewOutput)
{
    HLRTManager* manager = HLRTManager::Create(Enlighten::UpdateManagerProperties());
    ASSERT_NE(manager, nullptr);
    auto* system = dynamic_cast<AtlasedSystem*>(manager->AllocateSystem(&m_Workspace, nullptr, 1));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetAtlas(), nullptr);
    ASSERT_TRUE(manager->AddSystem(system));

    GIAtlasTextures atlas;
    // Starting at 2 lets the test see the removal give up one use without the count reaching zero.
    atlas.useCount = 2; // this system and another
    system->SetAtlas(&atlas);
    std::vector<uint8_t> irradiancePixels(16), directionalityPixels(16);
    VeltoGPUTexture* irradiance = MakeTexture(3, irradiancePixels);
    VeltoGPUTexture* directionality = MakeTexture(3, directionalityPixels);
    ASSERT_NE(irradiance, nullptr);
    ASSERT_NE(directionality, nullptr);
    system->SetOutputTextures(irradiance, directionality);
    Enlighten::SolutionSpace* space =
        manager->AllocateSolutionSpace(&m_Core, irradiance, directionality, Enlighten::kIrradianceOutputRgbm);
    ASSERT_NE(space, nullptr);
    system->SetSolutionSpace(space);

    // Shows that the marks found below come from Update and not from the setup.
    EXPECT_FALSE(atlas.dirty[0]);
    // The kit's update solves and updates the system's output itself.
    manager->Update();
    for (int output = 0; output < 2; ++output)
    {
        EXPECT_TRUE(atlas.dirty[output]) << output;
        EXPECT_TRUE(atlas.valid[output]) << output;
    }
    // Only two output textures were set, so the third output has to stay unmarked.
    EXPECT_FALSE(atlas.dirty[2]);
    // Cleared by hand, so that a second marking without new output would show.
    atlas.dirty[0] = false;
    EXPECT_FALSE(system->UpdateOutput()); // nothing new since
    EXPECT_FALSE(atlas.dirty[0]);

    manager->RemoveSystem(Enlighten::GeoGuid::FromBytes(m_Core.systemId));
    EXPECT_EQ(atlas.useCount, 1);
    // Takes an array and a count, hence the address of the single pointer.
    manager->ReleaseSolutionSpaces(&space, 1);
    manager->Release();
    EXPECT_EQ(m_Allocator.live, 0);
}
} // namespace
