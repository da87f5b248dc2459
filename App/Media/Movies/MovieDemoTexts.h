#pragma once

// The movie kit demo's fixed texts, in one place.
namespace MovieKit::DemoTexts
{
inline constexpr const char* kInputPath = "movie.avi";
inline constexpr const char* kOutputPath = "movie-out.avi";
inline constexpr const char* kFramePngPath = "frame.png";
inline constexpr const char* kStreamUrl = "http://127.0.0.1:8080/stream.mjpg";

// The context menu.
inline constexpr const char* kPlayFileForever = "Load file and play forever (play mode)";
inline constexpr const char* kPlayHttpStream = "Connect and play MJPEG HTTP stream";
inline constexpr const char* kStopAndUnload = "Stop and unload (play mode)";
inline constexpr const char* kExtractOneFrame = "Extract one frame";
inline constexpr const char* kRemuxHalfFrames = "Drop half the frames remux";
inline constexpr const char* kSwitchMoviesInstantly = "Instant movie switching";
inline constexpr const char* kCaptureWebcamToFile = "Capture webcam to file";
inline constexpr const char* kExtractRawVideo = "Extract raw video";
inline constexpr const char* kExtractRawAudio = "Extract raw audio";

// The panel.
inline constexpr const char* kPanelTitle = "Movie kit demo";
inline constexpr const char* kPanelHint = "Commands also in the context menu";
inline constexpr const char* kButtonPlayFile = "Play file";
inline constexpr const char* kButtonPlayStream = "Play stream";
inline constexpr const char* kButtonStop = "Stop";
inline constexpr const char* kButtonExtractFrame = "Frame to PNG";
inline constexpr const char* kButtonRemux = "Remux half";
inline constexpr const char* kButtonSwitch = "Switch movies";
inline constexpr const char* kButtonRawVideo = "Raw video";
inline constexpr const char* kButtonRawVideoAgain = "Raw video again";
inline constexpr const char* kButtonCapture = "Capture webcam";

// The log.
inline constexpr const char* kLooped = "Movie kit demo: the movie looped.";
inline constexpr const char* kFrameWritten = "Movie kit demo: wrote the PNG of frame ";
inline constexpr const char* kWorkDone = "Movie kit demo: the work is done.";
// Between them the number of frames the capture is behind by.
inline constexpr const char* kCaptureBehind = "Movie kit demo: the webcam capture is ";
inline constexpr const char* kCaptureBehindEnd = " frames behind; the newest frame is repeated.";
inline constexpr const char* kCaptureDone = "Movie kit demo: the webcam capture is written.";
// %s: "video" or "audio"; %s: the input path.
inline constexpr const char* kNoTrackToExtract = "Movie kit demo: \"%s\" has no %s track; nothing was written.";
} // namespace MovieKit::DemoTexts
