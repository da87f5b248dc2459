/*
 * Holds the display texts, default inputs and printf formats of the demo and of its control panel
 * as compile-time constants, in one namespace for each. The panel code indexes several of the
 * arrays by window id or view number, so their order is part of the behaviour. The formats must
 * match the arguments at their call sites, and the fragments with a space at one end are joined to
 * a value without further spacing. Being inline, each constant is one object shared by all the
 * sources that include the header.
 */
#pragma once

// The movie kit demo's fixed texts, in one place.
namespace MovieKit::DemoTexts
{
inline constexpr const char* kInputPath = "movie.avi";
inline constexpr const char* kOutputPath = "movie-out.avi";
inline constexpr const char* kFramePngPath = "frame.png";
// The panel has its own default with the same text, kDefaultUrl; changing one leaves the other as
// it is.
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
// Ends in a space so that the frame number can follow directly.
inline constexpr const char* kFrameWritten = "Movie kit demo: wrote the PNG of frame ";
inline constexpr const char* kWorkDone = "Movie kit demo: the work is done.";
// Between them the number of frames the capture is behind by.
inline constexpr const char* kCaptureBehind = "Movie kit demo: the webcam capture is ";
// Starts with a space because the number comes right before it, as in "is 3 frames behind".
inline constexpr const char* kCaptureBehindEnd = " frames behind; the newest frame is repeated.";
inline constexpr const char* kCaptureDone = "Movie kit demo: the webcam capture is written.";
// %s: "video" or "audio"; %s: the input path.
inline constexpr const char* kNoTrackToExtract = "Movie kit demo: \"%s\" has no %s track; nothing was written.";
} // namespace MovieKit::DemoTexts

// The control panel's fixed texts.
namespace MovieKit::PanelTexts
{
// The folder the panel starts with, listed when the file browser is first drawn.
inline constexpr const char* kDefaultFolder = "/";
inline constexpr const char* kDefaultUrl = "http://127.0.0.1:8080/stream.mjpg";
// Must parse as a number and agree with MovieDemoPanel::kDefaultConnectTimeout, because a text
// that does not parse is replaced by this one while the number comes from that constant.
inline constexpr const char* kDefaultTimeout = "10";
// Indexed by window id, so the order follows the panel's Window enum: 0 is the source window and 3
// the information window.
inline constexpr const char* kWindowTitles[4] = {"Source", "Statistics", "Controls", "Information"};
// Names what a press will do, not the present state: a playing view shows "Pause".
inline constexpr const char* kPlay = "Play";
inline constexpr const char* kPause = "Pause";
// %lld: the received byte count.
inline constexpr const char* kReceivedFormat = "Received %lld bytes";
// Repeats the keys that the panel's Update tests, so a changed key has to be changed here too.
inline constexpr const char* kHint = "Keys: l s c i, h hides";
// The index is the value of selectedView: 0 for the file view, 1 for the stream view.
inline constexpr const char* kViewNames[2] = {"File", "Stream"};
// Button i toggles window i, so this needs the same order as the titles.
inline constexpr const char* kWindowButtons[4] = {"Source", "Statistics", "Controls", "Information"};
inline constexpr const char* kHideButton = "Hide";
inline constexpr const char* kFolderLabel = "Folder";
// Only a label; the parent's path is worked out from the current folder.
inline constexpr const char* kParentFolder = "..";
// Used in two ways: the whole text is appended to folder names, and its first character replaces
// the platform separator in a clicked path. Keep it to one character so that both agree.
inline constexpr const char* kFolderSeparator = "/";
inline constexpr const char* kSkipAudio = "Skip audio";
inline constexpr const char* kPreloadAudio = "Preload audio";
inline constexpr const char* kSkipVideo = "Skip video";
inline constexpr const char* kFirstFlag = "First flag";
inline constexpr const char* kUrlLabel = "URL";
inline constexpr const char* kTimeoutLabel = "Timeout (s)";
inline constexpr const char* kConnect = "Connect";
inline constexpr const char* kDisconnect = "Disconnect";
inline constexpr const char* kStatusLabel = "Status";
// The controls window.
inline constexpr const char* kVideoTime = "Video time";
inline constexpr const char* kVideoFrame = "Video frame";
inline constexpr const char* kLoop = "Loop";
inline constexpr const char* kMute = "Mute";
// Stands in for the time, frame, loop and mute rows; the drawing settings still follow it.
inline constexpr const char* kStreamControls = "A stream has no controls";
inline constexpr const char* kDrawToScreen = "Draw to screen";
// The names of the engine's GUI scale modes, in value order.
inline constexpr const char* kDisplayModes[3] = {"StretchToFill", "ScaleAndCrop", "ScaleToFit"};
// The information and statistics windows.
inline constexpr const char* kNoMovie = "No movie opened";
inline constexpr const char* kReader = "Reader";
// Shown as the value of the reader row, after which the information window ends.
inline constexpr const char* kNoReader = "none";
inline constexpr const char* kCodec = "Codec";
inline constexpr const char* kDecoder = "Decoder";
// Serves the video and the audio decoder row alike, when a track is present but has no decoder.
inline constexpr const char* kNoDecoder = "none";
inline constexpr const char* kBitsPerPixel = "Bits per pixel";
inline constexpr const char* kFrames = "Frames";
inline constexpr const char* kSize = "Size";
// %d: width, %d: height.
inline constexpr const char* kSizeFormat = "%d x %d";
inline constexpr const char* kFrameRate = "Frame rate";
// Shared by the video and audio parts of the information window, like the codec, decoder and
// length labels.
inline constexpr const char* kTotalBytes = "Total bytes";
inline constexpr const char* kLength = "Length (s)";
inline constexpr const char* kNoVideo = "No video track";
inline constexpr const char* kFormatTag = "Format tag";
// %04X: the format tag.
inline constexpr const char* kFormatTagFormat = "0x%04X";
inline constexpr const char* kChannels = "Channels";
inline constexpr const char* kSampleFrames = "Sample frames";
inline constexpr const char* kBytesPerSampleFrame = "Bytes per frame";
inline constexpr const char* kSampleRate = "Sample rate";
inline constexpr const char* kNoAudio = "No audio track";
inline constexpr const char* kDecodingLoad = "Decoding load";
// %.1f: the load in percent.
inline constexpr const char* kLoadFormat = "%.1f";
// Kept apart from the number's format, where a percent sign would have to be doubled: 25 reads
// "25.0 %".
inline constexpr const char* kLoadSuffix = " %";
inline constexpr const char* kDroppedFrames = "Dropped frames";
inline constexpr const char* kAudioResyncs = "Audio resyncs";
inline constexpr const char* kLastDecode = "Last decode";
inline constexpr const char* kTotalDecode = "Total decode";
inline constexpr const char* kLastFrameSize = "Last frame size";
inline constexpr const char* kAudioDecode = "Audio decode";
// The leading space separates the unit from the number it is appended to.
inline constexpr const char* kMilliseconds = " ms";
inline constexpr const char* kBytes = " bytes";
} // namespace MovieKit::PanelTexts
