#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Texture.h"

// Scene scripts made only for the player tests' Data folders: the test build
// of the player ("velto-probe-player") and the tests that make its data both
// register them.
namespace PlayerProbes
{
inline constexpr const char* kProbeAssembly = "VeltoPlayerProbes.dll";
inline constexpr const char* kProbeNamespace = "PlayerProbes";
inline constexpr const char* kExportFileName = "probe-export.txt";
inline constexpr const char* kExportText = "exported by the probe\n";
// The export handler's log line; the answer and the thread follow it.
inline constexpr const char* kExportedLine = "ExportProbe: exported ";

// On "Start": writes a file into the temporary cache folder and hands it to
// `FilePicker::ExportFile`; the handler logs its answer and whether it ran on
// the main thread.
class ExportProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ExportProbe, VeltoEngine::MonoBehaviour)

public:
    ExportProbe() = default;
    void Start();
};

// The recording probe's frames: 160 x 120 at 30 a second, 30 of them, the
// colour of frame i from RecordedColour.
inline constexpr int kRecordedWidth = 160;
inline constexpr int kRecordedHeight = 120;
inline constexpr int kRecordedFrames = 30;
struct ProbeColour
{
    uint8_t r, g, b;
};
inline ProbeColour RecordedColour(int frame)
{
    return {static_cast<uint8_t>(40 + (frame % 3) * 80), static_cast<uint8_t>(40 + ((frame / 3) % 3) * 80),
            static_cast<uint8_t>(40 + (frame / 9) * 60)};
}
// The recording probe's log lines: the finished movie's path follows the
// first; the second tells how many texture copies ran and how many of them
// on the thread that drives the GL device (in this player the main thread)
// with the device's context current; the third the copies' thread name and
// the main thread's.
inline constexpr const char* kRecordedLine = "RecorderProbe: finished ";
inline constexpr const char* kCopiesLine = "RecorderProbe: copies ";
inline constexpr const char* kCopyThreadLine = "RecorderProbe: copy thread ";

// On the main camera beside a CameraRecorder: configures that recorder on
// "Start" (then disables it, so the camera's images stay out) and starts a recording of its own through PlatformRecorderB; each
// "Update" acquires a frame, blits a solid colour into it and commits it,
// then stops after the last one and from then on waits for the movie's
// writer, so its report reaches the next frames. A texture reader wrapped
// around the native recorder's default notes the thread of every copy.
class RecorderProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(RecorderProbe, VeltoEngine::MonoBehaviour)

public:
    RecorderProbe() = default;
    void Start();
    void Update();

    managed::Ref<managed::Object> recorder;
    int32_t committed = 0;
    int64_t firstTimestamp = 0;
    bool stopped = false;
};

// The recorded-frame probe's frames: the screen's size; the file each copied
// frame is written to (RGBA rows from the top) in the temporary cache folder,
// and the log line the probe writes when it stops:
// "RecordedFrameProbe: stopped after C copies, the last in frame F, quitting in frame Q".
inline constexpr int kFrameProbeWidth = 320;
inline constexpr int kFrameProbeHeight = 240;
inline constexpr const char* kRecordedFrameFile = "recorded-frame.rgba";
inline constexpr const char* kFrameProbeStoppedLine = "RecordedFrameProbe: stopped after ";

// On the main camera: starts a camera recording of the camera's images on
// "Start" (so the recorder's copy effect joins the camera); a texture reader
// around the native recorder's default writes every frame it copies to
// kRecordedFrameFile and notes the frame count of the copy. The recording
// runs to the end of the run, so the run's last drawn frame is a recorded
// one; "OnApplicationQuit" stops it and writes the stop line.
class RecordedFrameProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(RecordedFrameProbe, VeltoEngine::MonoBehaviour)

public:
    RecordedFrameProbe() = default;
    void Start();
    void OnApplicationQuit();

    bool stopped = false;
};

// On a camera: an image effect drawing the camera's picture through a
// material of kInvertShaderName (made on "Start"; the log line below when the
// shader is missing).
inline constexpr const char* kInvertShaderName = "Hidden/Tests/InvertColors";
inline constexpr const char* kNoInvertShaderLine = "InvertEffectProbe: no shader ";
class InvertEffectProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InvertEffectProbe, VeltoEngine::MonoBehaviour)

public:
    InvertEffectProbe() = default;
    void Start();
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination);

    managed::Ref<VeltoEngine::Material> material;
};

// On the main camera: asks the camera for depth and motion vectors on
// "Start", moves the scene's cube kMotionStep to the right on every
// "Update" from the second frame on, and as its image effect draws the
// motion vectors through a material of kShowMotionShaderName (red where
// there is motion, black where there is none); the log line below when the
// shader is missing.
inline constexpr const char* kShowMotionShaderName = "Hidden/Tests/ShowMotion";
inline constexpr const char* kNoShowMotionShaderLine = "MotionProbe: no shader ";
inline constexpr float kMotionStep = 0.05f;
class MotionProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MotionProbe, VeltoEngine::MonoBehaviour)

public:
    MotionProbe() = default;
    void Start();
    void Update();
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination);

    managed::Ref<VeltoEngine::Material> material;
    int32_t updates = 0;
};

// The webcam recording probe: the frames the recording lasts (two seconds
// of the player's 30 a second) and the log lines at its start and stop
// ("<frame>" and "after <frames> frames").
inline constexpr int kWebcamRecordingFrames = 60;
inline constexpr const char* kWebcamRecordingStartedLine = "WebcamRecordingProbe: started in frame ";
inline constexpr const char* kWebcamRecordingStoppedLine = "WebcamRecordingProbe: stopped after ";

// Beside the example WebcamPreview, WebcamRecorder, a raw image and an
// aspect-ratio fitter: on "Start" hands the recorder the preview and the raw
// image; each "Update" starts the recording once the preview shows its
// camera, stops it kWebcamRecordingFrames frames later, and from then on
// waits for the movie's writer, so its report reaches the next frames.
class WebcamRecordingProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WebcamRecordingProbe, VeltoEngine::MonoBehaviour)

public:
    WebcamRecordingProbe() = default;
    void Start();
    void Update();

    int32_t recordedFrames = -1;
};

// The GUI probe's controls, in GUI points: a box behind a label and a
// button; each press the button answers logs kPressedLine once.
inline constexpr float kGUIBox[4] = {10.0f, 10.0f, 220.0f, 140.0f};
inline constexpr float kGUILabel[4] = {20.0f, 20.0f, 200.0f, 30.0f};
inline constexpr float kGUIButton[4] = {20.0f, 60.0f, 200.0f, 60.0f};
inline constexpr const char* kPressedLine = "GUIProbe: pressed";

// Draws a GUI.Box, a GUI.Label and a GUI.Button with the default skin in
// "OnGUI".
class GUIProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(GUIProbe, VeltoEngine::MonoBehaviour)

public:
    GUIProbe() = default;
    void OnGUI();
};

// Beside a help screen's SceneSwitcher: on its first "Update" (after the
// switcher's start) loads the text asset at kHelpMovieResource, makes it the
// switcher's only help movie and plays it (SceneSwitcher::PlayHelpMovie with
// 0), then logs kHelpMoviePlayingLine.
inline constexpr const char* kHelpMovieResource = "HelpMovies/Intro";
inline constexpr const char* kHelpMoviePlayingLine = "HelpMovieProbe: playing";
class HelpMovieProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(HelpMovieProbe, VeltoEngine::MonoBehaviour)

public:
    HelpMovieProbe() = default;
    void Update();

    bool started = false;
};

// On its first "Update" plays kFullScreenMovieName full screen (black,
// control mode 2: ended by a touch, aspect scaling) and logs
// kFullScreenMoviePlayingLine with the call's answer; every "Update" logs
// kFullScreenMovieFrameLine with the frame count and the real time since
// start ("<frame> at <seconds>").
inline constexpr const char* kFullScreenMovieName = "probe.mp4";
inline constexpr const char* kFullScreenMoviePlayingLine = "FullScreenMovieProbe: playing ";
inline constexpr const char* kFullScreenMovieFrameLine = "FullScreenMovieProbe: frame ";
class FullScreenMovieProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FullScreenMovieProbe, VeltoEngine::MonoBehaviour)

public:
    FullScreenMovieProbe() = default;
    void Update();

    bool started = false;
};

// Beside a camera options panel and an orbit camera: "Awake" logs
// kPanelAwakeLine (once per load of the scene) and hands the panel the
// camera; each "Update" logs the panel's height, the camera's x inversion
// and its x speed when they change (kPanelHeightLine, kPanelInvertXLine,
// kPanelXSpeedLine and the value). With VELTO_PANEL_PROBE_TREE set, the
// panel's laid-out tree is logged once (to find the controls' rects).
inline constexpr const char* kPanelAwakeLine = "PanelProbe: awake";
inline constexpr const char* kPanelHeightLine = "PanelProbe: height ";
inline constexpr const char* kPanelInvertXLine = "PanelProbe: invertX ";
inline constexpr const char* kPanelXSpeedLine = "PanelProbe: xSpeed ";
class PanelProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PanelProbe, VeltoEngine::MonoBehaviour)

public:
    PanelProbe() = default;
    void Awake();
    void Update();

    int32_t height = -1;
    int32_t invertX = -1;
    float xSpeed = -1.0f;
    int32_t frames = 0;
};

// On the guided tour's canvas: each "Update" logs what of the tour changed
// since the last (the frame count first): the pointer's anchored position
// and whether it shows (kTourPointerLine "(x, y) shown|hidden", two
// decimals), the active caption panels (kTourCaptionsLine and their indices,
// "none" for none) and the cover (kTourCoverLine "off" or "on" and its alpha,
// two decimals).
inline constexpr const char* kTourPointerLine = "TourProbe: pointer ";
inline constexpr const char* kTourCaptionsLine = "TourProbe: captions ";
inline constexpr const char* kTourCoverLine = "TourProbe: cover ";
// On its first "Update" and when it is destroyed (the scene's unload): a sum
// over the posed figure's transforms of their positions and rotations (four
// decimals), kTourFigureLine "start " or "end ", the sum, then "meshes " and
// the number of the figure's mesh filters that have their mesh; "end" gives
// the figure as the last "Update" found it (the unload may have taken the
// figure before the probe), "none" for no figure.
inline constexpr const char* kTourFigureLine = "TourProbe: figure ";
class TourProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TourProbe, VeltoEngine::MonoBehaviour)

public:
    TourProbe() = default;
    void Update();
    void OnDestroy();

    std::string pointer;
    std::string captions;
    std::string cover;
    std::string figure = "none";
    bool started = false;
};

// The posed figure and the view, read back: on each "Update" (the pose the
// last frame drew), one kPoseLine for every transform under the figure
// tagged "PosedFigure", for every goal marker under "IkGoals" and for the
// main camera whose world pose changed since the probe last logged it (the
// first "Update" logs them all):
// "PoseProbe: <frame> <seconds> <name> <px> <py> <pz> <qx> <qy> <qz> <qw>",
// the frame count and the time since start-up (three decimals), then the
// world position and rotation with six decimals, the camera named
// "camera"; the same for the second camera (tagged "SecondCamera", named
// "second") and for every transform below "TourDrags", named by its path
// below it ("LeftHandDrag/Chain1"). Its first "Update" in a scene logs
// "PoseProbe: <frame> <seconds> scene <name>" first.
inline constexpr const char* kPoseLine = "PoseProbe: ";
inline constexpr const char* kTourDragsRoot = "TourDrags";
class PoseProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PoseProbe, VeltoEngine::MonoBehaviour)

public:
    PoseProbe() = default;
    void Update();

    // Per logged transform's instance id: its last logged pose.
    std::map<int32_t, std::array<float, 7>> logged;
    bool sceneLogged = false;
};

// The screen and the view as the scripts see them: on each "Update" when
// any changed since the probe last logged, one kScreenLine:
// "ScreenProbe: <frame> <seconds> <width> <height> <safe x> <safe y> <safe
// width> <safe height> <field of view>", the screen's size and safe area in
// pixels and the main camera's field of view (0 without a main camera).
inline constexpr const char* kScreenLine = "ScreenProbe: ";
class ScreenProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ScreenProbe, VeltoEngine::MonoBehaviour)

public:
    ScreenProbe() = default;
    void Update();

    std::array<float, 7> logged{};
    bool any = false;
};

// On a help screens' panel: on each "Update", for every Animator below it
// (inactive objects included) whose reading changed since the probe last
// logged it, one kMarkerLine: "MarkerProbe: <seconds> <name> <reading>", the
// time since start-up (three decimals), the animator's object's name, and
// "inactive" for an animator not active and
// enabled, else its bool "Current" (0 or 1) and the state its base layer is
// in ("Idle", "Current" or "other").
inline constexpr const char* kMarkerLine = "MarkerProbe: ";
class MarkerProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MarkerProbe, VeltoEngine::MonoBehaviour)

public:
    MarkerProbe() = default;
    void Update();

    // Per animator's instance id: its last logged reading.
    std::map<int32_t, std::string> logged;
};

// Beside a selectable's Animator: on each "Update", when the reading changed
// since the probe last logged it, one kTriggerLine: "TriggerProbe: <seconds>
// <reading>", the time since start-up (three decimals) and the names of the
// triggers "Normal", "Highlighted", "Pressed" and "Disabled" that are set,
// joined by "+" ("none" when none is; "inactive" without an active and
// enabled Animator).
inline constexpr const char* kTriggerLine = "TriggerProbe: ";
class TriggerProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TriggerProbe, VeltoEngine::MonoBehaviour)

public:
    TriggerProbe() = default;
    void Update();

    std::string logged;
};

// On its kSampleLoadUpdate-th "Update" in a scene: logs what the sample
// frame loader and applier on the object named "SampleFrames" hold,
// kSampleFramesLine "loader <entries> <frame 0's integer> applier <filled
// entries> <entry 0's integer> second point <x> <y> <z>" (frame 1's second
// part position, four decimals).
inline constexpr int kSampleLoadUpdate = 30;
inline constexpr const char* kSampleFramesLine = "SampleFramesProbe: ";
// When the preference kSampleLoadKey is 1, the same "Update" then logs
// kSampleBeforeLine "<largest angle, degrees, between a rotation part's
// local rotation and the loader's frame 1>" and calls the loader's "Load";
// kSampleLoadedUpdates later it logs kSampleLoadedLine "frames <editor's
// frame count> current <current frame> follower <x> <y> <z> angle <the
// largest angle again>".
inline constexpr const char* kSampleLoadKey = "ProbeLoadSampleFrames";
inline constexpr const char* kSampleBeforeLine = "SampleFramesProbe: before load ";
inline constexpr const char* kSampleLoadedLine = "SampleFramesProbe: loaded ";
inline constexpr int kSampleLoadedUpdates = 3;
class SampleFramesProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SampleFramesProbe, VeltoEngine::MonoBehaviour)
public:
    SampleFramesProbe() = default;
    void Update();
    int32_t updates = 0;
};
// On its kBannerRefreshUpdate-th "Update" asks the live remote banner to
// refresh (as the frame editors and the help screens do); from then on, each
// "Update" on which they changed logs kBannerLine "notice <1 when the
// offline notice is active, else 0> image <1 when the banner image is
// enabled, else 0>".
inline constexpr int kBannerRefreshUpdate = 10;
inline constexpr const char* kBannerLine = "BannerProbe: ";
class BannerProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(BannerProbe, VeltoEngine::MonoBehaviour)
public:
    BannerProbe() = default;
    void Update();
    int32_t updates = 0;
    int32_t logged = -1;
};
// Each "Update" logs the URLs the stand-in application opened since the
// last, one kOpenedLine and the URL a line.
inline constexpr const char* kOpenedLine = "URLProbe: opened ";
class URLProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(URLProbe, VeltoEngine::MonoBehaviour)

public:
    URLProbe() = default;
    void Update();

    int32_t reported = 0;
};

// The frame statistics probe: each "Update" logs kFrameStatsLine with the
// draw calls of the last frame the shell presented (0 before the first),
// then kDynamicBatchesLine with its dynamic batches.
inline constexpr const char* kFrameStatsLine = "FrameStatsProbe: draw calls ";
inline constexpr const char* kDynamicBatchesLine = ", dynamic batches ";
class FrameStatsProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameStatsProbe, VeltoEngine::MonoBehaviour)

public:
    FrameStatsProbe() = default;
    void Update();
};

// The command buffer probe, on the main camera: on "Start" attaches to the
// camera's after-opaque event a buffer that draws a quad covering the middle
// of the screen, from x and y -0.5 to 0.5 in clip space just behind the near
// plane, with an "Unlit/Color" material of kCommandBufferQuadColour (the
// log line below when the shader is missing).
inline constexpr const char* kNoCommandBufferShaderLine = "CommandBufferProbe: no shader Unlit/Color";
inline constexpr uint8_t kCommandBufferQuadColour[3] = {51, 204, 102};
class CommandBufferProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CommandBufferProbe, VeltoEngine::MonoBehaviour)

public:
    CommandBufferProbe() = default;
    void Start();

    managed::Ref<VeltoEngine::Material> material;
};

// The joystick probe: logs kJoystickButtonLine with the frame's time each
// time "joystick button 14" (any controller's A) goes down.
inline constexpr const char* kJoystickButtonLine = "JoystickProbe: joystick button 14 down at ";
class JoystickProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(JoystickProbe, VeltoEngine::MonoBehaviour)

public:
    JoystickProbe() = default;
    void Update();
};

// The frame-export probe: the first frame editor's image export of three
// frames, the figure named kExportedFigure turned and moved a different way
// in each, through the engine's screenshot capture; the folder's prefix and
// the log line it writes once the export has ended.
inline constexpr const char* kExportedFigure = "Mannequin";
inline constexpr const char* kFrameExportPrefix = "ProbeExport";
// The export's folder follows the end line; the persistent data folder
// follows the second line.
inline constexpr const char* kFrameExportEndedLine = "FrameExportProbe: the export ended";
inline constexpr const char* kPersistentFolderLine = "FrameExportProbe: persistent data folder ";
inline constexpr int kFrameExportFrames = 3;
// Once the export has ended, a screenshot sequence on an object of this name
// writes the screen through its PNG coroutine.
inline constexpr const char* kScreenPictureObject = "ProbeScreenPicture";

// On "Start": a disabled first frame editor beside it with the objects its
// export hides and shows again made in code, three frames, and the export
// begun through BeginFrameExport; the editor's pose work is a hook that
// poses the figure for each frame. "Update" logs the end line once
// exportRunning has cleared, starts the screenshot sequence's PNG coroutine
// and quits the player five frames later.
class FrameExportProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameExportProbe, VeltoEngine::MonoBehaviour)

public:
    FrameExportProbe() = default;
    void Start();
    void Update();

    managed::Ref<VeltoEngine::MonoBehaviour> editor;
    bool ended = false;
    int32_t framesSinceEnd = 0;
};

// On an animated light: "LateUpdate" logs kAnimatedLightLine with the frame,
// the time, the light's intensity and range and the field of view of the
// camera beside it (-1 without one) after the animation wrote them:
// "AnimatedLightProbe: frame <n> time <t> intensity <i> range <r> fov <f>".
inline constexpr const char* kAnimatedLightLine = "AnimatedLightProbe: frame ";
class AnimatedLightProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AnimatedLightProbe, VeltoEngine::MonoBehaviour)

public:
    AnimatedLightProbe() = default;
    void LateUpdate();
};

// On a light: its "Update" number kLightColourUpdate turns the light's
// colour to kLightColourAfter and logs kLightColourLine.
inline constexpr int kLightColourUpdate = 30;
inline constexpr float kLightColourAfter[3] = {1.0f, 0.0f, 0.0f};
inline constexpr const char* kLightColourLine = "LightColourProbe: changed the colour";
class LightColourProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LightColourProbe, VeltoEngine::MonoBehaviour)

public:
    LightColourProbe() = default;
    void Update();

    int32_t updates = 0;
};

// On a game object whose particle system emits nothing of its own: its
// update kEmitUpdate emits kEmitCount particles through the managed
// ParticleSystem.Emit and logs kEmitLine.
inline constexpr int32_t kEmitUpdate = 5;
inline constexpr int32_t kEmitCount = 60;
inline constexpr const char* kEmitLine = "EmitProbe: emitted";
class EmitProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(EmitProbe, VeltoEngine::MonoBehaviour)

public:
    EmitProbe() = default;
    void Update();

    int32_t updates = 0;
};

// On a mesh renderer of a GI system: its first "Update" turns the GI
// system visualisation on for the renderer and its system with the texture
// kind kGIVisualisationKind (the albedo) and logs kGIVisualisationLine.
inline constexpr int32_t kGIVisualisationKind = 1;
inline constexpr const char* kGIVisualisationLine = "GIVisualisationProbe: showing the renderer's GI system";
class GIVisualisationProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(GIVisualisationProbe, VeltoEngine::MonoBehaviour)

public:
    GIVisualisationProbe() = default;
    void Update();

    bool shown = false;
};

// Beside an animated object's Animation or Animator: "LateUpdate" logs
// kAnimatedLine with the frame, the time and the object's x position after
// the animation moved it; the clip's event method "OnMark" with an integer
// logs kMarkLine with the value, the time and the x position when it fired.
inline constexpr const char* kAnimatedLine = "AnimationEventProbe: frame ";
inline constexpr const char* kMarkLine = "AnimationEventProbe: mark ";
class AnimationEventProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AnimationEventProbe, VeltoEngine::MonoBehaviour)

public:
    AnimationEventProbe() = default;
    void LateUpdate();
    void OnMark(int32_t value);
};

// On the main camera: on "Start" records the camera's images with the audio
// of the audio source on the object named kTapSourceObject through the
// recorder's tap (VideoRecorder's StartRecording with a source, unmuted);
// stops after kTapFrames updates and from then on waits for the movie's
// writer, whose report logs kTapFinishedLine and the path.
inline constexpr const char* kTapSourceObject = "Speaker";
inline constexpr int32_t kTapFrames = 90;
inline constexpr const char* kTapFinishedLine = "AudioTapProbe: finished ";
class AudioTapProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AudioTapProbe, VeltoEngine::MonoBehaviour)

public:
    AudioTapProbe() = default;
    void Start();
    void Update();

    int32_t updates = -1;
};

// On an interaction demo's figure: from "Start", at the end of every frame
// (after the frame's solve), one kInteractionLine:
// "InteractionProbe: <frame> hand <x> <y> <z> object <x> <y> <z>", the
// world positions (four decimals) of the bone at kInteractionHandPath below
// the probe's object and of the object named `objectName` (when empty,
// kInteractionObjectName).
inline constexpr const char* kInteractionLine = "InteractionProbe: ";
inline constexpr const char* kInteractionHandPath = "Root/Pelvis/Spine/Chest/RightShoulder/RightUpperArm/RightForearm/RightHand";
inline constexpr const char* kInteractionObjectName = "Touch Object";
class InteractionProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InteractionProbe, VeltoEngine::MonoBehaviour)

public:
    InteractionProbe() = default;
    void Start();
    managed::Ref<managed::IEnumerator> Watch();

    managed::Ref<managed::String> objectName;
};

// On a camera with a GUI layer: its "Update" number kHitTestUpdate asks the
// layer's HitTest at each of kHitTestPoints (pixels from the lower left) and
// logs kHitTestLine "<x> <y> <the name of the element hit, or none>", then
// switches the layer off; the next "Update" asks again and logs
// kHitTestLayerOffLine lines, then switches the layer on again and the GUI
// element on the object named kHitTestElementObject off; the one after that
// (a frame drawn by the layer in between) logs kHitTestElementOffLine lines.
inline constexpr int32_t kHitTestUpdate = 3;
inline constexpr float kHitTestPoints[][2] = {{80, 180}, {48, 156}, {111, 203}, {47, 180}, {112, 180}, {80, 155}, {80, 204}, {200, 60}};
inline constexpr const char* kHitTestLine = "GUILayerProbe: on ";
inline constexpr const char* kHitTestLayerOffLine = "GUILayerProbe: layer off ";
inline constexpr const char* kHitTestElementOffLine = "GUILayerProbe: element off ";
inline constexpr const char* kHitTestElementObject = "Badge";
class GUILayerProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(GUILayerProbe, VeltoEngine::MonoBehaviour)

public:
    GUILayerProbe() = default;
    void Update();

    int32_t updates = 0;
};

// The engine's and the app's assemblies followed by the probes'.
std::span<const managed::AssemblyRegistration> GetProbePlayerAssemblies();
} // namespace PlayerProbes
