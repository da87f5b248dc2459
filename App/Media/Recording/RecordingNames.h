#pragma once

#include <cstdint>

#include "App/Shared/ContentNames.h"

// The recorder's fixed texts and numbers, in one place.
namespace Recording
{
inline constexpr const char* kRecordingNamespace = "Recording";
inline constexpr const char* kAppAssembly = "VeltoApp.dll";

// The persistent helper's game object.
inline constexpr const char* kDispatchHelperObjectName = "Recording Dispatch Helper";

// The native recorder acts on this render-thread event only.
inline constexpr int32_t kNativeRecorderRenderEventId = 108148850;

// RecordingConfiguration's defaults.
inline constexpr int32_t kDefaultFramerate = 30;
inline constexpr int32_t kScreenBitrate = 5909760;
inline constexpr int32_t kScreenKeyframeInterval = 3;

// RecordingConfiguration::ToString: prefix, the five values, suffix.
inline constexpr const char* kConfigurationFormat =
    "RecordingConfiguration{{width={0}, height={1}, framerate={2}, bitrate={3} kbps, keyframeInterval={4}s}}";

// The camera recorder's copy shader and its scale property (x, y, 0, 0).
inline constexpr const char* kCameraCopyShader = ContentNames::kRecordingCameraCopyShader;
inline constexpr const char* kCameraCopyScaleProperty = "_FrameScale";

// The copy of the read-back recorders C and D, and the keyword C enables.
inline constexpr const char* kReadbackCopyShader = "Hidden/BlitCopy";
inline constexpr const char* kReadbackCopyKeyword = "VELTO_RECORDER_READBACK";

// The example behaviours' preview shader and its properties: the camera's
// rotation in radians, -1 for a vertically mirrored image (else 1), and the
// blend the webcam recorder moves toward its target.
inline constexpr const char* kWebcamPreviewShader = "Hidden/Recording/WebcamPreview";
inline constexpr const char* kWebcamRotationProperty = "_Rotation";
inline constexpr const char* kWebcamMirrorProperty = "_Mirror";
inline constexpr const char* kWebcamBlendProperty = "_Blend";
// What the examples' finished handlers put before the path they play.
inline constexpr const char* kFullScreenMoviePrefix = "file://";

// The bridged recorder's methods on the other platform's recorder object.
namespace BridgedMethods
{
inline constexpr const char* kIsRecording = "isRecording";
inline constexpr const char* kStartRecording = "startRecording";
inline constexpr const char* kStopRecording = "stopRecording";
inline constexpr const char* kEncodeFrame = "encodeFrame";
inline constexpr const char* kEncodeSamples = "encodeSamples";
} // namespace BridgedMethods

// Logged by RecorderCore and the native-texture recorder.
namespace Messages
{
inline constexpr const char* kAlreadyRecording = "VideoRecorder: cannot start recording: a recording is already running.";
inline constexpr const char* kNoFinishedHandler = "VideoRecorder: cannot start recording: no recording-finished handler given.";
inline constexpr const char* kStopNotRecording = "VideoRecorder: cannot stop recording: nothing is recording.";
inline constexpr const char* kAcquireNotRecording = "VideoRecorder: cannot acquire a frame: nothing is recording.";
inline constexpr const char* kCommitNotRecording = "VideoRecorder: cannot commit a frame: nothing is recording.";
inline constexpr const char* kStillFinishing =
    "VideoRecorder: cannot start recording: the previous recording's file is still being finished.";
inline constexpr const char* kNoCamera = "VideoRecorder: cannot start recording: the camera does not exist.";
inline constexpr const char* kNoAudioComponent = "VideoRecorder: cannot start recording: the audio listener or source does not exist.";
inline constexpr const char* kNoMixerOutput = "VideoRecorder: the audio mixer has no output: recording video without audio.";
inline constexpr const char* kNoCopyShader = "VideoRecorder: the camera copy shader is missing: frames are copied unscaled.";
inline constexpr const char* kNativeRecorderReady = "VideoRecorder: native texture recorder ready.";
inline constexpr const char* kNullRecorder = "VideoRecorder: recording is not supported on this platform.";
inline constexpr const char* kReadbackRecorderReady = "VideoRecorder: read-back recorder ready.";
inline constexpr const char* kNoReadbackCopyShader = "VideoRecorder: the read-back copy shader is missing: frames are copied unscaled.";
inline constexpr const char* kBridgedRecorderReady = "VideoRecorder: bridged recorder ready.";

// The example behaviours' logs.
inline constexpr const char* kExampleRecordingSaved = "Recording example: recording saved to ";
inline constexpr const char* kPreviewNoPermission = "WebcamPreview: no permission for the camera and the microphone.";
inline constexpr const char* kPreviewNoCamera = "WebcamPreview: no camera available.";
inline constexpr const char* kPreviewNoShader = "WebcamPreview: the preview shader is missing: the camera is shown as it comes.";
inline constexpr const char* kMicrophoneNoSample =
    "ScreenRecorderExample: the microphone gave no sample within 2 seconds: recording without audio.";
} // namespace Messages
} // namespace Recording
