#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/Metal/Metal.h"
#include "PlatformDependent/rUderaVazuda/MetalDeviceProvider.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/Tests/MannequinFrameSupport.h"

// The posed mannequin folder the Mesa frame test draws (its shaders carry
// their Metal programs, platform 14), started through the player's entry
// functions with renderer 16 over the memory-backed Metal device: a display
// of the frame's size whose drawable is made at its first acquisition of a
// frame and presented on the frame's command buffer. The stand-in records
// and validates; it does not rasterise, so the frames are checked as the
// recorded encoder calls.
namespace
{
struct MetalDisplay
{
    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> queue;
    RenderSurfaceMetal color = {};
    RenderSurfaceMetal depth = {};
    mtl::Ref<mtl::Drawable> drawable;
    // Per frame: drawables acquired, presents, whether the command buffer
    // was still open at its present, and the buffer presented on.
    struct Frame
    {
        int acquisitions = 0;
        int presents = 0;
        bool committedAtPresent = false;
        mtl::Ref<mtl::CommandBuffer> presentedOn;
        // The encoder calls of each command buffer committed in the frame,
        // one buffer after the other.
        std::vector<std::string> calls;
        int commits = 0;
    };
    // Frames end at the shell's endFrameRendering; the render thread adds
    // to them while the main thread waits for it.
    std::mutex mutex;
    std::vector<Frame> frames{1};
};
MetalDisplay* s_Display = nullptr;

mtl::Device* DisplayDevice()
{
    return s_Display->device.get();
}
mtl::CommandQueue* DisplayQueue()
{
    return s_Display->queue.get();
}
RenderSurfaceBase* DisplayColor()
{
    return &s_Display->color;
}
RenderSurfaceBase* DisplayDepth()
{
    return &s_Display->depth;
}
mtl::Texture* AcquireDrawable()
{
    if (!s_Display->drawable)
    {
        s_Display->drawable = s_Display->device->newDrawable(mannequin_frame::kFrameWidth, mannequin_frame::kFrameHeight);
        ++s_Display->frames.back().acquisitions;
    }
    return s_Display->drawable->texture();
}
void PresentDrawable(const VeltoFrameStats&)
{
    std::lock_guard<std::mutex> lock(s_Display->mutex);
    MetalDisplay::Frame& frame = s_Display->frames.back();
    ++frame.presents;
    mtl::CommandBuffer* buffer = VeltoCurrentMTLCommandBuffer();
    if (buffer == nullptr || !s_Display->drawable)
        return;
    frame.committedAtPresent = buffer->committed();
    frame.presentedOn = mtl::Ref<mtl::CommandBuffer>::Retain(buffer);
    buffer->presentDrawable(s_Display->drawable.get());
}
void EndFrameRendering()
{
    std::lock_guard<std::mutex> lock(s_Display->mutex);
    s_Display->drawable.reset();
    s_Display->frames.emplace_back();
}
void CommandBufferCommitted(mtl::CommandBuffer* buffer)
{
    const std::vector<std::string> log = buffer->log();
    std::lock_guard<std::mutex> lock(s_Display->mutex);
    MetalDisplay::Frame& frame = s_Display->frames.back();
    frame.calls.insert(frame.calls.end(), log.begin(), log.end());
    ++frame.commits;
}
void StartFrameRendering()
{
    s_Display->color.drawablePending = true;
}

int SelectMetal()
{
    return 4;
}
bool NoSplash()
{
    return false;
}
GfxDevice* NoGLESDevice()
{
    return nullptr;
}

void InstallMetalDisplay(MetalDisplay& display, const Seam<MetalShellServices>::ScopedOverride& seam)
{
    s_Display = &display;
    display.device = mtl::Device::Create({}, mtl::CompletionMode::Synchronous);
    display.queue = display.device->newCommandQueue();
    display.device->setCommitObserver(&CommandBufferCommitted);
    for (RenderSurfaceMetal* surface : {&display.color, &display.depth})
    {
        surface->width = surface->scaledWidth = mannequin_frame::kFrameWidth;
        surface->height = surface->scaledHeight = mannequin_frame::kFrameHeight;
        surface->samples = 1;
        surface->dimension = kTexDim2D;
    }
    display.color.isColor = true;
    display.color.drawablePending = true;
    // The display's depth buffer, as the shell's surface makes it.
    mtl::TextureDescriptor depth;
    depth.width = mannequin_frame::kFrameWidth;
    depth.height = mannequin_frame::kFrameHeight;
    depth.pixelFormat = mtl::PixelFormat::Depth32Float;
    depth.usage = mtl::kTextureUsageRenderTarget;
    depth.storageMode = mtl::StorageMode::Private;
    display.depth.texture = display.device->newTexture(depth).detach();
    MetalShellServices shell;
    shell.shellMetalDevice = &DisplayDevice;
    shell.displayCommandQueue = &DisplayQueue;
    shell.displayColorSurface = &DisplayColor;
    shell.displayDepthSurface = &DisplayDepth;
    shell.acquireDrawable = &AcquireDrawable;
    shell.callbackPresent = &PresentDrawable;
    shell.endFrameRendering = &EndFrameRendering;
    shell.startFrameRendering = &StartFrameRendering;
    seam.Install(shell);
}

// The calls of a log that start with the prefix.
std::vector<std::string> CallsStartingWith(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> calls;
    for (const std::string& call : log)
        if (call.rfind(prefix, 0) == 0)
            calls.push_back(call);
    return calls;
}

// Starts the player's flow on the folder with renderer 16 (threaded: the
// device client and its render thread, threading mode 2), runs three frames
// and checks the third: no validation error, one drawable acquired, one
// present scheduled on a command buffer before its commit. Writes the third
// frame's encoder calls (every command buffer it committed, in commit
// order), one a line, to the log file.
void RunMetalFrames(const std::string& folder, bool threaded, const std::string& logPath)
{
    MetalDisplay display;
    Seam<MetalShellServices>::ScopedOverride metalShell;
    InstallMetalDisplay(display, metalShell);
    Seam<ShellServices>::ScopedOverride shell;
    shell->selectedRenderingAPI = &SelectMetal;
    Seam<PlatformServices>::ScopedOverride platform;
    platform->splashScreenShows = &NoSplash;
    Seam<GfxDeviceSetupServices>::ScopedOverride setup;
    setup->createGfxDeviceMetal = &CreatePlatformMetalGfxDevice;
    setup->createGfxDeviceGLES = &NoGLESDevice;
    if (threaded)
        InstallGfxDeviceClientFactory();

    VeltoSetDataFolder(folder.c_str());
    const char* argv[] = {"velto-metal-frame-test", threaded ? "-force-gfx-mt" : "-force-gfx-direct", nullptr};
    VeltoMarkStartTime();
    VeltoStartRuntime(2, argv);
    VeltoStartWithoutGraphics(folder.c_str());
    VeltoReportViewResize(mannequin_frame::kFrameWidth, mannequin_frame::kFrameHeight, 1);
    VeltoReportRenderingSize(mannequin_frame::kFrameWidth, mannequin_frame::kFrameHeight);
    VeltoStartGraphics();
    ASSERT_TRUE(HasGfxDevice());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(GetGfxDevice().IsClient(), threaded);
    VeltoLoadFirstScene();
    constexpr int kFrames = 3;
    // As the shell does: the engine's frame, whose end hands the frame to
    // the shell's present, then the shell's wait for the device.
    for (int frame = 0; frame < kFrames; ++frame)
    {
        RunPlayerFrame(false);
        VeltoFinishRendering();
    }
    if (threaded)
        GetGfxDevice().FinishCommands();

    EXPECT_EQ(display.device->validationErrors(), std::vector<std::string>{});
    std::lock_guard<std::mutex> lock(display.mutex);
    ASSERT_GE(display.frames.size(), static_cast<size_t>(kFrames));
    const MetalDisplay::Frame& last = display.frames[kFrames - 1];
    EXPECT_EQ(last.acquisitions, 1);
    EXPECT_EQ(last.presents, 1);
    EXPECT_FALSE(last.committedAtPresent);
    ASSERT_TRUE(last.presentedOn);
    EXPECT_TRUE(last.presentedOn->committed());
    EXPECT_GE(last.commits, 1);
    std::ofstream out(logPath);
    for (const std::string& call : last.calls)
        out << call << "\n";
    display.device->setCommitObserver({});
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class MannequinFrameMetalDeathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-metal-frame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Folder = m_Root + "/Data";
        const std::string folder = m_Folder;
        EXPECT_SCENARIO_PASSES(
            [&]
            {
                InitializeBundleMaker();
                std::string error;
                EXPECT_EQ(MakeDataFolder(mannequin_frame::Describe(true, false), "test", folder, ArchiveMode::kNone, false, error),
                          MakeFolderResult::kMade)
                    << error;
            });
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string m_Root;
    std::string m_Folder;
};

TEST_F(MannequinFrameMetalDeathTest, ThePosedMannequinFrameIsOnePassIntoTheBackBufferWithItsDrawsAndTheThreadedClientRecordsTheSame)
{
    const std::string directLog = m_Root + "/direct.log", threadedLog = m_Root + "/threaded.log";
    EXPECT_SCENARIO_PASSES([&] { RunMetalFrames(m_Folder, false, directLog); });
    const std::vector<std::string> log = ReadLines(directLog);
    std::string shown;
    for (const std::string& call : log)
        shown += call + "\n";
    // The camera's one target, the back buffer: colour and depth cleared by
    // the pass's load actions (2).
    const std::vector<std::string> passes = CallsStartingWith(log, "renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u) << shown;
    EXPECT_EQ(passes[0].rfind("renderCommandEncoderWithDescriptor: color0=", 0), 0u) << passes[0];
    EXPECT_NE(passes[0].find(" load=2 store="), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find(" depth="), std::string::npos) << passes[0];
    EXPECT_EQ(passes[0].find(" load=0 "), std::string::npos) << passes[0];
    // The figure, skinned on the CPU, drawn with the "Standard" pipeline from
    // its own index buffer.
    EXPECT_EQ(CallsStartingWith(log, "setRenderPipelineState: Standard").size(), 1u) << shown;
    const std::vector<std::string> draws = CallsStartingWith(log, "drawIndexedPrimitives:");
    ASSERT_EQ(draws.size(), 1u) << shown;
    EXPECT_NE(draws[0].find(" Mannequin "), std::string::npos) << draws[0];
    EXPECT_EQ(CallsStartingWith(log, "presentDrawable:").size(), 1u) << shown;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("presentDrawable:", 0), 0u) << shown;

    EXPECT_SCENARIO_PASSES([&] { RunMetalFrames(m_Folder, true, threadedLog); });
    EXPECT_EQ(ReadLines(threadedLog), log);
}
} // namespace
