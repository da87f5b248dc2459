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
    void BeginFrame() override
    {
        if (HasGfxDevice())
            GetGfxDevice().BeginFrame();
    }
    void EndFrame() override
    {
        if (HasGfxDevice())
            GetGfxDevice().EndFrame();
    }
    bool IsInsideFrame() override { return HasGfxDevice() && GetGfxDevice().IsInsideFrame(); }
    void PresentFrame() override
    {
        if (HasGfxDevice())
            GetGfxDevice().PresentFrame();
    }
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
};

GfxPlayerDevice s_GfxPlayerDevice;
} // namespace

// A device the player installed of its own (a test's) stays.
void InstallPlayerGfxDeviceOverGfxDevice()
{
    if (!IsPlayerGfxDeviceInstalled())
        Seam<IPlayerGfxDevice>::Install(&s_GfxPlayerDevice);
}

void RemovePlayerGfxDeviceOverGfxDevice()
{
    if (&GetPlayerGfxDevice() == &s_GfxPlayerDevice)
        Seam<IPlayerGfxDevice>::Install(nullptr);
}
