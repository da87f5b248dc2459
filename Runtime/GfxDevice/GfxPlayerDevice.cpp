#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/PlayerGfxDevice.h"

namespace
{
// The device as the player's start-up, frame and shut-down steps use it, over
// the main-thread device that graphics start-up made.
class GfxPlayerDevice : public IPlayerGfxDevice
{
public:
    bool Exists() override { return HasGfxDevice(); }
    // A device driven through a render thread stays at most one frame behind:
    // a frame begins once the render thread has carried out the previous
    // frame's present, and with it every release the frame queued (the
    // memory the frame's jobs hold must not outlive a few frames).
    void BeginFrame() override
    {
        if (!HasGfxDevice())
            return;
        GfxDevice& device = GetGfxDevice();
        if (m_PresentFence != 0)
            device.WaitOnCPUFence(m_PresentFence);
        m_PresentFence = 0;
        device.BeginFrame();
    }
    void EndFrame() override
    {
        if (HasGfxDevice())
            GetGfxDevice().EndFrame();
    }
    bool IsInsideFrame() override { return HasGfxDevice() && GetGfxDevice().IsInsideFrame(); }
    // A device without a render thread answers no fence (0).
    void PresentFrame() override
    {
        if (!HasGfxDevice())
            return;
        GfxDevice& device = GetGfxDevice();
        device.PresentFrame();
        m_PresentFence = device.InsertCPUFence();
    }
    // The fence belongs to the device it came from.
    void ForgetPresentFence() { m_PresentFence = 0; }
    void SyncAtWaitPoint(int waitPoint) override { GfxDevice::SyncAtWaitPoint(waitPoint); }
    void ResetFrameStats() override
    {
        if (HasGfxDevice())
            GetGfxDevice().ResetFrameStats();
    }
    // The application's load, once its first scene is in.
    void RestartFrameTimer() override
    {
        if (HasGfxDevice())
            GetGfxDevice().BeginFrameStatsTimer();
    }
    bool GetSRGBWrite() override { return HasGfxDevice() && GetGfxDevice().GetSRGBWrite(); }
    void SetSRGBWrite(bool enable) override
    {
        if (HasGfxDevice())
            GetGfxDevice().SetSRGBWrite(enable);
    }
    const char* GetUnsupportedGpuReason() override
    {
        const int renderer = HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
        m_UnsupportedGpuReason = CheckGPURequirements(GetGraphicsCaps(), renderer, GetActiveColorSpace());
        return m_UnsupportedGpuReason.c_str();
    }
    // Waits for the queued commands; presenting is the frame end's alone.
    void FinishCommands() override
    {
        if (HasGfxDevice())
            GetGfxDevice().FinishCommands();
    }

private:
    core::string m_UnsupportedGpuReason;
    uint32_t m_PresentFence = 0;
};

GfxPlayerDevice s_GfxPlayerDevice;
} // namespace

// A device the player installed of its own (a test's) stays.
void InstallPlayerGfxDeviceOverGfxDevice()
{
    if (!IsPlayerGfxDeviceInstalled())
    {
        s_GfxPlayerDevice.ForgetPresentFence();
        Seam<IPlayerGfxDevice>::Install(&s_GfxPlayerDevice);
    }
}

void RemovePlayerGfxDeviceOverGfxDevice()
{
    if (&GetPlayerGfxDevice() == &s_GfxPlayerDevice)
        Seam<IPlayerGfxDevice>::Install(nullptr);
    s_GfxPlayerDevice.ForgetPresentFence();
}
