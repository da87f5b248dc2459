#include "Runtime/GI/Tests/EnlightenRuntimeManagerTestSupport.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Light/LightFalloffTable.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbesServices.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/GILights.h"
#include "Runtime/GI/GIRuntimeModule.h"
#include "Runtime/GI/GISystemVisualisation.h"
#include "Runtime/Math/LightAttenuation.h"
#include <cmath>

using namespace gi_runtime_test;

namespace
{
// Syncs an unchanged mapping twice and checks each place that could count a system double: the
// registered list, the data store, the atlas uses and the albedo queue.
TEST_F(EnlightenRuntimeManagerTest, TheSameSceneSyncedTwiceRegistersEachSystemOnce)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, true);
    LogCapture log;
    LoadAndSync();
    LoadAndSync();
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Messages()[0] : "");

    EnlightenRuntimeManager& manager = Manager();
    HLRTManager* kit = manager.FindUpdateManager();
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(manager.GetRegisteredSystems().size(), 2u);
    EXPECT_EQ(manager.GetDataStore().GetSystemCount(), 2u);
    for (uint64_t i : {1, 2})
    {
        // The manager finds the system by its data hash and the kit by its core id; both have to
        // lead to the same object.
        AtlasedSystem* system = manager.FindSystemByDataHash(Data(i));
        ASSERT_NE(system, nullptr) << i;
        EXPECT_EQ(kit->FindSystem(KitId(Input(i))), system);
        EXPECT_NE(system->GetSolutionSpace(), nullptr);
        Hash128 dataHash;
        ASSERT_TRUE(manager.GetDataHashOfId(KitId(Input(i)), dataHash));
        EXPECT_EQ(dataHash, Data(i));
    }
    // Both systems share one atlas record: one use each.
    ASSERT_EQ(manager.GetAtlases().Size(), 1u);
    const GIAtlasTextures* atlas = manager.GetAtlases().Records().begin()->second;
    // Two systems with one use each make 2; if the second sync took uses again this would be 4.
    EXPECT_EQ(atlas->useCount, 2);
    EXPECT_EQ(manager.GetPendingAlbedoUpdateCount(), 2u);
    // The atlas's outputs are published as the realtime lightmaps.
    const auto& published = m_Settings->GetSceneData().realtimeTextureIDs;
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].lightmap, GetTextureIDOrBlack(atlas->GetTexture(0)));
    EXPECT_EQ(published[0].directional, GetTextureIDOrBlack(atlas->GetTexture(1)));
    EXPECT_NE(published[0].lightmap, GetTextureIDOrBlack(nullptr));

    // The kit writes the systems' outputs into the atlas.
    kit->Update();
    // Nothing here uploads the atlas, so the dirty flag the kit's write sets is still there to be
    // seen. UpdateRealtimeGI clears it, as a later test checks.
    kit->Flush();
    EXPECT_TRUE(atlas->dirty[0]);
    EXPECT_TRUE(atlas->valid[0]);
}

TEST_F(EnlightenRuntimeManagerTest, ASystemWithoutDataFilesLogsEachReadFailureAndTheMissingDataWhileTheOthersRegister)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, false);
    LogCapture log;
    LoadAndSync();
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 2u);
    // One message per file of the missing system, then the missing data.
    size_t missingFiles = 0;
    // Counts the errors that name the second system's data hash. The count has to equal the number
    // of errors, which shows that none was about the system whose files exist.
    for (const std::string& error : errors)
        missingFiles += error.find(Hash128ToString(Data(2)).c_str()) != std::string::npos ? 1 : 0;
    EXPECT_EQ(missingFiles, errors.size());
    // The missing-data message is the last one, since it can only be known after the file reads
    // have failed.
    EXPECT_EQ(
        errors.back(),
        std::string(Format("Error adding Enlighten system data: %s. RadiosityData is missing.", Hash128ToString(Data(2)).c_str()).c_str()));
    EXPECT_EQ(errors.size(), 7u); // six files, one message each
    EXPECT_NE(Manager().FindSystemByDataHash(Data(1)), nullptr);
    EXPECT_EQ(Manager().FindSystemByDataHash(Data(2)), nullptr);
    EXPECT_EQ(Manager().GetRegisteredSystems().size(), 1u);
}

// Shrinks the mapping from two systems to one and then to none. A sync removes what the mapping no
// longer lists from the manager, the kit, the data store and the id table together.
TEST_F(EnlightenRuntimeManagerTest, SystemsTheMappingNoLongerWantsAreRemovedWithTheirDataAndAtlasUse)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, true);
    LoadAndSync();
    // The pointer is kept across both syncs. That works because a sync only lowers the use count,
    // to 1 and then 0, and leaves the record for a later UpdateRealtimeGI to release.
    const GIAtlasTextures* atlas = Manager().GetAtlases().Records().begin()->second;
    Mapping().GetSystems().erase(Mapping().GetSystems().begin() + 1);
    Manager().SyncSceneData(3, "", Mapping());
    EXPECT_EQ(Manager().GetRegisteredSystems().size(), 1u);
    EXPECT_EQ(Manager().FindSystemByDataHash(Data(2)), nullptr);
    EXPECT_EQ(Manager().FindUpdateManager()->FindSystem(KitId(Input(2))), nullptr);
    EXPECT_EQ(Manager().GetDataStore().FindSystem(Data(2)), nullptr);
    EXPECT_EQ(atlas->useCount, 1);
    Hash128 dataHash;
    EXPECT_FALSE(Manager().GetDataHashOfId(KitId(Input(2)), dataHash));

    Mapping().GetSystems().clear();
    Manager().SyncSceneData(3, "", Mapping());
    EXPECT_TRUE(Manager().GetRegisteredSystems().empty());
    EXPECT_EQ(atlas->useCount, 0);
    EXPECT_EQ(Manager().GetDataStore().GetSystemCount(), 0u);
}

TEST_F(EnlightenRuntimeManagerTest, ASecondSystemWithARegisteredKitIdIsRefusedAndTheFirstStays)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(1), Data(2), 1, true); // same core id, other data
    LogCapture log;
    LoadAndSync();
    // (Each sync of the scene tries the refused one again.)
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 1u);
    // The test does not fix which of the two systems wins: whichever is missing under its data
    // hash is the refused one, and every error has to name it.
    const Hash128 refused = Manager().FindSystemByDataHash(Data(1)) != nullptr ? Data(2) : Data(1);
    for (const std::string& error : errors)
        EXPECT_EQ(
            error,
            std::string(
                Format("Error adding Enlighten system %s: Failed to add system to manager.", Hash128ToString(refused).c_str()).c_str()));
    const Hash128 kept = refused == Data(2) ? Data(1) : Data(2);
    AtlasedSystem* system = Manager().FindSystemByDataHash(kept);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Manager().FindUpdateManager()->FindSystem(KitId(Input(1))), system);
    // Runs the kit after the refusal, so that anything left behind by the refused system would be
    // used here.
    Manager().FindUpdateManager()->Update();
    Manager().FindUpdateManager()->Flush();
}

// Column 2 starts at 2 * 8 = 16 while the atlas covers x 0 to 15, so there is no place for the
// system's output.
TEST_F(EnlightenRuntimeManagerTest, ASystemOutsideItsAtlasFailsToGetItsTexturePointer)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 2, true); // at x 16: outside the 16 x 16 atlas
    LogCapture log;
    LoadAndSync();
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 1u);
    for (const std::string& error : errors)
        EXPECT_EQ(error, std::string(Format("Error adding Enlighten system %s: Failed to get the system texture pointer.",
                                            Hash128ToString(Data(2)).c_str())
                                         .c_str()));
    EXPECT_EQ(Manager().FindUpdateManager()->FindSystem(KitId(Input(2))), nullptr);
    // One use, for the first system alone: the failed registration must not keep a use, or the
    // atlas could never drop to zero and be released.
    EXPECT_EQ(Manager().GetAtlases().Records().begin()->second->useCount, 1);
}

TEST_F(EnlightenRuntimeManagerTest, TheOutputFormatChoosesTheKitFormats)
{
    struct Case
    {
        TextureFormat format;
        int32_t code;
        int32_t kitFormat;
    };
    for (const Case& c : {Case{kTexFormatRGBA32, 3, 6}, Case{kTexFormatRGB9E5Float, 11, 5}})
    {
        SetGIIrradianceOutputFormat(c.format);
        // A new manager for each case, made after the format is set, so that it takes up that
        // format.
        EnlightenRuntimeManager manager;
        manager.SetProcessorCount(1);
        ASSERT_NE(manager.GetUpdateManager(), nullptr);
        EXPECT_EQ(manager.GetOutputTextureFormat(), c.format);
        EXPECT_EQ(GetGIOutputFormatCode(manager.GetOutputTextureFormat()), c.code);
        EXPECT_EQ(GetGIKitIrradianceOutputFormat(manager.GetOutputTextureFormat()), c.kitFormat);
    }
    // A system registers in each format (the kit refuses an updater of the
    // wrong code).
    AddSystem(Input(1), Data(1), 0, true);
    // The loop leaves RGB9E5 as the current format, and the fixture's manager is first made by the
    // sync below, so the system registers in that format.
    LogCapture log;
    LoadAndSync();
    EXPECT_NE(Manager().FindSystemByDataHash(Data(1)), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError), 0u);
}

// Follows the probe output buffer through three syncs: the first sizes it, the second finds the
// same sets and must leave it in place, and the third meets a set that has no data files.
TEST_F(EnlightenRuntimeManagerTest, ProbeSetsWriteIntoTheProbeOutputWhichIsResizedOnlyWhenTheSetsChange)
{
    AddProbeSet(Data(7));
    AddProbeSet(Data(8)); // not among the light probes: quietly left out
    g_HasLightProbes = true;
    g_Ranges.probeCount = kProbes + 2;
    // The set starts at probe 2 and has 4 probes, so it covers 2 to 5 and exactly fills the output
    // of 6.
    g_Ranges.ranges.push_back({Data(7), 2});
    LogCapture log;
    LoadAndSync();
    EXPECT_EQ(log.Count(kLogTypeError), 0u);
    EXPECT_NE(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
    EXPECT_EQ(Manager().FindProbeSetByDataHash(Data(8)), nullptr);
    EXPECT_EQ(Manager().GetProbeOutputCount(), kProbes + 2);
    // The raw address is remembered because a resize could move the buffer, and the kit writes
    // through pointers into it.
    const float* buffer = Manager().GetProbeOutput().data();
    EXPECT_EQ(g_Coefficients, buffer);
    EXPECT_EQ(g_CoefficientCount, kProbes + 2);

    // Unchanged sets: the kit keeps writing into the same buffer.
    LoadAndSync();
    EXPECT_EQ(Manager().GetProbeOutput().data(), buffer);
    Manager().FindUpdateManager()->Update();
    Manager().FindUpdateManager()->Flush();
    EXPECT_GT(Manager().FindProbeSetByDataHash(Data(7))->GetOutputUpdateCounter(), 0);

    // A probe set without its data is reported.
    g_Ranges.ranges.push_back({Hash128(9, 9), 0});
    // The hash is now in both the light probe ranges and the mapping, but no files were written
    // for it. Being among the light probes is what makes it an error, where Data(8) was left out
    // quietly.
    Mapping().GetProbesets().push_back(Hash128(9, 9));
    LoadAndSync();
    EXPECT_EQ(
        log.Messages(kLogTypeError).back(),
        std::string(Format("Error adding Enlighten probeset %s: Data not available.", Hash128ToString(Hash128(9, 9)).c_str()).c_str()));
    EXPECT_NE(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
}

TEST_F(EnlightenRuntimeManagerTest, WorkersSolveTheRegisteredSystemsAndClearLeavesNothing)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, true);
    // Set before the first sync, which is what makes the kit's manager, so the kit starts with
    // this count instead of the fixture's 1.
    Manager().SetProcessorCount(4);
    LoadAndSync();
    HLRTManager* kit = Manager().FindUpdateManager();
    ASSERT_NE(kit, nullptr);
    for (int i = 0; i < 3; ++i)
        kit->Update();
    kit->Flush();
    EXPECT_EQ(Manager().GetRegisteredSystems().size(), 2u);
    // Comes after the Flush above, so the solving is finished before the systems and their atlas
    // go.
    Manager().Clear();
    EXPECT_TRUE(Manager().GetRegisteredSystems().empty());
    EXPECT_EQ(Manager().GetAtlases().Size(), 0u);
    EXPECT_EQ(Manager().GetDataStore().GetSystemCount(), 0u);
    EXPECT_EQ(Manager().GetPendingAlbedoUpdateCount(), 0u);
}
} // namespace

namespace
{
TEST_F(EnlightenRuntimeManagerTest, AProbeSetWhoseProbesRunPastTheLightProbesIsRefused)
{
    AddProbeSet(Data(7));
    g_HasLightProbes = true;
    g_Ranges.probeCount = kProbes + 2;
    // 3 + 4 = 7 is one more than the 6 probes there are. The start of 2 in the earlier probe test
    // is the last one that fits.
    g_Ranges.ranges.push_back({Data(7), 3}); // probes 3 to 6 of 6
    LogCapture log;
    LoadAndSync();
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_GE(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              std::string(
                  Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", Hash128ToString(Data(7)).c_str()).c_str()));
    EXPECT_EQ(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
}
} // namespace

TEST(GIRuntimeModuleTest, ASceneDataFolderIsBesideTheSceneUnderGIWithTheScenesName)
{
    struct Case
    {
        const char* path;
        const char* folder;
    };
    // Only the last extension of the file name is removed, so "Lit.v2.scene" keeps "Lit.v2". A dot
    // in a folder name does not count: "Assets/a.b/Lit" has no extension to remove.
    for (const Case& c : {Case{"Assets/Scenes/Lit.scene", "Assets/Scenes/GI/Lit"}, Case{"Lit.scene", "GI/Lit"},
                          Case{"Assets/a.b/Lit", "Assets/a.b/GI/Lit"}, Case{"Assets/Lit.v2.scene", "Assets/GI/Lit.v2"}})
        EXPECT_EQ(std::string(GetGISceneDataFolder(c.path).c_str()), c.folder) << c.path;
}

// Probes refreshed on awake wait on the module's manager: converged without
// systems, not while a newly registered system has not been solved.
TEST_F(EnlightenRuntimeManagerTest, ReflectionProbesAskTheModulesManagerWhetherGIConverged)
{
    // The hook is null before the module starts and null again after it stops, so it never
    // outlives the manager it asks.
    EXPECT_EQ(GetReflectionProbesServices().isRealtimeGIConverged, nullptr);
    GIRuntimeModuleInit();
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    ASSERT_NE(manager, nullptr);
    // A plain function pointer with no context argument, so it has to reach the manager through
    // the module.
    bool (*converged)() = GetReflectionProbesServices().isRealtimeGIConverged;
    ASSERT_NE(converged, nullptr);
    EXPECT_TRUE(converged());
    AddSystem(Input(1), Data(1), 0, true);
    // The module owns this manager. The fixture's Manager() would make a second one, so the
    // processor count, the load and the sync are done here by hand.
    manager->SetProcessorCount(1);
    manager->LoadSceneData(3, m_Folder.c_str(), Mapping());
    manager->SyncSceneData(3, "", Mapping());
    ASSERT_NE(manager->FindSystemByDataHash(Data(1)), nullptr);
    // The system is registered, but no kit update has run since, so there is no solution to call
    // converged.
    EXPECT_FALSE(manager->IsConverged());
    EXPECT_FALSE(converged());
    GIRuntimeModuleShutdown();
    EXPECT_EQ(GetReflectionProbesServices().isRealtimeGIConverged, nullptr);
}

// The engine's clean-up deletes the atlas textures the kit's workers write
// into: the module stops the workers first, and a later update makes the kit
// manager again.
TEST_F(EnlightenRuntimeManagerTest, TheKitsWorkersStopBeforeTheEnginesCleanUpDeletesItsObjects)
{
    GIRuntimeModuleInit();
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    ASSERT_NE(manager, nullptr);
    AddSystem(Input(1), Data(1), 0, true);
    // More than the fixture's one processor, so that the kit has workers to stop.
    manager->SetProcessorCount(2);
    manager->LoadSceneData(3, m_Folder.c_str(), Mapping());
    manager->SyncSceneData(3, "", Mapping());
    // GetUpdateManager makes the kit's manager when there is none, while FindUpdateManager only
    // looks. The checks after the clean-up need that difference: Find has to return null first,
    // and then Get makes a new one.
    ASSERT_NE(manager->GetUpdateManager(), nullptr);
    GetGlobalCallbacks().beforeCleanup.Invoke();
    EXPECT_EQ(manager->FindUpdateManager(), nullptr) << "the kit's workers still run when the objects go";
    EXPECT_NE(manager->GetUpdateManager(), nullptr);
    // Has to run before TearDown, which expects no live allocations.
    GIRuntimeModuleShutdown();
}

namespace
{
int g_MetaPassRenders = 0;
// Stands in for the meta pass: it counts the call and fills the output with a fixed byte. A texel
// takes 8 bytes for emission and 4 otherwise, so an 8 x 8 target gets 512 or 256 bytes.
bool CountingMetaPass(const EnlightenSceneMapping&, const Hash128&, const GISystemData&, int32_t width, int32_t height, bool emission,
                      void* out)
{
    ++g_MetaPassRenders;
    std::memset(out, 0x80, static_cast<size_t>(width) * height * (emission ? 8 : 4));
    return true;
}

class EnlightenRuntimeUpdateTest : public EnlightenRuntimeManagerTest
{
protected:
    void SetUp() override
    {
        EnlightenRuntimeManagerTest::SetUp();
        // The counter is global and would otherwise carry over from the test before.
        g_MetaPassRenders = 0;
    }
    Seam<GIMetaPassServices>::ScopedOverride m_MetaPassSeam{GIMetaPassServices{&CountingMetaPass}};
};

// With a budget of 0 the limit is reached at once, yet one render happens in each update, so a
// queue of two empties in two frames and cannot stall for good.
TEST_F(EnlightenRuntimeUpdateTest, ABudgetOfZeroStillRendersOneAlbedoEachFrame)
{
    AddSystem(Input(1), Data(1), 0, true);
    AddSystem(Input(2), Data(2), 1, true);
    LoadAndSync();
    ASSERT_EQ(Manager().GetPendingAlbedoUpdateCount(), 2u);
    // Replaces the unlimited budget the fixture sets for the other tests.
    m_Settings->GetWritableGISettings().realtimeUpdateBudgetMs = 0;
    Manager().FindUpdateManager()->Flush(); // the kit is not busy
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(g_MetaPassRenders, 1);
    EXPECT_EQ(Manager().GetPendingAlbedoUpdateCount(), 1u);
    // The kit waits while albedo is still being rendered.
    EXPECT_EQ(Manager().GetKitUpdateCount(), 0u);
    // The second update also has to find the kit idle, or it might not get to the second albedo.
    Manager().FindUpdateManager()->Flush();
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(g_MetaPassRenders, 2);
    EXPECT_EQ(Manager().GetPendingAlbedoUpdateCount(), 0u);
}

// The budget running out on the queue's last albedo leaves nothing to render:
// the update goes on and hands that albedo to the kit in the same frame. A
// budget of 0 runs out after every render, as a slow render does under load.
TEST_F(EnlightenRuntimeUpdateTest, AnAlbedoQueueEmptiedAsTheBudgetRunsOutGoesOnToTheKit)
{
    AddSystem(Input(1), Data(1), 0, true);
    LoadAndSync();
    HLRTManager* kit = Manager().FindUpdateManager();
    // Taken as a baseline after the sync, so the check below measures only what this update
    // submits.
    const uint32_t albedoBefore = kit->GetInputCounts().albedoUpdates;
    m_Settings->GetWritableGISettings().realtimeUpdateBudgetMs = 0;
    // In synchronous mode a single UpdateRealtimeGI carries the albedo through render, submission,
    // kit update and upload, so all the counters can be checked after one call.
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(g_MetaPassRenders, 1);
    EXPECT_EQ(Manager().GetPendingAlbedoUpdateCount(), 0u);
    EXPECT_EQ(Manager().GetAlbedoSubmissionCount(), 1);
    EXPECT_EQ(kit->GetInputCounts().albedoUpdates, albedoBefore + 1);
    EXPECT_GE(Manager().GetKitUpdateCount(), 1u);
    EXPECT_EQ(Manager().GetOutputUploadCount(), 1);
}

// Follows one system through a whole update with an unlimited budget: one render, one submission
// to the kit, at least one kit update and one upload.
TEST_F(EnlightenRuntimeUpdateTest, RenderedAlbedoReachesTheKitAndTheChangedOutputsAreUploaded)
{
    AddSystem(Input(1), Data(1), 0, true);
    LoadAndSync();
    HLRTManager* kit = Manager().FindUpdateManager();
    const uint32_t albedoBefore = kit->GetInputCounts().albedoUpdates;
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(g_MetaPassRenders, 1);
    EXPECT_EQ(Manager().GetAlbedoSubmissionCount(), 1);
    EXPECT_EQ(kit->GetInputCounts().albedoUpdates, albedoBefore + 1);
    EXPECT_GE(Manager().GetKitUpdateCount(), 1u);
    EXPECT_EQ(Manager().GetOutputUploadCount(), 1);
    const GIAtlasTextures* atlas = Manager().GetAtlases().Records().begin()->second;
    // The upload has taken the kit's output, so dirty is cleared while valid stays set; the atlas
    // keeps contents that can be used.
    EXPECT_FALSE(atlas->dirty[0]);
    EXPECT_TRUE(atlas->valid[0]);
    EXPECT_EQ(Manager().GetSystemParameters().m_Revision, 2);
}

// Counts the updates that told the GI output's consumer of a change.
class CountingOutputConsumer : public IGIOutputConsumer
{
public:
    void* OnGIOutputChanged() override
    {
        ++notified;
        // Returning itself lets a test recognise which consumer a notification reached.
        return this;
    }
    int notified = 0;
};

TEST_F(EnlightenRuntimeUpdateTest, TheOutputsConsumerHearsOfUploadedOutputsOnly)
{
    CountingOutputConsumer consumer;
    // Declared after the consumer, so the override ends before the object it points to is
    // destroyed.
    Seam<IGIOutputConsumer>::ScopedOverride installed(&consumer);
    ASSERT_NE(Manager().GetUpdateManager(), nullptr);
    Manager().SetSynchronousMode(true);
    // An update with no systems uploads nothing, so the consumer must hear nothing.
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(consumer.notified, 0);

    AddSystem(Input(1), Data(1), 0, true);
    LoadAndSync();
    Manager().UpdateRealtimeGI();
    ASSERT_EQ(Manager().GetOutputUploadCount(), 1);
    EXPECT_EQ(consumer.notified, 1);
    // This call notifies the consumer once more, so it has to come after the count is checked.
    EXPECT_EQ(NotifyGIOutputConsumers(), &consumer);
}

TEST_F(EnlightenRuntimeUpdateTest, SynchronousModeWithoutSystemsRunsOneKitUpdate)
{
    // No system is loaded that would bring the kit's manager into being, so it is made here;
    // FindUpdateManager below would otherwise return null.
    ASSERT_NE(Manager().GetUpdateManager(), nullptr);
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    // The manager's own count and the kit's count have to agree on a single update.
    EXPECT_EQ(Manager().GetKitUpdateCount(), 1u);
    EXPECT_EQ(Manager().FindUpdateManager()->GetUpdateCount(), 1u);
    EXPECT_TRUE(Manager().IsConverged());
}

TEST_F(EnlightenRuntimeUpdateTest, AnAtlasNoSystemUsesIsReleasedByTheNextUpdate)
{
    AddSystem(Input(1), Data(1), 0, true);
    LoadAndSync();
    ASSERT_EQ(Manager().GetAtlases().Size(), 1u);
    Mapping().GetSystems().clear();
    Manager().SyncSceneData(3, "", Mapping());
    // The sync has taken the last use away but the record is still there. Releasing is left to the
    // update, so the size goes from 1 to 0 only after UpdateRealtimeGI.
    EXPECT_EQ(Manager().GetAtlases().Size(), 1u);
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(Manager().GetAtlases().Size(), 0u);
}
} // namespace

namespace
{
TEST(GIEnvironmentTest, AFlatSkyFillsEveryTexelWithItsLinearColour)
{
    GIAmbientInput ambient;
    ambient.mode = 3;
    ambient.sky = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
    // Six faces of 2 x 2 texels with 4 channels make 96 floats. They start at -1, which no
    // expected value equals, so a texel that was never written shows up.
    std::vector<float> faces(6 * 2 * 2 * 4, -1.0f);
    ASSERT_TRUE(ProcessSkybox(ambient, 2, faces.data()));
    for (size_t i = 0; i < faces.size(); i += 4)
    {
        // 0.5 is taken as an sRGB value: ((0.5 + 0.055) / 1.055) to the power 2.4 is about
        // 0.21404.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(faces[i + c], 0.214041f, 1e-6f) << i;
        EXPECT_EQ(faces[i + 3], 1.0f);
    }
}

TEST(GIEnvironmentTest, TrilightFacesTakeTheirColoursThroughFourBytes)
{
    GIAmbientInput ambient;
    ambient.mode = 1;
    ambient.sky = ColorRGBAf{1, 0, 0, 1};
    ambient.equator = ColorRGBAf{0.5f, 0.5f, 0.5f, 1};
    ambient.ground = ColorRGBAf{0, 0, 1, 1};
    float faces[6 * 4];
    ASSERT_TRUE(ProcessSkybox(ambient, 1, faces));
    // At resolution 1 a face is one texel of 4 floats, so face 2 starts at float 8 and face 3,
    // used for the ground below, at float 12.
    const float* up = faces + 2 * 4;
    EXPECT_EQ(up[0], 1.0f);
    EXPECT_EQ(up[1], 0.0f);
    EXPECT_EQ(up[2], 0.0f);
    EXPECT_EQ(up[3], 1.0f);
    // Float 14 is the blue channel of face 3, and the ground colour is pure blue.
    EXPECT_EQ(faces[3 * 4 + 2], 1.0f); // -Y the ground
    // The equator's 0.5 is byte 128 first.
    EXPECT_NEAR(faces[0], GIColorToLinear(128 / 255.0f), 1e-6f);
}

TEST(GIEnvironmentTest, TheEnvironmentHashFollowsTheAmbientColours)
{
    GIAmbientInput black;
    Hash128 onlyMode;
    const int32_t mode = 3;
    const uint32_t constant = 0x0C02D526;
    HashGIValue(onlyMode, &mode, 4);
    HashGIValue(onlyMode, &constant, 4);
    // An input with its default colours has to hash exactly like the mode followed by the
    // constant, so no colour is mixed in. The order of the two calls above is part of the expected
    // value.
    EXPECT_EQ(ComputeEnvironmentHash(black), onlyMode);
    GIAmbientInput grey = black;
    grey.sky = ColorRGBAf{0.5f, 0.5f, 0.5f, 1};
    EXPECT_NE(ComputeEnvironmentHash(grey), onlyMode);
    GIAmbientInput trilight = grey;
    // Mode 1 also uses the ground colour, so changing nothing but its blue has to change the hash.
    trilight.mode = 1;
    const Hash128 before = ComputeEnvironmentHash(trilight);
    trilight.ground.b = 1;
    EXPECT_NE(ComputeEnvironmentHash(trilight), before);
}

TEST_F(EnlightenRuntimeUpdateTest, AnEnvironmentHashOfZeroClearsTheKitsEnvironmentOnce)
{
    // Makes the kit's manager, since no scene is loaded here to do it.
    HLRTManager* kit = Manager().GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI(); // zero, as last sent
    EXPECT_EQ(kit->GetInputCounts().environmentClears, 0u);
    // Forgets what was sent last, so the next update sends the zero hash again as a clear. The
    // second update finds it already sent, which keeps the count at 1.
    Manager().InvalidateEnvironment();
    Manager().UpdateRealtimeGI();
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(kit->GetInputCounts().environmentClears, 1u);
    EXPECT_EQ(kit->GetInputCounts().environmentSets, 0u);
}
} // namespace

namespace
{
// Owns one light record for a test: created with the object and released with it. Copying is
// deleted because two copies would release the same record twice.
struct TestLight
{
    LightRenderData* data = LightRenderData::Create(kMemTempAlloc);
    explicit TestLight(int32_t type, float x = 0.0f)
    {
        data->type = type;
        // Elements 12 and 13 of the matrix hold the x and y position; every test light sits at
        // height 2.
        data->localToWorldNoScale.m_Data[12] = x;
        data->localToWorldNoScale.m_Data[13] = 2.0f;
    }
    ~TestLight() { data->Release(); }
    TestLight(const TestLight&) = delete;
    TestLight& operator=(const TestLight&) = delete;
};

// Type 1 is the directional light and type 2 the point light. Moving from x 0 to x 5 has to change
// the hash of the point light only, so that moving a directional light does not make it look like
// a new one.
TEST(GILightsTest, ADirectionalLightsPositionDoesNotChangeItsHash)
{
    TestLight directional(1, 0.0f), moved(1, 5.0f), point(2, 0.0f), movedPoint(2, 5.0f);
    EXPECT_EQ(ComputeLightGIHash(*directional.data), ComputeLightGIHash(*moved.data));
    EXPECT_NE(ComputeLightGIHash(*point.data), ComputeLightGIHash(*movedPoint.data));
    EXPECT_NE(ComputeLightGIHash(*directional.data), ComputeLightGIHash(*point.data));
    // The two directional hashes were equal until now, so a difference can only come from the
    // bounce intensity.
    moved.data->bounceIntensity = 2.0f;
    EXPECT_NE(ComputeLightGIHash(*directional.data), ComputeLightGIHash(*moved.data));
}

TEST(GILightsTest, APointLightIsSentWithoutDirectionAndASpotWithItsAngles)
{
    TestLight point(2, 3.0f), spot(0, 1.0f);
    const EnlightenRuntimeManager::GILightRecord pointRecord = EnlightenRuntimeManager::MakeGILightRecord(*point.data);
    for (float d : pointRecord.direction)
        EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(pointRecord.position[0], 3.0f);
    spot.data->spotAngle = 90.0f;
    const EnlightenRuntimeManager::GILightRecord spotRecord = EnlightenRuntimeManager::MakeGILightRecord(*spot.data);
    // The matrix has no rotation, so its forward column is (0, 0, 1).
    EXPECT_EQ(spotRecord.direction[2], 1.0f); // the forward column
    // The angle is set in degrees and sent in radians: 90 degrees is pi / 2, about 1.5708. The
    // inner angle expected below is about 1.246, or 71.4 degrees, so it lies inside the outer
    // cone.
    EXPECT_NEAR(spotRecord.spotAngle, 1.5707964f, 1e-6f);
    EXPECT_NEAR(spotRecord.innerAngle, 2.0 * std::atan(0.71875), 1e-6);
}

// UpdateLights only records what is reported; the kit hears of lights when UpdateRealtimeGI
// compares the reported ones with those already sent.
TEST_F(EnlightenRuntimeUpdateTest, LightsWithoutBounceAreNeverReportedAndTheOthersReachTheKitOnce)
{
    HLRTManager* kit = Manager().GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    TestLight dark(2, 1.0f), lit(2, 2.0f);
    // With nothing to bounce, the light adds nothing to GI, so it is filtered out when it is
    // reported and never takes up a place in the kit.
    dark.data->bounceIntensity = 0.0f;
    dynamic_array<const LightRenderData*> lights;
    lights.push_back(dark.data);
    lights.push_back(lit.data);
    Manager().UpdateLights(lights);
    ASSERT_EQ(Manager().GetReportedLights().size(), 1u);
    EXPECT_EQ(Manager().GetReportedLights().begin()->first, ComputeGILightId(*lit.data));
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    Manager().UpdateRealtimeGI();
    // Two updates with the same reported light still count one, because the second finds it
    // already sent.
    EXPECT_EQ(kit->GetInputCounts().lightUpdates, 1u);
    EXPECT_EQ(Manager().GetSentLights().size(), 1u);
    // A light no longer reported is removed from the kit.
    Manager().UpdateLights(dynamic_array<const LightRenderData*>());
    // The empty report alone changes nothing in the kit; the removal is sent by this update.
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(kit->GetInputCounts().lightRemovals, 1u);
    EXPECT_TRUE(Manager().GetSentLights().empty());
}

// A light's colour is not part of its id: a reported light whose colour
// changed is sent to the kit again, once, under the same id.
TEST_F(EnlightenRuntimeUpdateTest, ALightWhoseColourChangesIsSentAgainOnce)
{
    HLRTManager* kit = Manager().GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    TestLight light(1, 0.0f);
    // color and finalColor are changed together, here and below, so the test does not depend on
    // which of them the record is made from.
    light.data->color = light.data->finalColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    light.data->intensity = 1.0f;
    dynamic_array<const LightRenderData*> lights;
    lights.push_back(light.data);
    Manager().SetSynchronousMode(true);
    Manager().UpdateLights(lights);
    Manager().UpdateRealtimeGI();
    ASSERT_EQ(kit->GetInputCounts().lightUpdates, 1u);
    const Hash128 id = ComputeGILightId(*light.data);
    light.data->color = light.data->finalColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    // Makes sure the id really stays the same. The second send then has to come from comparing the
    // record's contents, not from a new id.
    ASSERT_EQ(ComputeGILightId(*light.data), id);
    Manager().UpdateLights(lights);
    Manager().UpdateRealtimeGI();
    // The third round reports the red light unchanged, so the updates stay at 2: one for white and
    // one for red.
    Manager().UpdateLights(lights);
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(kit->GetInputCounts().lightUpdates, 2u);
    EXPECT_EQ(kit->GetInputCounts().lightRemovals, 0u);
    ASSERT_EQ(Manager().GetSentLights().size(), 1u);
    // Green went from 1 to 0, which shows that the stored record was replaced. If it kept the old
    // colour, the light would be sent again on each update.
    EXPECT_EQ(Manager().GetSentLights().begin()->second.colour[1], 0.0f);
}
} // namespace

namespace
{
TEST_F(EnlightenRuntimeManagerTest, TheVisualisationWithItsDefaultsDrawsNothingAndMakesNoTexture)
{
    AddSystem(Input(1), Data(1), 0, true);
    LoadAndSync();
    GISystemVisualisation state;
    // The playing state is global, so it is set back right after the render, before any check can
    // fail.
    SetIsWorldPlaying(true);
    state.Render(&Manager(), 10.0);
    SetIsWorldPlaying(false);
    EXPECT_EQ(state.texture.Get(), nullptr);
    EXPECT_EQ(state.textureKey, Hash128());
    EXPECT_EQ(state.renderer, kInstanceIDNone);
}

TEST_F(EnlightenRuntimeManagerTest, TheVisualisationStepsFromTheLastSystemToTheFirst)
{
    // Three systems, each with one renderer, in mapping order.
    std::vector<Object*> renderers;
    for (uint64_t i = 0; i < 3; ++i)
    {
        // No data files are needed, because stepping reads only the mapping.
        AddSystem(Input(i + 1), Data(i + 1), 0, false);
        Object* renderer = MakeTexture("renderer stand-in");
        renderers.push_back(renderer);
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(renderer);
        record.systemId = static_cast<int32_t>(i);
        Mapping().GetRenderers().push_back(record);
        // Each system owns a span of the renderer list, here one record starting at its own index.
        Mapping().GetSystems()[i].rendererIndex = static_cast<uint32_t>(i);
        Mapping().GetSystems()[i].rendererSize = 1;
    }
    // Built after all renderers and spans are in place, since the lookup is made from them.
    Mapping().BuildRendererLookup();
    GISystemVisualisation state;
    // The state starts at index 0, so the first step lands on 1, the second system.
    state.Step(1, Mapping());
    EXPECT_EQ(state.index, 1);
    EXPECT_EQ(state.renderer, renderers[1]->GetInstanceID());
    EXPECT_EQ(state.systemId, Input(2));
    // From index 1 the two steps go to 2 and then wrap round to 0; stepping back from 0 below
    // wraps to 2.
    state.Step(1, Mapping());
    state.Step(1, Mapping());
    EXPECT_EQ(state.index, 0);
    EXPECT_EQ(state.systemId, Input(1));
    state.Step(-1, Mapping());
    EXPECT_EQ(state.index, 2);
    EXPECT_EQ(state.systemId, Input(3));
}
} // namespace

namespace
{
TEST(GILightFalloffTest, TheSharedTableStartsFromTheKitsDefaultsWithTheEnginesAttenuation)
{
    // This test has no fixture, so it installs its own allocator. The manager is declared after
    // the seam and is destroyed first, while the override is still in force.
    GITestAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam{&allocator};
    float defaults[kLightFalloffEntries];
    GetDefaultLightFalloffTable(defaults);
    EnlightenRuntimeManager manager;
    VeltoInputLightFalloffTable* table = manager.GetLightFalloffTable();
    ASSERT_NE(table, nullptr);
    // A second call has to return the same table, and the count of 1 below shows that asking for
    // it does not add a reference.
    EXPECT_EQ(manager.GetLightFalloffTable(), table);
    EXPECT_EQ(table->GetRefCount(), 1);
    const float* values = table->GetValues();
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[1], 0.0f);
    // The attenuation function takes a squared distance, so this entry belongs to distance 0.25
    // and is looked up with 0.0625. The last entry checked, 15, keeps the kit's default.
    EXPECT_EQ(values[8], LightAttenuationFalloff(0.25f * 0.25f));
    EXPECT_EQ(values[15], defaults[15]);
}
} // namespace

namespace
{
TEST_F(EnlightenRuntimeManagerTest, EnvironmentDataOfTheRightLengthIsSentToTheKit)
{
    HLRTManager* kit = Manager().GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    const int32_t r = Manager().GetEnvironmentResolution();
    EXPECT_EQ(r, 8);
    // 8 * 8 * 24 = 1536 floats, where 24 is six faces times four channels. The call below with one
    // texel less, 1532 floats, has to be refused.
    std::vector<float> faces(static_cast<size_t>(r * r * 24), 0.5f);
    EXPECT_FALSE(Manager().SetEnvironmentData(faces.data(), faces.size() - 4));
    EXPECT_TRUE(Manager().SetEnvironmentData(faces.data(), faces.size()));
    kit->Flush();
    // One set only: the refused call sent nothing. The count is read before the null call, which
    // is accepted with length 0.
    EXPECT_EQ(kit->GetInputCounts().environmentSets, 1u);
    EXPECT_TRUE(Manager().SetEnvironmentData(nullptr, 0));
}

// Ties a renderer to system 0 through the mapping, then changes its emissive colour by instance id
// and expects one more albedo submission.
TEST_F(EnlightenRuntimeManagerTest, AnAnimatedEmissiveColourReachesItsSystemsSubmission)
{
    AddSystem(Input(1), Data(1), 0, true);
    Object* renderer = MakeTexture("renderer stand-in");
    EnlightenRendererInformation record;
    record.renderer = PPtr<Object>(renderer);
    record.systemId = 0;
    Mapping().GetRenderers().push_back(record);
    Mapping().GetSystems()[0].rendererSize = 1;
    // The emissive call finds the system from a renderer's id, so the lookup has to exist before
    // the scene is synced and the colour is changed.
    Mapping().BuildRendererLookup();
    LoadAndSync();
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // An id the mapping does not know is reported by false and changes nothing.
    EXPECT_FALSE(Manager().UpdateRendererEmissiveColour(renderer->GetInstanceID() + 1000, colour));
    EXPECT_TRUE(Manager().UpdateRendererEmissiveColour(renderer->GetInstanceID(), colour));
    HLRTManager* kit = Manager().FindUpdateManager();
    const uint32_t before = kit->GetInputCounts().albedoUpdates;
    Manager().SetSynchronousMode(true);
    Manager().UpdateRealtimeGI();
    EXPECT_EQ(kit->GetInputCounts().albedoUpdates, before + 1);
}
} // namespace

namespace
{
// A failed sky must not be remembered as sent. Otherwise the next call with the same hash would be
// skipped, and the kit would stay without an environment even once the sky can be rendered.
TEST_F(EnlightenRuntimeUpdateTest, ASkyThatCouldNotBeRenderedIsRenderedAgainByTheNextUpdate)
{
    HLRTManager* kit = Manager().GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    // A sky material with no device that renders it: its faces are not made.
    GIAmbientInput sky;
    sky.mode = 0;
    sky.skybox = NewMaterial(BuildPropertyShader("Test/Sky"));
    const Hash128 environment = ComputeEnvironmentHash(sky);
    Manager().InvalidateEnvironment();
    Manager().UpdateEnvironmentFrom(environment, sky);
    EXPECT_EQ(kit->GetInputCounts().environmentSets, 0u);
    // The failure clears the kit's environment once, and the repeated failure below does not clear
    // it again.
    EXPECT_EQ(kit->GetInputCounts().environmentClears, 1u);
    EXPECT_EQ(Manager().GetEnvironmentHashLastSent(), Hash128()) << "the unrendered sky counts as sent";
    // Still not renderable: nothing more reaches the kit.
    Manager().UpdateEnvironmentFrom(environment, sky);
    EXPECT_EQ(kit->GetInputCounts().environmentClears, 1u);
    // The same environment, renderable now (a flat ambient stands in for the
    // sky's faces): they are made and sent.
    GIAmbientInput flat;
    flat.mode = 3;
    flat.sky = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
    // The hash is the same as in the failed calls and only the input differs, so the data is made
    // because that hash was never recorded as sent. After success it is.
    Manager().UpdateEnvironmentFrom(environment, flat);
    EXPECT_EQ(kit->GetInputCounts().environmentSets, 1u);
    EXPECT_EQ(Manager().GetEnvironmentHashLastSent(), environment);
}
} // namespace
