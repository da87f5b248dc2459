/*
 * Puts recording doubles on the player's service seams and captures console output, so that
 * start-up and frame code can run in tests without real devices. Most calls on a double append a
 * text entry to one process-wide journal, which tests search with IndexOf and CountOf; some state
 * queries only return a public field that the test can set. RecordingPlayerServices owns the
 * doubles, installs them when constructed and takes them out when destroyed, so it has to outlive
 * the code under test. ConsoleRecorder works apart from the journal and gathers formatted console
 * text through the console hook.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Shaders/ShaderAssetServices.h"

// Test doubles on every player service slot: each call appends its name (and
// argument) to one shared journal, so a test reads the order of the steps.
namespace startup_tests
{
// A static inside an inline function is one object for the whole program, so entries noted from
// different source files end up in the same list. It outlives each test, which is why
// RecordingPlayerServices clears it.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

inline void Note(const std::string& entry)
{
    Journal().push_back(entry);
}

// The value follows the name after one space, so Note("device.SetStereoEye", 1) stores
// "device.SetStereoEye 1". A bool argument also selects this overload and is stored as 0 or 1.
inline void Note(const std::string& entry, int value)
{
    Journal().push_back(entry + " " + std::to_string(value));
}

// The position of the first entry, or -1.
inline int IndexOf(const std::string& entry)
{
    // The whole entry must match: a call noted with an argument is found only when the search text
    // includes the number.
    const std::vector<std::string>& journal = Journal();
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i] == entry)
            return static_cast<int>(i);
    return -1;
}

// Uses the same whole-entry match as IndexOf; an entry that was never noted gives 0.
inline int CountOf(const std::string& entry)
{
    int count = 0;
    for (const std::string& noted : Journal())
        count += noted == entry ? 1 : 0;
    return count;
}

// The public fields are the answers the device gives, and a test may change them at any time.
// Exists, IsInsideFrame, GetPresentAnswer and GetSRGBWrite return their field without a journal
// entry, so polling them does not alter the recorded order.
struct RecordingGfxDevice : IPlayerGfxDevice
{
    bool exists = true;
    // Answers of IsValidState, one per call; valid once they run out.
    std::vector<bool> validStates;
    bool canRestore = false;
    // Follows BeginFrame and EndFrame, so code that asks whether a frame is open gets an answer
    // that matches its own calls.
    bool insideFrame = false;
    bool sRGBWrite = false;
    int presentAnswer = 1;

    bool Exists() override { return exists; }
    bool IsValidState() override
    {
        Note("device.IsValidState");
        if (validStates.empty())
            return true;
        // Answers are used up from the front. With validStates set to {false, true}, the first
        // call returns false, the second true, and later calls true because the list is then
        // empty. Each call is noted, whichever answer it gives.
        const bool valid = validStates.front();
        validStates.erase(validStates.begin());
        return valid;
    }
    bool CanRestore() override
    {
        Note("device.CanRestore");
        return canRestore;
    }
    void BeginFrame() override
    {
        Note("device.BeginFrame");
        insideFrame = true;
    }
    void EndFrame() override
    {
        Note("device.EndFrame");
        insideFrame = false;
    }
    bool IsInsideFrame() override { return insideFrame; }
    int GetPresentAnswer() override { return presentAnswer; }
    void PresentFrame() override { Note("device.PresentFrame"); }
    void SyncAtWaitPoint(int waitPoint) override { Note("device.SyncAtWaitPoint", waitPoint); }
    void ResetFrameStats() override { Note("device.ResetFrameStats"); }
    void RestartFrameTimer() override { Note("device.RestartFrameTimer"); }
    bool GetSRGBWrite() override { return sRGBWrite; }
    void SetSRGBWrite(bool enable) override
    {
        Note("device.SetSRGBWrite", enable);
        // Stored so that GetSRGBWrite returns the last value set, which lets code save and restore
        // the state as on a real device.
        sRGBWrite = enable;
    }
    void SetActiveDisplay(int displayIndex) override { Note("device.SetActiveDisplay", displayIndex); }
    void SetStereoEye(int eye) override { Note("device.SetStereoEye", eye); }
    void FinishCommands() override { Note("device.FinishCommands"); }
    void NewScene() override { Note("device.NewScene"); }
    void StopRenderThread() override { Note("device.StopRenderThread"); }
    void EnsureGraphicsStatics() override { Note("device.EnsureGraphicsStatics"); }
    void ResetGlobalObjectList() override { Note("device.ResetGlobalObjectList"); }
};

struct RecordingImageServices : IPlayerImageServices
{
    void CreateRenderBufferManager() override { Note("image.CreateRenderBufferManager"); }
    void DeleteRenderBufferManager() override { Note("image.DeleteRenderBufferManager"); }
    int ReleaseRenderBuffers(int idleFrames) override
    {
        // The idle frame count becomes part of the entry, and the answer is 0 whatever was asked
        // for.
        Note("image.ReleaseRenderBuffers", idleFrames);
        return 0;
    }
    void DrawFrameOverlay(int displayIndex) override { Note("image.DrawFrameOverlay", displayIndex); }
};

// The material and the time value are dropped: the journal shows that these calls happened and
// when, but not with what.
struct RecordingShaderServices : IPlayerShaderServices
{
    void CreateGlobalPropertySheet() override { Note("shader.CreateGlobalPropertySheet"); }
    void DeleteGlobalPropertySheet() override { Note("shader.DeleteGlobalPropertySheet"); }
    void ForgetCachedShaders() override { Note("shader.ForgetCachedShaders"); }
    void ClearMaterialShaderState(Object&) override { Note("shader.ClearMaterialShaderState"); }
    void SetShaderTimeValues(float) override { Note("shader.SetShaderTimeValues"); }
    void ReportShaderErrors() override { Note("shader.ReportShaderErrors"); }
};

struct RecordingMeshServices : IPlayerMeshServices
{
    void ResolveVertexFormats() override { Note("mesh.ResolveVertexFormats"); }
    void ClearVertexFormats() override { Note("mesh.ClearVertexFormats"); }
};

struct RecordingCameraServices : IPlayerCameraServices
{
    // Returned by IsScriptableRenderPipelineActive without a journal entry; set it before running
    // the code that chooses between the two render paths.
    bool scriptablePipeline = false;
    void RenderOffscreenCameras() override { Note("camera.RenderOffscreenCameras"); }
    void RenderOnscreenCameras(int displayIndex) override { Note("camera.RenderOnscreenCameras", displayIndex); }
    bool IsScriptableRenderPipelineActive() override { return scriptablePipeline; }
    void RunCameraCallbackLists() override { Note("camera.RunCameraCallbackLists"); }
    void ClearOneFrameRenderers() override { Note("camera.ClearOneFrameRenderers"); }
    void RunRendererTypeUpdates() override { Note("camera.RunRendererTypeUpdates"); }
    void ResetLightProbeProxyVolumes() override { Note("camera.ResetLightProbeProxyVolumes"); }
    void ReapplyQualityLevel() override { Note("camera.ReapplyQualityLevel"); }
};

struct RecordingTextureServices : IPlayerTextureServices
{
    void SetBackBufferActive() override { Note("texture.SetBackBufferActive"); }
    void ReleaseImmediateDrawObjects() override { Note("texture.ReleaseImmediateDrawObjects"); }
    void ReleaseDeferredRenderTextures() override { Note("texture.ReleaseDeferredRenderTextures"); }
};

struct RecordingAudio : IPlayerAudio
{
    void SetPaused(bool paused) override { Note("audio.SetPaused", paused); }
    void OnPlayerQuit() override { Note("audio.OnPlayerQuit"); }
};

struct RecordingPlayables : IPlayerPlayables
{
    void SetAllGraphsPaused(bool paused) override { Note("playables.SetAllGraphsPaused", paused); }
};

// Keeps the blocking flags as a bit mask, so code that reads them back sees the effect of its own
// calls; the other setters are only noted.
struct RecordingScreenManager : IPlayerScreenManager
{
    int flags = 0;
    bool stereoscopic = false;
    void SetBlockingFlag(int flag, bool set) override
    {
        // Setting and clearing are noted under different names. Setting 2 and then 4 leaves flags
        // at 6; clearing 2 then leaves 4 and notes "screen.ClearBlockingFlag 2".
        Note(set ? "screen.SetBlockingFlag" : "screen.ClearBlockingFlag", flag);
        flags = set ? (flags | flag) : (flags & ~flag);
    }
    int GetBlockingFlags() const override { return flags; }
    void SetAllowCursorLock(bool allow) override { Note("screen.SetAllowCursorLock", allow); }
    void SetRequestedCursorLock(int lockMode) override { Note("screen.SetRequestedCursorLock", lockMode); }
    void SelectDisplay(int displayIndex) override { Note("screen.SelectDisplay", displayIndex); }
    bool IsStereoscopic() const override { return stereoscopic; }
    void ProcessPointer() override { Note("screen.ProcessPointer"); }
    void ApplyPendingResolution() override { Note("screen.ApplyPendingResolution"); }
};

// Every double installed for the lifetime of the object (the screen manager
// through its factory); the journal starts empty.
struct RecordingPlayerServices
{
    // These seams are declared before the doubles, so the doubles are destroyed first. That is why
    // the destructor body empties the seams by hand while the doubles still exist.
    Seam<IPlayerAudio>::ScopedOverride m_IPlayerAudioSeam;
    Seam<IPlayerCameraServices>::ScopedOverride m_IPlayerCameraServicesSeam;
    Seam<IPlayerGfxDevice>::ScopedOverride m_IPlayerGfxDeviceSeam;
    Seam<PlayerScreenManagerServices>::ScopedOverride m_PlayerScreenManagerServicesSeam;
    Seam<IPlayerImageServices>::ScopedOverride m_IPlayerImageServicesSeam;
    Seam<IPlayerMeshServices>::ScopedOverride m_IPlayerMeshServicesSeam;
    Seam<IPlayerPlayables>::ScopedOverride m_IPlayerPlayablesSeam;
    Seam<IPlayerShaderServices>::ScopedOverride m_IPlayerShaderServicesSeam;
    Seam<IPlayerTextureServices>::ScopedOverride m_IPlayerTextureServicesSeam;
    Seam<PlayerServices>::ScopedOverride m_PlayerServicesSeam;
    Seam<PlayerShellServices>::ScopedOverride m_PlayerShellServicesSeam;
    RecordingGfxDevice device;
    RecordingImageServices image;
    RecordingShaderServices shader;
    RecordingMeshServices mesh;
    RecordingCameraServices camera;
    RecordingTextureServices texture;
    RecordingAudio audio;
    RecordingPlayables playables;

    // The cast is unchecked. It holds only while the current screen manager is one made by the
    // create hook set in the constructor.
    static RecordingScreenManager* Screen() { return static_cast<RecordingScreenManager*>(GetPlayerScreenManager()); }

    RecordingPlayerServices()
    {
        // Entries from an earlier instance would otherwise shift the positions that IndexOf
        // returns.
        Journal().clear();
        m_IPlayerGfxDeviceSeam.Install(&device);
        m_IPlayerImageServicesSeam.Install(&image);
        m_IPlayerShaderServicesSeam.Install(&shader);
        m_IPlayerMeshServicesSeam.Install(&mesh);
        m_IPlayerCameraServicesSeam.Install(&camera);
        m_IPlayerTextureServicesSeam.Install(&texture);
        m_IPlayerAudioSeam.Install(&audio);
        m_IPlayerPlayablesSeam.Install(&playables);
        // Every built-in shader request is noted with its resource name and answered with null, so
        // the code under test has to cope without a shader.
        m_BuiltinShaderServicesSeam->load = [](const char* resourceName) -> Shader*
        {
            Note(std::string("builtin ") + resourceName);
            return nullptr;
        };
        // The screen manager is made on demand rather than held as a member, so the journal shows
        // when it was created. The object made here is freed by the destroy hook below.
        m_PlayerScreenManagerServicesSeam->create = []() -> IPlayerScreenManager*
        {
            Note("screen.Create");
            return new RecordingScreenManager;
        };
        m_PlayerScreenManagerServicesSeam->destroy = [](IPlayerScreenManager* screen)
        {
            Note("screen.Destroy");
            delete screen;
        };
    }
    ~RecordingPlayerServices()
    {
        // This comes first, while the destroy hook is still in place, so that a manager made with
        // new above is deleted by its matching hook.
        DestroyScreenManager();
        m_IPlayerGfxDeviceSeam.Install(nullptr);
        m_IPlayerImageServicesSeam.Install(nullptr);
        m_IPlayerShaderServicesSeam.Install(nullptr);
        m_IPlayerMeshServicesSeam.Install(nullptr);
        m_IPlayerCameraServicesSeam.Install(nullptr);
        m_IPlayerTextureServicesSeam.Install(nullptr);
        m_IPlayerAudioSeam.Install(nullptr);
        m_IPlayerPlayablesSeam.Install(nullptr);
        // These two seams hold structs by value, so they are reset to default-constructed ones
        // instead of null.
        m_PlayerServicesSeam.Install(PlayerServices());
        m_PlayerShellServicesSeam.Install(PlayerShellServices());
    }
    // The seams hold addresses of this object's own members, so a copy would leave them pointing
    // at the doubles of another object.
    RecordingPlayerServices(const RecordingPlayerServices&) = delete;
    RecordingPlayerServices& operator=(const RecordingPlayerServices&) = delete;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

// Collects the engine's console output while alive.
class ConsoleRecorder
{
public:
    // The hook keeps a pointer to this object, so the recorder must not be copied or moved. The
    // destructor clears the hook instead of restoring an earlier one, so keep one recorder alive
    // at a time.
    ConsoleRecorder() { SetConsoleHook(&Record, this); }
    ~ConsoleRecorder() { SetConsoleHook(nullptr, nullptr); }
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    const std::string& Text() const { return m_Text; }
    int CountOf(const std::string& text) const
    {
        int count = 0;
        // The search resumes after the end of each match, so matches do not overlap: "aa" is
        // counted twice in "aaaa". The text must not be empty, since the position would then never
        // advance.
        for (size_t at = m_Text.find(text); at != std::string::npos; at = m_Text.find(text, at + text.size()))
            ++count;
        return count;
    }

private:
    static bool Record(void* userData, const char* format, va_list args)
    {
        char buffer[4096];
        // Each message is formatted on its own and cut at 4095 characters, then appended with no
        // separator. Text printed over several calls can therefore still be matched as one string.
        vsnprintf(buffer, sizeof(buffer), format, args);
        static_cast<ConsoleRecorder*>(userData)->m_Text += buffer;
        return true;
    }
    std::string m_Text;
};
} // namespace startup_tests
