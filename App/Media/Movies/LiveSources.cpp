/*
 * Produces movie frames while the movie plays, from a source chosen by URL: ForUrl makes the
 * reader, Connect starts it, ReadVideoFrame is then polled, and Shutdown ends it. On the HTTP path
 * a thread runs HttpMjpegReceiver::Receive, which feeds the stream byte by byte to
 * MjpegCollector::Push and puts each finished image into a single slot. The reader takes the
 * slot's content under the receiver's lock, so a slow poller skips images instead of queueing
 * them. The camera path starts no thread here: WebcamReader pulls pixels through WebcamDevices
 * during the read and repacks them into one reused buffer.
 */
#include "App/Media/Movies/LiveSources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "App/Media/Movies/AviLayout.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/BinaryStreams.h"
#include "Host/ManagedRuntime/ClassLibrary/Monitor.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/ClassLibrary/WebRequest.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Audio/WebCamClasses.h"
#include "ScriptingApi/Core/Application.h"

namespace MovieKit
{
namespace
{
using managed::String;

bool StartsWith(String* text, const char* prefix)
{
    return managed::Strings::StartsWith(text, String::Create(prefix).Get());
}
} // namespace

void LiveSourceReader::Describe(managed::ClassBuilder<LiveSourceReader>& d)
{
    d.Name(kNamespace, "LiveSourceReader", kAppAssemblyFileName).Flags(managed::kTypeAbstract);
    d.Method<&LiveSourceReader::ForUrl>("ForUrl", managed::kMethodPublic | managed::kMethodStatic).Params({"url"});
    constexpr uint32_t kAbstract = managed::kMethodPublic | managed::kMethodVirtual | managed::kMethodAbstract;
    d.Method<&LiveSourceReader::Connect>("Connect", kAbstract).Params({"url", "options"});
    d.Method<&LiveSourceReader::IsConnected>("IsConnected", kAbstract);
}
MANAGED_CLASS_DEFINE(LiveSourceReader)

Ref<LiveSourceReader> LiveSourceReader::ForUrl(String* url)
{
    if (url == nullptr)
        managed::RaiseArgumentNullException("url");
    if (StartsWith(url, kHttpPrefix))
        return managed::New<HttpMjpegReader>();
    if (StartsWith(url, kWebcamPrefix))
        return managed::New<WebcamReader>();
    // No return follows, so the function relies on this call raising and not coming back.
    RaiseMovieFormatError(Messages::kUnsupportedUrl, String::ToUTF8(url).c_str());
}

void LiveSourceReader::Init(managed::Stream*, MovieLoadOptions*)
{
    // The message goes through "%s" so that a percent sign in it would not be taken for a format
    // directive.
    RaiseMovieFormatError("%s", Messages::kLiveSourceNeedsUrl);
}

void LiveSourceReader::SetVideoPosition(int32_t)
{
    RaiseKitNotSupported(Messages::kLiveSourceCannotSeek);
}

int32_t LiveSourceReader::GetAudioPosition()
{
    RaiseKitNotSupported(Messages::kLiveSourceHasNoAudio);
}

void LiveSourceReader::SetAudioPosition(int32_t)
{
    RaiseKitNotSupported(Messages::kLiveSourceHasNoAudio);
}

int32_t LiveSourceReader::ReadAudioSamples(Ref<Array<uint8_t>>&, int32_t)
{
    RaiseKitNotSupported(Messages::kLiveSourceHasNoAudio);
}

void MjpegCollector::Describe(managed::ClassBuilder<MjpegCollector>& d)
{
    d.Name(kNamespace, "MjpegCollector", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("bytes", &MjpegCollector::m_Bytes, managed::kFieldPrivate);
    d.Field("collecting", &MjpegCollector::m_Collecting, managed::kFieldPrivate);
    d.Field("previousWasFF", &MjpegCollector::m_PreviousWasFF, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(MjpegCollector)

MjpegCollector::MjpegCollector() : m_Bytes(managed::New<managed::Collections::Generic::List<uint8_t>>(kInitialCapacity)) {}

// Works as a two-flag state machine: m_PreviousWasFF says that the last byte may open a marker,
// m_Collecting that an image has begun. For the bytes FF D8 41 FF D9, D8 starts the list with FF
// D8, then 41, FF and D9 are appended, and D9 hands over all five bytes.
Ref<Array<uint8_t>> MjpegCollector::Push(uint8_t b)
{
    // The byte is stored before the marker test, so the closing FF D9 is already part of the image
    // when it is handed over.
    if (m_Collecting)
    {
        // The list may hold exactly kCap bytes; the byte after that drops the image. Marker
        // tracking goes on below, so collecting resumes at the next FF D8.
        if (m_Bytes->GetCount() >= kCap)
        {
            m_Bytes->Clear();
            m_Collecting = false;
        }
        else
            m_Bytes->Add(b);
    }
    if (!m_PreviousWasFF)
    {
        m_PreviousWasFF = b == 0xFF;
        return nullptr;
    }
    // Cleared for whatever byte follows an FF, a second FF included. That is why in FF FF D8 the
    // D8 no longer counts as the second half of a marker.
    m_PreviousWasFF = false;
    if (b == 0xD9)
    {
        // Only an image being collected ends here: an end marker before any
        // start, or after a dropped image, hands over nothing.
        if (!m_Collecting)
            return nullptr;
        m_Collecting = false;
        Ref<Array<uint8_t>> image = m_Bytes->ToArray();
        m_Bytes->Clear();
        return image;
    }
    if (b == 0xD8)
    {
        // A start marker inside an image was already appended above, so the list is emptied and
        // both marker bytes are put back by hand. The unfinished image before it is lost.
        m_Bytes->Clear();
        m_Bytes->Add(0xFF);
        m_Bytes->Add(0xD8);
        m_Collecting = true;
    }
    return nullptr;
}

// The two std::atomic flags are not described as fields. The frame count is, and so is a plain
// int32_t that the methods reach through std::atomic_ref.
void HttpMjpegReceiver::Describe(managed::ClassBuilder<HttpMjpegReceiver>& d)
{
    d.Name(kNamespace, "HttpMjpegReceiver", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("lockObject", &HttpMjpegReceiver::m_Lock, managed::kFieldPrivate);
    d.Field("status", &HttpMjpegReceiver::m_Status, managed::kFieldPrivate);
    d.Field("framesReceived", &HttpMjpegReceiver::m_FramesReceived, managed::kFieldPrivate);
    d.Field("bytesReceived", &HttpMjpegReceiver::m_BytesReceived, managed::kFieldPrivate);
    d.Field("timeout", &HttpMjpegReceiver::m_Timeout, managed::kFieldPrivate);
    d.Field("frameSlot", &HttpMjpegReceiver::m_FrameSlot, managed::kFieldPrivate);
    d.Method<&HttpMjpegReceiver::Receive>("Receive").Params({"url"});
}
MANAGED_CLASS_DEFINE(HttpMjpegReceiver)

HttpMjpegReceiver::HttpMjpegReceiver() : m_Lock(managed::New<managed::Object>()) {}

void HttpMjpegReceiver::SetStatus(String* status)
{
    managed::MonitorScope locked(m_Lock.Get());
    m_Status = status;
}

Ref<String> HttpMjpegReceiver::GetStatus()
{
    managed::MonitorScope locked(m_Lock.Get());
    return m_Status;
}

int64_t HttpMjpegReceiver::GetBytesReceived()
{
    managed::MonitorScope locked(m_Lock.Get());
    return m_BytesReceived;
}

// Hands out the slot's array itself, not a copy. A later image replaces the reference in the slot
// and leaves the array already handed out untouched, since Push makes a new one for each image.
int32_t HttpMjpegReceiver::ReadNewest(Ref<Array<uint8_t>>& buffer)
{
    managed::MonitorScope locked(m_Lock.Get());
    // A relaxed load is enough because the lock already orders this read against StoreFrame, which
    // changes slot and count inside the same lock.
    const int32_t received = std::atomic_ref<int32_t>(m_FramesReceived).load(std::memory_order_relaxed);
    buffer = received > 0 ? m_FrameSlot : Ref<Array<uint8_t>>();
    return buffer ? buffer->GetLength() : 0;
}

// Runs only on the receiving thread, the sole writer of the count, so the count can be read before
// the lock is taken and is still current when it is stored. The status text uses the count before
// the increment: the first image shows as "Frame 0" while the count becomes 1.
void HttpMjpegReceiver::StoreFrame(Array<uint8_t>* image)
{
    const int32_t received = std::atomic_ref<int32_t>(m_FramesReceived).load(std::memory_order_relaxed);
    char text[48];
    std::snprintf(text, sizeof(text), "%s%d", kFramePrefix, received);
    Ref<String> status = String::Create(text);
    managed::MonitorScope locked(m_Lock.Get());
    m_Status = status;
    m_FrameSlot = image;
    // Stored last and with release order: GetFramesReceived reads the count without the lock, and
    // its acquire load pairs with this store.
    std::atomic_ref<int32_t>(m_FramesReceived).store(received + 1, std::memory_order_release);
}

// The whole life of one connection: request, byte loop, clean-up. Managed exceptions do not leave
// the try block but become the status text, so a caller learns of a failed connection only through
// GetStatus and IsConnected.
void HttpMjpegReceiver::Receive(managed::Object* argument)
{
    m_Connected.store(false);
    // Declared outside the try block so that the stream can be closed after an exception as well.
    Ref<managed::Stream> body;
    try
    {
        Ref<String> url = managed::Cast<String>(argument);
        SetStatus(managed::Strings::Concat(String::Create(kConnectingPrefix).Get(), url.Get()).Get());
        Ref<managed::Net::WebRequest> request = managed::Net::WebRequest::Create(url.Get());
        // Seconds to milliseconds: the default 10.0 becomes 10000.
        request->SetTimeout(static_cast<int32_t>(m_Timeout * 1000.0f));
        if (Ref<managed::Net::HttpWebRequest> http = managed::As<managed::Net::HttpWebRequest>(request.Get()))
            http->SetUserAgent(String::Create(kUserAgent).Get());
        {
            managed::MonitorScope locked(m_Lock.Get());
            m_BytesReceived = 0;
        }
        Ref<managed::Net::WebResponse> response = request->GetResponse();
        body = response->GetResponseStream();
        Ref<managed::BufferedStream> buffered = managed::New<managed::BufferedStream>(body.Get(), 4096);
        Ref<managed::BinaryReader> reader = managed::New<managed::BinaryReader>(buffered.Get(), managed::Encoding::GetASCII().Get());
        Ref<MjpegCollector> collector = managed::New<MjpegCollector>();
        SetStatus(String::Create(kConnected).Get());
        // Set only once the response stream and the collector exist, so the flag means that bytes
        // can be read, not that an image has arrived.
        m_Connected.store(true);
        // The stop flag is looked at once per byte. While ReadByte waits on a silent stream a stop
        // request goes unnoticed, which is what the forced Shutdown with its Interrupt is for.
        while (!m_StopRequested.load())
        {
            const uint8_t b = reader->ReadByte();
            {
                managed::MonitorScope locked(m_Lock.Get());
                m_BytesReceived += 1;
            }
            if (Ref<Array<uint8_t>> image = collector->Push(b))
            {
                StoreFrame(image.Get());
                managed::Thread::Sleep(1);
            }
        }
        SetStatus(String::Create(kStopped).Get());
    }
    catch (const managed::ManagedException& e)
    {
        Ref<managed::Exception> error = e.GetException();
        // Replaces the last status with the full exception text. "Stopped" therefore appears only
        // when the loop ended through the stop flag.
        SetStatus(error->ToString().Get());
    }
    m_Connected.store(false);
    // Still null when the failure came before the response stream was obtained.
    if (body)
        body->Close();
}

void HttpMjpegReader::Describe(managed::ClassBuilder<HttpMjpegReader>& d)
{
    d.Name(kNamespace, "HttpMjpegReader", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("receiver", &HttpMjpegReader::m_Receiver, managed::kFieldPrivate);
    d.Field("thread", &HttpMjpegReader::m_Thread, managed::kFieldPrivate);
    d.Property<&HttpMjpegReader::GetStatus>("Status");
    d.Property<&HttpMjpegReader::GetBytesReceived>("BytesReceived");
}
MANAGED_CLASS_DEFINE(HttpMjpegReader)

void HttpMjpegReader::Connect(String* url, MovieLoadOptions* options)
{
    // A preset track is used as the reader's own track, not copied: its codec, frame count and
    // frame rate are overwritten in the caller's object, while its other values, such as width and
    // height, stay as given.
    Ref<VideoTrackInfo> track = options != nullptr && options->presetVideoTrack ? options->presetVideoTrack : managed::New<VideoTrackInfo>();
    track->codec = kFourCC_MJPG;
    track->frameCount = 0;
    track->frameRate = 0;
    m_VideoTrack = track;
    // Each connection gets a new receiver with zeroed counters and an empty slot. A thread still
    // winding down after an earlier Shutdown keeps writing to its own receiver and cannot disturb
    // this one.
    m_Receiver = managed::New<HttpMjpegReceiver>();
    m_Receiver->m_Timeout = options != nullptr ? options->connectTimeout : 10.0f;
    m_Receiver->m_StopRequested.store(false);
    m_Thread = managed::New<managed::Thread>(managed::ParameterizedThreadStart::Create(m_Receiver.Get(), &HttpMjpegReceiver::Receive).Get());
    m_Thread->SetName(String::Create(kThreadName).Get());
    // Timeout and stop flag must be set before this call, because the thread reads them as soon as
    // it runs and m_Timeout is neither atomic nor locked.
    m_Thread->Start(url);
}

bool HttpMjpegReader::IsConnected()
{
    // The thread test comes first: it is false before Connect and after a forced Shutdown, and
    // m_Receiver is set whenever m_Thread is.
    return m_Thread && m_Thread->GetIsAlive() && m_Receiver->m_Connected.load();
}

// Returns without waiting for the thread to end. The receiver is kept, so the last status, the
// byte count and the newest image can still be read afterwards.
void HttpMjpegReader::Shutdown(bool force)
{
    if (!m_Receiver)
        return;
    m_Receiver->m_StopRequested.store(true);
    if (force && m_Thread)
    {
        m_Thread->Interrupt();
        m_Thread = nullptr;
    }
}

int32_t HttpMjpegReader::GetVideoPosition()
{
    return m_Receiver ? m_Receiver->GetFramesReceived() : 0;
}

int32_t HttpMjpegReader::ReadVideoFrame(Ref<Array<uint8_t>>& buffer)
{
    if (!m_Receiver)
    {
        buffer = nullptr;
        return 0;
    }
    return m_Receiver->ReadNewest(buffer);
}

Ref<String> HttpMjpegReader::GetStatus()
{
    return m_Receiver ? m_Receiver->GetStatus() : Ref<String>();
}

int64_t HttpMjpegReader::GetBytesReceived()
{
    return m_Receiver ? m_Receiver->GetBytesReceived() : 0;
}

namespace
{
// The object as a managed webcam texture whose native texture is alive;
// null otherwise.
Ref<VeltoEngine::WebCamTexture> AsWebCam(managed::Object* camera)
{
    Ref<VeltoEngine::WebCamTexture> texture = managed::As<VeltoEngine::WebCamTexture>(camera);
    return texture && VeltoEngine::Object::op_Implicit(texture.Get()) ? texture : Ref<VeltoEngine::WebCamTexture>();
}
} // namespace

std::vector<WebcamDevices::Device> WebcamDevices::Devices()
{
    std::vector<Device> devices;
    const Ref<Array<VeltoEngine::WebCamDevice>> listed = VeltoEngine::WebCamTexture::get_devices();
    if (!listed)
        return devices;
    for (int32_t i = 0; i < listed->GetLength(); ++i)
        devices.push_back({(*listed)[i].get_name(), (*listed)[i].get_facesUser()});
    return devices;
}

// The name is checked against the current device list first, so an unknown camera raises here and
// no texture is constructed. With a null name the first listed device satisfies the check.
Ref<managed::Object> WebcamDevices::Create(String* deviceName, int32_t requestedWidth, int32_t requestedHeight, int32_t requestedFps)
{
    bool listed = false;
    for (const Device& device : Devices())
        listed = listed || deviceName == nullptr || String::Equals(device.name.Get(), deviceName);
    if (!listed)
        RaiseMovieFormatError(Messages::kNoCamera, deviceName ? String::ToUTF8(deviceName).c_str() : "");
    Ref<VeltoEngine::WebCamTexture> texture = managed::New<VeltoEngine::WebCamTexture>();
    texture->Construct(deviceName != nullptr ? deviceName : String::Create("").Get(), requestedWidth, requestedHeight, requestedFps);
    return texture;
}

void WebcamDevices::Play(managed::Object* camera)
{
    if (const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera))
        texture->PlayCapture();
}

void WebcamDevices::Stop(managed::Object* camera)
{
    if (const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera))
        texture->StopCapture();
}

bool WebcamDevices::IsAlive(managed::Object* camera)
{
    // False for null, for an object of another type and for a texture whose native side is gone;
    // the other queries answer false or 0 in these cases.
    return static_cast<bool>(AsWebCam(camera));
}

bool WebcamDevices::IsPlaying(managed::Object* camera)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    return texture && texture->get_isPlaying();
}

bool WebcamDevices::DidUpdateThisFrame(managed::Object* camera)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    return texture && texture->get_didUpdateThisFrame();
}

int32_t WebcamDevices::Width(managed::Object* camera)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    return texture ? texture->get_width() : 0;
}

int32_t WebcamDevices::Height(managed::Object* camera)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    return texture ? texture->get_height() : 0;
}

float WebcamDevices::RequestedFps(managed::Object* camera)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    return texture ? texture->get_requestedFPS() : 0.0f;
}

void WebcamDevices::GetPixels32(managed::Object* camera, Array<VeltoEngine::Color32>* pixels)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    if (!texture || pixels == nullptr)
        return;
    // Multiplied in 64 bits so that a large size cannot overflow before the comparison.
    const int64_t count = static_cast<int64_t>(texture->get_width()) * texture->get_height();
    if (pixels->GetLength() == count)
    {
        texture->GetPixels32(pixels);
        return;
    }
    // Another length: the image is read whole and copied as far as it fits.
    const Ref<Array<VeltoEngine::Color32>> image = texture->GetPixels32(nullptr);
    if (!image)
        return;
    // Copies one run of pixels without regard to rows. With an array for 640 x 480 (307200) and a
    // camera now at 1280 x 720 (921600), the first 307200 pixels are taken; with a smaller image
    // the rest of the array keeps its old content.
    const int32_t copied = std::min(image->GetLength(), pixels->GetLength());
    for (int32_t i = 0; i < copied; ++i)
        (*pixels)[i] = (*image)[i];
}

int32_t WebcamDevices::VideoRotationAngle(managed::Object* camera)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    return texture ? texture->get_videoRotationAngle() : 0;
}

bool WebcamDevices::VideoVerticallyMirrored(managed::Object* camera)
{
    const Ref<VeltoEngine::WebCamTexture> texture = AsWebCam(camera);
    return texture && texture->get_videoVerticallyMirrored();
}

void WebcamReader::Describe(managed::ClassBuilder<WebcamReader>& d)
{
    d.Name(kNamespace, "WebcamReader", kAppAssemblyFileName).Flags(managed::kTypeSealed);
    d.Field("framesDelivered", &WebcamReader::m_FramesDelivered, managed::kFieldPrivate);
    d.Field("webcamTexture", &WebcamReader::m_Camera, managed::kFieldPrivate);
    d.Field("pixels", &WebcamReader::m_Pixels, managed::kFieldPrivate);
    d.Field("frameBytes", &WebcamReader::m_FrameBytes, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(WebcamReader)

void WebcamReader::Connect(String* url, MovieLoadOptions* options)
{
    if (url == nullptr)
        managed::RaiseArgumentNullException("url");
    if (!VeltoEngine::Application::HasUserAuthorization(VeltoEngine::UserAuthorization::WebCam))
        RaiseMovieFormatError("%s", Messages::kNoCameraAuthorization);
    Ref<String> deviceName = url->GetLength() > kWebcamPrefixLength ? managed::Strings::Substring(url, kWebcamPrefixLength) : String::Create("");
    WebcamDevices& devices = GetWebcamDevices();
    const VideoTrackInfo* preset = options != nullptr ? options->presetVideoTrack.Get() : nullptr;
    // The preset only states a wish to the camera and is not modified, unlike on the HTTP path.
    // The cast cuts the rate to whole frames: 29.97 asks for 29. The camera is stored in m_Camera
    // before it plays, so Shutdown can stop it even if the size check below raises.
    m_Camera = preset != nullptr
                   ? devices.Create(deviceName.Get(), preset->width, preset->height, static_cast<int32_t>(preset->frameRate))
                   : devices.Create(deviceName.Get(), 0, 0, 0);
    devices.Play(m_Camera.Get());
    Ref<VideoTrackInfo> track = managed::New<VideoTrackInfo>();
    track->codec = 0;
    track->bitsPerPixel = 24;
    // Track and buffers follow the size the camera reports after Play, not the size requested.
    track->width = devices.Width(m_Camera.Get());
    track->height = devices.Height(m_Camera.Get());
    track->frameRate = devices.RequestedFps(m_Camera.Get());
    const int64_t pixels = static_cast<int64_t>(track->width) * track->height;
    // The limit is on the byte count, since array lengths are int32_t: 30000 x 30000 gives
    // 900000000 pixels, which would fit, but 2700000000 bytes, which do not.
    if (track->width <= 0 || track->height <= 0 || pixels * 3 > INT32_MAX)
        RaiseMovieFormatError(Messages::kBadFrameSize, track->width, track->height);
    m_VideoTrack = track;
    m_Pixels = managed::NewArray<VeltoEngine::Color32>(static_cast<int32_t>(pixels));
    m_FrameBytes = managed::NewArray<uint8_t>(static_cast<int32_t>(pixels * 3));
    m_FramesDelivered = 0;
}

bool WebcamReader::IsConnected()
{
    WebcamDevices& devices = GetWebcamDevices();
    return m_Camera && devices.IsAlive(m_Camera.Get()) && devices.IsPlaying(m_Camera.Get());
}

// The force argument makes no difference here, as there is no thread to interrupt. The delivered
// count stays readable until the next Connect resets it.
void WebcamReader::Shutdown(bool)
{
    if (m_Camera)
        GetWebcamDevices().Stop(m_Camera.Get());
    m_Camera = nullptr;
    m_Pixels = nullptr;
    m_FrameBytes = nullptr;
}

int32_t WebcamReader::ReadVideoFrame(Ref<Array<uint8_t>>& buffer)
{
    // Assigned before the camera test, so after Shutdown the caller gets null together with length
    // 0. Otherwise this is the reader's own buffer, which a later read overwrites; a caller that
    // needs to keep a frame must copy it.
    buffer = m_FrameBytes;
    if (!m_Camera)
        return 0;
    WebcamDevices& devices = GetWebcamDevices();
    if (devices.DidUpdateThisFrame(m_Camera.Get()))
    {
        devices.GetPixels32(m_Camera.Get(), m_Pixels.Get());
        const VeltoEngine::Color32* pixels = m_Pixels->Data();
        uint8_t* bytes = m_FrameBytes->Data();
        const int32_t count = m_Pixels->GetLength();
        // Reorders each pixel and drops alpha: pixel 2 with r 10, g 20, b 30 fills bytes 6 to 8
        // with 30, 20, 10. Connect sized the byte buffer at three times the pixel array, so the
        // indices stay inside it.
        for (int32_t i = 0; i < count; ++i)
        {
            bytes[3 * i] = pixels[i].b;
            bytes[3 * i + 1] = pixels[i].g;
            bytes[3 * i + 2] = pixels[i].r;
        }
        ++m_FramesDelivered;
    }
    // The full length is returned even without a camera update, so a non-zero result does not mean
    // a new frame; GetVideoPosition shows that by its count.
    return m_FrameBytes->GetLength();
}

// Covers the five managed classes defined above, the abstract base ahead of the two readers
// derived from it. WebcamDevices is a plain C++ class and is not registered.
void RegisterLiveSourceClasses(managed::Image& image)
{
    image.Register<LiveSourceReader>();
    image.Register<MjpegCollector>();
    image.Register<HttpMjpegReceiver>();
    image.Register<HttpMjpegReader>();
    image.Register<WebcamReader>();
}
} // namespace MovieKit
