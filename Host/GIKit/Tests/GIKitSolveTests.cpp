/*
 * Runs small systems and probe sets whose results can be worked out by hand through the CPU update
 * manager, and checks the light and texel buffer functions directly. In the solver tests,
 * SystemData builds the binary blocks, Register hands them to the manager, inputs are queued, and
 * Update solves and writes into a TestUpdater's pixels or a float array. The allocator override
 * comes before the manager, and the manager is released before the live blocks are counted.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Host/GIKit/GIUpdateManager.h"
#include "Host/GIKit/GeoMemory.h"
#include "Host/GIKit/GeoHalf.h"

using namespace Enlighten;

namespace
{
// Counts the blocks not yet given back, so a test can ask for 0 once the manager is released.
class HeapAllocator : public Geo::GeoAllocator
{
public:
    void* AlignedAllocate(size_t size, size_t alignment, const char*, int, const char*) override
    {
        ++live;
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void AlignedFree(void* memory, const char*, int, const char*) override
    {
        if (memory != nullptr)
            --live;
        std::free(memory);
    }
    int live = 0;
};

// One system's rectangle: 4 bytes per texel, rows of the given width.
class TestUpdater : public IGpuTextureUpdater, public IGpuTexture
{
public:
    // The 0xCD fill marks bytes that nothing has written yet; the worker thread test looks for it.
    TestUpdater(int32_t format, int32_t width, int32_t height) : format(format), width(width), pixels(static_cast<size_t>(width * height) * 4, 0xCD) {}
    void Release() override {}
    void* GetTexturePointer() override { return pixels.data(); }
    int32_t GetRowBytes() override { return width * 4; }
    int32_t GetLockFlags() override { return 0; }
    int32_t GetSliceCount() override { return 1; }
    void BeginUpdate() override {}
    // One finished update counts as one write, which lets a test see whether an Update touched the
    // output at all.
    void EndUpdate() override { ++writes; }
    void Invalidate() override {}
    void Flush() override {}
    // Only the exact format code is accepted, so a test can provoke the refusal by building the
    // updater with another one.
    bool IsFormatCompatible(int32_t code) override { return code == format; }
    IGpuTextureUpdater* GetUpdater() override { return this; }
    uint32_t Word(int32_t texel) const
    {
        // Copied out with memcpy, since the byte vector holds no uint32_t that could be read
        // through a cast.
        uint32_t word;
        std::memcpy(&word, &pixels[static_cast<size_t>(texel) * 4], 4);
        return word;
    }
    int32_t format;
    int32_t width;
    std::vector<uint8_t> pixels;
    int writes = 0;
};

// Unpacks three 9-bit mantissas, the first channel in the lowest bits, that share the 5-bit
// exponent at the top. The exponent has a bias of 15 and the mantissas have no implied leading
// bit, hence the further 9. For example, exponent 16 gives a scale of 2^-8, so mantissa 256
// decodes to 1.0.
void DecodeRgb9e5(uint32_t packed, float out[3])
{
    const float scale = std::ldexp(1.0f, static_cast<int>(packed >> 27) - 15 - 9);
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>((packed >> (9 * i)) & 511u) * scale;
}

// The data of one system: the workspace's and the core's main blocks.
struct SystemData
{
    // Workspace and core get the same id and the same 8-byte size header. The workspace's copy is
    // taken here, before any patch list is appended, so patches end up in the core's block only.
    SystemData(uint8_t idByte, int32_t width, int32_t height) : width(width), height(height)
    {
        std::memset(workspace.systemId, idByte, 16);
        InitRadSystemCore(core);
        std::memset(core.systemId, idByte, 16);
        core.m_OutputWidth = width;
        core.m_OutputHeight = height;
        Append(&width, 4);
        Append(&height, 4);
        workspaceBlock = block;
    }
    void Append(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        block.insert(block.end(), bytes, bytes + size);
    }
    // A patch list: positions and normals, form factors (row = receiver),
    // each texel's patch.
    void SetPatches(const std::vector<float>& positionsNormals, const std::vector<float>& formFactors, const std::vector<int32_t>& texelPatch)
    {
        // Six floats make a patch, so 12 floats give a count of 2. The form factors must then hold
        // count x count values and the last list one index per texel, because only the patch count
        // is written in front of them.
        const int32_t count = static_cast<int32_t>(positionsNormals.size() / 6);
        Append(&count, 4);
        Append(positionsNormals.data(), positionsNormals.size() * 4);
        Append(formFactors.data(), formFactors.size() * 4);
        Append(texelPatch.data(), texelPatch.size() * 4);
    }
    // The raw pointers reach into the vectors, so this has to follow the last change to a block:
    // growth could move the bytes and leave the pointers dangling, and the length would be out of
    // date. Tests that shorten a block by hand bind it afterwards.
    void Bind()
    {
        workspace.m_MainBlock.m_DataStart = workspaceBlock.data();
        workspace.m_MainBlock.m_Length = static_cast<int32_t>(workspaceBlock.size());
        core.m_MainBlock.m_DataStart = block.data();
        core.m_MainBlock.m_Length = static_cast<int32_t>(block.size());
    }
    GeoGuid Id() const { return GeoGuid::FromBytes(core.systemId); }
    int32_t width, height;
    InputWorkspace workspace{};
    RadSystemCore core;
    std::vector<uint8_t> workspaceBlock, block;
};

// A buffer with its header: width x height texels of the given bytes.
std::vector<uint8_t> TexelBuffer(int32_t width, int32_t height, int32_t bytesPerTexel, uint8_t fill)
{
    // The fill is meant for the texels only. The header is cleared again and then gets width and
    // height in its first 8 bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(kTexelBufferHeaderBytes + width * height * bytesPerTexel), fill);
    std::memset(buffer.data(), 0, kTexelBufferHeaderBytes);
    std::memcpy(buffer.data(), &width, 4);
    std::memcpy(buffer.data() + 4, &height, 4);
    return buffer;
}

struct Registered
{
    CpuSystem* system = nullptr;
    SolutionSpace* space = nullptr;
};

// Binds the data, adds the system, then creates its solution space and links the two. If the
// system is refused, both pointers come back null; if only the space is refused, the system stays
// registered and is returned with a null space, which the format test relies on.
Registered Register(CpuUpdateManager& manager, SystemData& data, TestUpdater* irradiance, TestUpdater* directionality, int32_t format)
{
    data.Bind();
    Registered out;
    out.system = manager.AllocateSystem(&data.workspace, nullptr, 1);
    if (out.system == nullptr || !manager.AddSystem(out.system))
        return {};
    out.space = manager.AllocateSolutionSpace(&data.core, irradiance, directionality, format);
    out.system->SetSolutionSpace(out.space);
    return out;
}

std::vector<std::string> s_KitMessages;
void RecordKitMessage(int, const char* text)
{
    s_KitMessages.push_back(text);
}

CpuUpdateManager* MakeManager(IThreadGroup* group = nullptr)
{
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    return GeoNew<CpuUpdateManager>("manager", properties);
}

InputLight DirectionalLight(uint8_t idByte, float r, float g, float b)
{
    InputLight light;
    // The id byte becomes the first half of the light's id, so a light made with 2 is later
    // removed as GeoGuid{2, 0}.
    light.m_Id.a = idByte;
    light.m_Type = kLightDirectional;
    // The direction is the way the light travels: (0, -1, 0) shines down and lights surfaces whose
    // normal points up.
    light.m_Direction[0] = 0;
    light.m_Direction[1] = -1;
    light.m_Direction[2] = 0;
    light.m_Colour[0] = r;
    light.m_Colour[1] = g;
    light.m_Colour[2] = b;
    light.m_Colour[3] = 1;
    return light;
}

// Workers on their own threads, each task run on its worker.
class TestThreadGroup : public IThreadGroup
{
public:
    explicit TestThreadGroup(int32_t count) : count(count) {}
    void Release() override { released = true; }
    void CreateThreads() override { created = true; }
    void DestroyThreads() override { destroyed = true; }
    int32_t GetThreadCount() override { return count; }
    // Starts one thread per task and joins them all before returning, so no worker is still
    // running a piece when the caller goes on.
    void RunTasks(ThreadTask* tasks) override
    {
        std::vector<std::thread> threads;
        // The task is copied into the lambda, because i has already moved on while the thread
        // runs.
        for (int32_t i = 0; i < count; ++i)
            threads.emplace_back([task = tasks[i]] {
                while (task.m_Worker->RunNextPiece(task.m_WorkerIndex))
                {
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        // Counted once per call, not per task, so the worker thread test can match it against the
        // number of updates.
        ++runs;
    }
    int32_t count;
    bool created = false, destroyed = false, released = false;
    int runs = 0;
};
} // namespace

// Two facing patches, the first emitting 1, both white, half of each one's
// light reaching the other: I1 = 0.5 B2, I2 = 0.5 B1, B1 = 1 + I1, B2 = I2
// give irradiance 1/3 at the emitter and 2/3 at the other.
TEST(GIKitSolve, TwoPatchSystemConvergesToTheAnalyticIrradiance)
{
    HeapAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    {
        CpuUpdateManager* manager = MakeManager();
        SystemParameters parameters;
        parameters.m_BounceScale = 1.0f;
        manager->SetSystemParameters(parameters);

        SystemData data(7, 2, 1);
        // Patch 0 sits at the origin facing +X, patch 1 at x = 1 facing back. The form factor rows
        // are (0, 0.5) and (0.5, 0), so neither patch lights itself, and texel 0 shows patch 0,
        // texel 1 patch 1.
        data.SetPatches({0, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0}, {0, 0.5f, 0.5f, 0}, {0, 1});
        TestUpdater irradiance(kGpuTextureFormatRgb9e5, 2, 1), directionality(kGpuTextureFormatRgba8, 2, 1);
        Registered r = Register(*manager, data, &irradiance, &directionality, kIrradianceOutputRgb9e5);
        ASSERT_NE(r.space, nullptr);

        std::vector<uint8_t> albedo = TexelBuffer(2, 1, 4, 255);
        std::vector<uint8_t> emissive = TexelBuffer(2, 1, 8, 0);
        const uint16_t one = Geo::GeoFloatToHalf(1.0f);
        // Writes 1.0 to the three colour channels of the first texel only, at offsets 0, 2 and 4
        // after the header. The second texel stays black, which makes patch 0 the only emitter.
        for (int i = 0; i < 3; ++i)
            std::memcpy(&emissive[static_cast<size_t>(kTexelBufferHeaderBytes + i * 2)], &one, 2);
        manager->EnqueueSetAlbedoData(data.Id(), albedo.data(), emissive.data());

        EXPECT_FALSE(r.space->IsOutputValid(0));
        // Starts at 1 and so runs one update fewer than convergence needs; the single Update after
        // the loop must be the one that tips it over.
        for (int step = 1; step < kConvergedAfterSteps; ++step)
            manager->Update();
        EXPECT_FALSE(r.space->IsConverged());
        manager->Update();
        EXPECT_TRUE(r.space->IsConverged());
        EXPECT_TRUE(r.space->IsOutputValid(0));
        EXPECT_TRUE(r.space->IsOutputValid(1));
        for (int i = 0; i < 3; ++i)
        {
            // Putting I2 = 0.5 (1 + I1) into I1 = 0.5 I2 gives I1 = 0.25 + 0.25 I1, so I1 = 1/3
            // and I2 = 2/3.
            EXPECT_NEAR(r.space->GetPatchIrradiance(0)[i], 1.0 / 3.0, 1e-4);
            EXPECT_NEAR(r.space->GetPatchIrradiance(1)[i], 2.0 / 3.0, 1e-4);
        }
        float decoded[3];
        DecodeRgb9e5(irradiance.Word(1), decoded);
        // The packed format cannot hold 2/3 exactly: the nearest value is 341/512, about 0.0007
        // below. The tolerance of about 0.0026 leaves room for one mantissa step of 1/512.
        EXPECT_NEAR(decoded[0], 2.0 / 3.0, 2.0 / 3.0 / 256);
        // Normals (1, 0, 0) and (-1, 0, 0) as 8-bit directions.
        EXPECT_EQ(directionality.pixels[0], 255);
        // Bytes 4 to 7 are the second texel. The range -1 to 1 maps to 0 to 255, so -1 becomes 0,
        // while 0 lands on 127.5 and is stored as 128.
        EXPECT_EQ(directionality.pixels[4], 0);
        EXPECT_EQ(directionality.pixels[5], 128);
        EXPECT_EQ(directionality.pixels[7], 255);

        // Converged: further updates write nothing until an input changes.
        const int writes = irradiance.writes;
        manager->Update();
        EXPECT_EQ(irradiance.writes, writes);
        // A black light adds nothing to the result but still counts as a changed input, so it ends
        // convergence and the next Update writes exactly once.
        manager->EnqueueUpdateLight(DirectionalLight(1, 0, 0, 0));
        EXPECT_FALSE(r.space->IsConverged());
        manager->Update();
        EXPECT_EQ(irradiance.writes, writes + 1);

        SolutionSpace* spaces[1] = {r.space};
        // Releasing the space also unlinks it from its system, so the system is not left with a
        // pointer to freed memory.
        manager->ReleaseSolutionSpaces(spaces, 1);
        EXPECT_EQ(r.system->GetSolutionSpace(), nullptr);
        manager->Release();
    }
    EXPECT_EQ(allocator.live, 0);
}

// Without a patch list every texel is an upward patch lit directly: the
// output is the light from above plus the environment's, in either format.
TEST(GIKitSolve, OutputRuleWritesTheDirectLightInTheChosenFormat)
{
    HeapAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    CpuUpdateManager* manager = MakeManager();
    SystemData rgbm(1, 2, 2), shared(2, 2, 2);
    TestUpdater rgbmOut(kGpuTextureFormatRgba8, 2, 2), sharedOut(kGpuTextureFormatRgb9e5, 2, 2), rgbmDir(kGpuTextureFormatRgba8, 2, 2);
    Registered a = Register(*manager, rgbm, &rgbmOut, &rgbmDir, kIrradianceOutputRgbm);
    Registered b = Register(*manager, shared, &sharedOut, nullptr, kIrradianceOutputRgb9e5);
    ASSERT_NE(a.space, nullptr);
    ASSERT_NE(b.space, nullptr);
    manager->EnqueueUpdateLight(DirectionalLight(1, 1.0f, 0.5f, 0.25f));
    manager->Update();
    for (int texel = 0; texel < 4; ++texel)
    {
        const uint8_t* p = &rgbmOut.pixels[static_cast<size_t>(texel) * 4];
        // M = ceil(1 / 5 x 255) / 255 = 0.2: (1, 0.5, 0.25) / (0.2 x 5).
        EXPECT_EQ(p[0], 255);
        // With M x 5 = 1 the colour is stored as it is: 0.5 x 255 = 127.5 becomes 128 and 0.25 x
        // 255 = 63.75 becomes 64. The alpha byte holds M itself, 0.2 x 255 = 51.
        EXPECT_EQ(p[1], 128);
        EXPECT_EQ(p[2], 64);
        EXPECT_EQ(p[3], 51);
        // Byte 1 is the direction's Y; a patch facing straight up has 1 there, stored as 255.
        EXPECT_EQ(rgbmDir.pixels[static_cast<size_t>(texel) * 4 + 1], 255);
    }
    float decoded[3];
    DecodeRgb9e5(sharedOut.Word(3), decoded);
    EXPECT_FLOAT_EQ(decoded[0], 1.0f);
    EXPECT_FLOAT_EQ(decoded[1], 0.5f);
    EXPECT_FLOAT_EQ(decoded[2], 0.25f);

    // A uniform sky of 0.5 adds 0.5 for the systems told to use it; the
    // output scale scales what is written, not the solve.
    GeoGuid sky;
    sky.b = 8;
    // Six faces of 2 x 2 texels with four floats each.
    std::vector<float> faces(6 * 2 * 2 * 4, 0.5f);
    ASSERT_TRUE(manager->SetEnvironment(sky, 2, faces.data()));
    // Only the second system is given the sky. The first must stay at its direct light of 1.0,
    // which shows that an environment acts per system.
    manager->EnqueueSetEnvironmentId(shared.Id(), sky);
    SystemParameters parameters;
    parameters.m_IndirectOutputScale = 2.0f;
    manager->SetSystemParameters(parameters);
    manager->Update();
    // The patch irradiance is read before the output scale: 1 + 0.5 = 1.5. The written blue texel
    // carries the scale, (0.25 + 0.5) x 2 = 1.5, so the two equal numbers come from different
    // sums.
    EXPECT_FLOAT_EQ(b.space->GetPatchIrradiance(0)[0], 1.5f);
    EXPECT_FLOAT_EQ(a.space->GetPatchIrradiance(0)[0], 1.0f);
    DecodeRgb9e5(sharedOut.Word(0), decoded);
    EXPECT_FLOAT_EQ(decoded[2], 1.5f);
    // Twice the light: M = ceil(2 / 5 x 255) / 255.
    EXPECT_EQ(rgbmOut.pixels[3], 102);
    // The second clear finds no environment left but is still counted, hence 2 below. Removing a
    // light that is already gone, by contrast, is not counted.
    manager->ClearEnvironment(sky);
    manager->ClearEnvironment(sky);
    manager->Update();
    EXPECT_FLOAT_EQ(b.space->GetPatchIrradiance(0)[0], 1.0f);
    const InputCounts counts = manager->GetInputCounts();
    EXPECT_EQ(counts.lightUpdates, 1u);
    EXPECT_EQ(counts.environmentSets, 1u);
    EXPECT_EQ(counts.environmentClears, 2u);
    EXPECT_EQ(counts.parameterSets, 1u);
    EXPECT_EQ(counts.fullUpdateRequests, 0u);
    manager->Release();
}

TEST(GIKitSolve, LightsAttenuateByRangeConeAndFacing)
{
    // Only the type and the light's own fields are changed, so the downward direction set here
    // later serves as the spot's axis.
    InputLight point = DirectionalLight(1, 1, 1, 1);
    point.m_Type = kLightPoint;
    point.m_Range = 10.0f;
    GetDefaultLightFalloffTable(point.m_Falloff);
    point.m_Position[1] = 2.0f;
    // The light hangs at y = 2 with a range of 10. The origin is 2 units away, and far is 11 units
    // away and so out of range.
    const float origin[3] = {0, 0, 0}, up[3] = {0, 1, 0}, down[3] = {0, -1, 0}, far[3] = {0, -9, 0};
    float out[3];
    EvaluateLight(point, origin, up, out);
    // d = 0.2 of the range: 1 / (1 + 14 x 0.04) = 0.641 x 15 = 9.615 ->
    // entries 9 and 10 (8 / 14, 9 / 14).
    EXPECT_NEAR(out[0], (8.0f + 0.615385f) / 14.0f, 1e-4);
    EvaluateLight(point, origin, down, out);
    EXPECT_EQ(out[0], 0.0f);
    EvaluateLight(point, far, nullptr, out);
    EXPECT_EQ(out[0], 0.0f);

    InputLight spot = point;
    spot.m_Type = kLightSpot;
    spot.m_SpotAngle = 1.0f;
    spot.m_InnerAngle = 0.5f;
    // The origin lies right on the spot's axis, inside the inner cone, so the result must equal
    // the point light's.
    EvaluateLight(spot, origin, up, out);
    EXPECT_NEAR(out[0], (8.0f + 0.615385f) / 14.0f, 1e-4);
    // This point is about 3.6 units from the light, well in range, and its normal faces the light.
    // It is about 56 degrees off the axis, so it is the cone that makes it dark.
    const float aside[3] = {3, 0, 0};
    EvaluateLight(spot, aside, up, out);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(GIKitSolve, RefusesBadDataAndDuplicates)
{
    HeapAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    s_KitMessages.clear();
    Seam<Geo::GeoLogServices>::ScopedOverride logSeam(Geo::GeoLogServices{&RecordKitMessage});
    {
        CpuUpdateManager* manager = MakeManager();
        SystemData data(3, 2, 1);
        // An 8-bit RGBA texture offered for shared exponent output: the space is refused with one
        // logged message, while the system itself is kept.
        TestUpdater wrong(kGpuTextureFormatRgba8, 2, 1);
        Registered r = Register(*manager, data, &wrong, nullptr, kIrradianceOutputRgb9e5);
        ASSERT_NE(r.system, nullptr);
        EXPECT_EQ(r.space, nullptr);
        ASSERT_EQ(s_KitMessages.size(), 1u);
        EXPECT_EQ(s_KitMessages[0], "SetGpuTexture: incompatible texture format");
        EXPECT_EQ(manager->AllocateSolutionSpace(&data.core, nullptr, nullptr, 4), nullptr);

        // The same id again is refused; a texel naming a missing patch too.
        SystemData again(3, 2, 1);
        again.Bind();
        // The test keeps no pointer to the refused system and never frees it. The live count of 0
        // at the end therefore also checks that a refused system is not left to the caller.
        EXPECT_FALSE(manager->AddSystem(manager->AllocateSystem(&again.workspace, nullptr, 1)));
        SystemData badPatch(4, 2, 1);
        // One patch and one form factor, but the second texel names patch 1, which is past the end
        // of the list.
        badPatch.SetPatches({0, 0, 0, 0, 1, 0}, {0}, {0, 1});
        badPatch.Bind();
        EXPECT_EQ(manager->AllocateSolutionSpace(&badPatch.core, nullptr, nullptr, kIrradianceOutputRgb9e5), nullptr);
        SystemData cut(5, 2, 1);
        cut.SetPatches({0, 0, 0, 0, 1, 0}, {0}, {0, 0});
        // The list itself is valid this time; losing its last byte makes the block too short for
        // what its header and patch count promise.
        cut.block.pop_back();
        cut.Bind();
        EXPECT_EQ(manager->AllocateSolutionSpace(&cut.core, nullptr, nullptr, kIrradianceOutputRgb9e5), nullptr);
        // Over two million texels: here the size in the header is the reason, and both the space
        // and the system are refused.
        SystemData huge(6, 2048, 1024);
        huge.Bind();
        EXPECT_EQ(manager->AllocateSolutionSpace(&huge.core, nullptr, nullptr, kIrradianceOutputRgb9e5), nullptr);
        EXPECT_EQ(manager->AllocateSystem(&huge.workspace, nullptr, 1), nullptr);
        InputWorkspace empty{};
        EXPECT_EQ(manager->AllocateSystem(&empty, nullptr, 1), nullptr);

        RadProbeSetCore probes;
        InitRadProbeSetCore(probes);
        probes.m_NumProbes = 2;
        std::vector<float> positions(8, 0.0f), output(54, 0.0f);
        // Two probes need 2 x 3 channels x 9 coefficients x 4 bytes = 216 bytes, or 108 each. The
        // three calls each break one thing: an output too small at 107 each, a position count of 1
        // for two probes, and 4 coefficients instead of 9.
        EXPECT_EQ(manager->AllocateProbeSet(&probes, nullptr, positions.data(), 2, 9, output.data(), 107 * 2), nullptr);
        EXPECT_EQ(manager->AllocateProbeSet(&probes, nullptr, positions.data(), 1, 9, output.data(), 108 * 2), nullptr);
        EXPECT_EQ(manager->AllocateProbeSet(&probes, nullptr, positions.data(), 2, 4, output.data(), 108 * 2), nullptr);
        manager->Release();
    }
    EXPECT_EQ(allocator.live, 0);
}

// A uniform sky of radiance L projects onto the first coefficient only:
// L x 0.282095 x 4 pi; the output is written again only after a change.
TEST(GIKitSolve, ProbeSetsProjectTheEnvironmentAndLights)
{
    HeapAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    CpuUpdateManager* manager = MakeManager();
    RadProbeSetCore core;
    InitRadProbeSetCore(core);
    core.probeSetId[0] = 9;
    core.m_NumProbes = 2;
    std::vector<float> positions = {0, 0, 0, 1, 5, 0, 0, 1};
    // Filled with -1, a value the expected result does not contain, so coefficients that were not
    // written fail the checks.
    std::vector<float> output(54, -1.0f);
    ProbeSet* probeSet = manager->AllocateProbeSet(&core, nullptr, positions.data(), 2, 9, output.data(), 216);
    ASSERT_TRUE(manager->AddProbeSet(probeSet));
    // The set is already registered, so adding it again is refused. The refusal must leave it
    // alive, since the test goes on using the same pointer.
    EXPECT_FALSE(manager->AddProbeSet(manager->FindProbeSet(probeSet->GetId())));
    GeoGuid sky;
    sky.b = 8;
    std::vector<float> faces(6 * 4, 0.25f);
    manager->SetEnvironment(sky, 1, faces.data());
    manager->EnqueueSetEnvironmentId(probeSet->GetId(), sky);
    manager->Update();
    EXPECT_EQ(probeSet->GetOutputUpdateCounter(), 1);
    for (int probe = 0; probe < 2; ++probe)
        for (int channel = 0; channel < 3; ++channel)
        {
            // Each probe takes 27 floats, one run of 9 coefficients per channel, so channel 2 of
            // probe 1 starts at 27 + 18 = 45.
            const float* c = &output[static_cast<size_t>(probe * 27 + channel * 9)];
            // 0.25 x 0.282095 x 4 pi is about 0.886.
            EXPECT_NEAR(c[0], 0.25 * 0.282095 * 4 * 3.14159265, 1e-5);
            for (int k = 1; k < 9; ++k)
                EXPECT_NEAR(c[k], 0.0, 1e-5) << k;
        }
    // No input has changed, so the counter must stay at 1 although Update has run again.
    manager->Update();
    EXPECT_EQ(probeSet->GetOutputUpdateCounter(), 1);
    // A light from above adds to the first and the +Y coefficient.
    manager->EnqueueUpdateLight(DirectionalLight(2, 1, 0, 0));
    manager->Update();
    EXPECT_EQ(probeSet->GetOutputUpdateCounter(), 2);
    // Index 1 is the red +Y coefficient: 0.488603 times a red light of 1 from straight above. The
    // uniform sky adds nothing to it, and the same coefficient for green, 9 floats further on,
    // stays at 0.
    EXPECT_NEAR(output[1], 0.488603, 1e-5);
    EXPECT_NEAR(output[9 + 1], 0.0, 1e-5);
    manager->RemoveLight(GeoGuid{2, 0});
    manager->RemoveLight(GeoGuid{2, 0});
    EXPECT_EQ(manager->GetInputCounts().lightRemovals, 1u);
    manager->Update();
    EXPECT_NEAR(output[1], 0.0, 1e-5);
    manager->RemoveProbeSet(probeSet->GetId());
    // The id is rebuilt from the core, because the probe set pointer must not be used once the set
    // has been removed.
    EXPECT_EQ(manager->FindProbeSet(GeoGuid::FromBytes(core.probeSetId)), nullptr);
    manager->Release();
    EXPECT_EQ(allocator.live, 0);
}

TEST(GIKitSolve, UpdateCountersLimitTheSolves)
{
    HeapAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    CpuUpdateManager* manager = MakeManager();
    SystemData data(1, 1, 1);
    Registered r = Register(*manager, data, nullptr, nullptr, kIrradianceOutputRgb9e5);
    ASSERT_NE(r.space, nullptr);
    // Each solve uses up one count, so of the four updates only two add a step, while the
    // manager's own update count still reaches 4. A counter of -1 lifts the limit.
    manager->SetAllUpdateCounters(2);
    for (int i = 0; i < 4; ++i)
        manager->Update();
    EXPECT_EQ(r.system->GetUpdateCounter(), 0);
    EXPECT_EQ(r.space->GetStepsSinceChange(), 2);
    EXPECT_EQ(manager->GetUpdateCount(), 4u);
    manager->SetAllUpdateCounters(-1);
    manager->Update();
    EXPECT_EQ(r.space->GetStepsSinceChange(), 3);
    // A full update starts the step count over: the next Update leaves it at 1, where simply going
    // on would have given 4.
    manager->MarkAllSystemsForFullUpdate();
    manager->Update();
    EXPECT_EQ(r.space->GetStepsSinceChange(), 1);
    // Removing the system does not release its solution space, which is still handed back on its
    // own below.
    manager->RemoveSystem(data.Id());
    EXPECT_EQ(manager->FindSystem(data.Id()), nullptr);
    SolutionSpace* spaces[1] = {r.space};
    manager->ReleaseSolutionSpaces(spaces, 1);
    manager->Release();
    EXPECT_EQ(allocator.live, 0);
}

// With worker threads the commands and updates run in order on the
// manager's thread, the pieces spread over the workers, and the output is
// the same as without threads.
TEST(GIKitSolve, WorkerThreadsGiveTheSameOutput)
{
    HeapAllocator allocator;
    Seam<Geo::GeoAllocator>::ScopedOverride allocatorSeam(&allocator);
    auto run = [](IThreadGroup* group, std::vector<std::vector<uint8_t>>& out) {
        CpuUpdateManager* manager = MakeManager(group);
        std::vector<SystemData> data;
        // Register passes the addresses of elements of both vectors to the manager. Without the
        // reserve, a later emplace_back could move the elements and leave the manager with
        // dangling pointers.
        data.reserve(6);
        std::vector<TestUpdater> outputs;
        outputs.reserve(6);
        std::vector<uint8_t> albedo = TexelBuffer(3, 3, 4, 200);
        for (uint8_t i = 0; i < 6; ++i)
        {
            data.emplace_back(static_cast<uint8_t>(i + 1), 3, 3);
            // The first patch faces up and the second down. The factors 0.3 and 0.6 differ, so
            // swapping receiver and sender would change the result, and the -1 at index 6 gives
            // that texel no patch.
            data.back().SetPatches({0, 0, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0}, {0, 0.3f, 0.6f, 0}, {0, 0, 0, 1, 1, 1, -1, 0, 1});
            outputs.emplace_back(kGpuTextureFormatRgb9e5, 3, 3);
            Register(*manager, data.back(), &outputs.back(), nullptr, kIrradianceOutputRgb9e5);
            manager->EnqueueSetAlbedoData(data.back().Id(), albedo.data(), nullptr);
        }
        manager->EnqueueUpdateLight(DirectionalLight(1, 0.7f, 0.2f, 0.1f));
        // Shines upwards and so reaches the second patch, which the light from above cannot.
        InputLight below = DirectionalLight(2, 0.1f, 0.3f, 0.9f);
        below.m_Direction[1] = 1.0f;
        manager->EnqueueUpdateLight(below);
        for (int i = 0; i < 5; ++i)
            manager->Update();
        // With workers, queued updates may still be running here. The flush has to come before the
        // update count and the pixels are read, and the pixels are copied out before the manager
        // is released.
        manager->Flush();
        EXPECT_FALSE(manager->IsBusy());
        EXPECT_EQ(manager->GetUpdateCount(), 5u);
        for (TestUpdater& output : outputs)
            out.push_back(output.pixels);
        manager->Release();
    };
    std::vector<std::vector<uint8_t>> alone, threaded;
    run(nullptr, alone);
    // Lives on the stack beyond the run that uses it; its Release only sets a flag, so the checks
    // below can still read it.
    TestThreadGroup group(3);
    run(&group, threaded);
    EXPECT_TRUE(group.created);
    EXPECT_TRUE(group.destroyed);
    EXPECT_TRUE(group.released);
    EXPECT_EQ(group.runs, 5);
    // Compares the packed bytes with no tolerance, so even a different order of floating point
    // sums that changed a rounding would show up here.
    EXPECT_EQ(alone, threaded);
    EXPECT_NE(alone[0][8 * 4 + 0], 0xCD);  // written
    // A texel without a patch is written as 0 rather than skipped, otherwise it would still hold
    // the 0xCD fill.
    EXPECT_EQ(alone[0][6 * 4 + 0], 0);      // the texel without a patch
    EXPECT_EQ(allocator.live, 0);
}

// The albedo texture is half the output size: each buffer texel takes the
// nearest texture texel; a dynamic emissive colour stands for every texel.
TEST(GIKitBuffers, FillFromTexturesAndDynamicEmission)
{
    InputWorkspace workspace{};
    // The main block is just the size header, 4 x 2 texels, with no patch list behind it.
    alignas(16) int32_t size[2] = {4, 2};
    workspace.m_MainBlock.m_DataStart = size;
    workspace.m_MainBlock.m_Length = 8;
    ClusterAlbedoWorkspaceMaterialData material{};
    std::vector<uint8_t> albedo(static_cast<size_t>(CalcAlbedoBufferSize(&workspace)));
    std::vector<uint8_t> emissive(static_cast<size_t>(CalcEmissiveBufferSize(&workspace)));
    ASSERT_EQ(albedo.size(), 16u + 4 * 2 * 4);
    ASSERT_NE(CreateAlbedoBuffer(&workspace, albedo.data()), nullptr);
    ASSERT_NE(CreateEmissiveBuffer(&workspace, emissive.data()), nullptr);
    alignas(16) uint8_t materialWorkspace[16 + 16] = {};
    alignas(16) uint8_t lookup[16] = {};

    // 2 x 1 texels, rows of 12 bytes (4 of padding).
    const uint8_t texture[12] = {10, 20, 30, 40, 50, 60, 70, 80, 0, 0, 0, 0};
    ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(materialWorkspace, &material, texture, 2, 1, 12, albedo.data()));
    const uint8_t* texels = albedo.data() + kTexelBufferHeaderBytes;
    // Four columns over two texture texels: columns 0 and 1 take the first (10), columns 2 and 3
    // the second (50). Both rows read the texture's single row.
    for (int texel = 0; texel < 8; ++texel)
        EXPECT_EQ(texels[texel * 4], (texel % 4) < 2 ? 10 : 50) << texel;
    // A row of two texels needs 8 bytes, so 7 is refused. The next call has a valid row length and
    // fails for its null workspace.
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(materialWorkspace, &material, texture, 2, 1, 7, albedo.data()));
    EXPECT_FALSE(InitialiseAlbedoBufferFromTexture(nullptr, &material, texture, 2, 1, 8, albedo.data()));
    EXPECT_TRUE(UpdateAlbedoBuffer(materialWorkspace, &material, albedo.data()));

    MaterialInstanceKey key{};
    const float colour[4] = {0.5f, 2.0f, 0.0f, 1.0f};
    // A colour is refused until the material has been set up as dynamic in this lookup; the same
    // call succeeds after that step.
    EXPECT_FALSE(SetMaterialEmissiveColour(materialWorkspace, &material, key, colour, lookup));
    EXPECT_EQ(CalcMaterialGuidsLookupWorkspaceSize(&material), 16);
    ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(materialWorkspace, &material, key, lookup));
    ASSERT_TRUE(SetMaterialEmissiveColour(materialWorkspace, &material, key, colour, lookup));
    // The texture is black, so the colour read back from the buffer can only come from the dynamic
    // emission.
    std::vector<uint8_t> emissiveTexture(8, 0);
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(materialWorkspace, &material, emissiveTexture.data(), 1, 1, 8, emissive.data()));
    uint16_t half[4];
    // Reads the last of the 8 texels, 8 bytes each, to show that the colour reaches the whole
    // buffer. Both 0.5 and 2.0 are exact as half floats, so no tolerance is needed.
    std::memcpy(half, emissive.data() + kTexelBufferHeaderBytes + 7 * 8, 8);
    EXPECT_EQ(Geo::GeoHalfToFloat(half[0]), 0.5f);
    EXPECT_EQ(Geo::GeoHalfToFloat(half[1]), 2.0f);

    EXPECT_EQ(GetNumberOfPointsInInputWorkspace(&workspace), 8);
    InputWorkspaceLitDebugPoint lit;
    // Point 6 is column 2 of row 1, and its centre is (2.5, 1.5) on X and Z. Column 2 took the
    // texture's second texel, hence the red of 50. Valid points run from 0 to 7, so 8 is refused.
    ASSERT_TRUE(GetInputWorkspaceLitDebugPoint(&workspace, &lit, 6, albedo.data()));
    EXPECT_EQ(lit.m_Position[0], 2.5f);
    EXPECT_EQ(lit.m_Position[2], 1.5f);
    EXPECT_FLOAT_EQ(lit.m_Colour[0], 50.0f / 255.0f);
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(&workspace, &lit, 8, albedo.data()));
}
