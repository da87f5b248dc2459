/*
 * Wraps a platform object, chosen when the payload is constructed, and forwards the added content
 * and the disposal to it. A completion action crosses into native code as an integer context made
 * from a strong handle. Whoever ends up with that context must free the handle exactly once: the
 * native completion call, the bridged payload's disposal, or the factory when the platform has no
 * payload. Content has to be added before Dispose, which commits the native handle and forgets it.
 */
#include "App/Media/Sharing/Payloads.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/Share/ShareBridge.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"

namespace Sharing
{
namespace
{
using managed::Ref;

// The bridge's completion call, a plain entry point native code calls on its
// own thread.
void NativePayloadCompleted(intptr_t context)
{
    // The calling thread belongs to native code, so it is attached before a managed object is
    // touched. The scope ends after HandleCompletion returns and so covers the action it runs.
    managed::ThreadAttachScope attached;
    SharePayload::HandleCompletion(context);
}

core::string TextOf(managed::String* text)
{
    return managed::String::ToUTF8(text);
}

// The platform payload for the running platform; null (logged) elsewhere.
template <class MakeNative> Ref<IPlatformPayload> PlatformPayloadFor(intptr_t context, MakeNative&& makeNative)
{
    // Takes over the context in each of its three outcomes: the native bridge receives it, the
    // bridged payload stores it, or its handle is freed below.
    const int32_t platform = static_cast<int32_t>(VeltoEngine::Application::get_platform());
    if (platform == kNativePlatform)
    {
        Ref<NativePayload> payload = managed::New<NativePayload>();
        // Called on this branch only, so no native payload is created for a platform that could
        // not commit it.
        payload->handle = makeNative(context);
        return payload;
    }
    if (platform == kBridgedPlatform)
    {
        Ref<BridgedPayload> payload = managed::New<BridgedPayload>();
        payload->context = context;
        return payload;
    }
    VeltoEngine::Debug::LogError(managed::String::Create(Messages::kUnsupportedPlatform).Get());
    // No payload will ever complete: the completion's handle goes now.
    if (context != 0)
        managed::FreeGCHandle(static_cast<managed::GCHandle>(context - 1));
    return nullptr;
}

// IPlatformPayload does not derive from IDisposable, so the query goes through the object that
// implements both. The result is a plain pointer and is valid only while the caller holds the
// payload.
managed::IDisposable* DisposableOf(const Ref<IPlatformPayload>& payload)
{
    return managed::InterfaceOf<managed::IDisposable>(Ref<managed::Object>(payload).GetObject());
}
} // namespace

void IPlatformPayload::Describe(managed::ClassBuilder<IPlatformPayload>& d)
{
    using namespace managed;
    const uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kSharingNamespace, "IPlatformPayload", kAppAssembly);
    d.Method<&IPlatformPayload::AddText>("AddText", kAbstract).Params({"text"});
    d.Method<&IPlatformPayload::AddImage>("AddImage", kAbstract).Params({"image"});
    d.Method<&IPlatformPayload::AddMedia>("AddMedia", kAbstract).Params({"path"});
}
MANAGED_CLASS_DEFINE(IPlatformPayload)

void NativePayload::Describe(managed::ClassBuilder<NativePayload>& d)
{
    using namespace managed;
    const uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    // IDisposable is listed beside IPlatformPayload because Payload holds the object by the second
    // and asks it for the first on disposal.
    d.Name(kSharingNamespace, "NativePayload", kAppAssembly).Flags(kTypeSealed).Implements<IPlatformPayload>().Implements<IDisposable>();
    d.Field("handle", &NativePayload::handle, kFieldPrivate);
    d.Method<&NativePayload::AddText>("AddText", kVirtual).Params({"text"});
    d.Method<&NativePayload::AddImage>("AddImage", kVirtual).Params({"image"});
    d.Method<&NativePayload::AddMedia>("AddMedia", kVirtual).Params({"path"});
    d.Method<&NativePayload::Dispose>("Dispose", kVirtual);
}
MANAGED_CLASS_DEFINE(NativePayload)

void NativePayload::AddText(managed::String* text)
{
    // Only null raises; an empty text goes on to the bridge.
    if (!text)
        managed::RaiseArgumentNullException("text");
    // The converted text is a temporary that lives until the end of this statement, so its pointer
    // is good for the duration of the call only.
    ShareBridgeAddText(handle, TextOf(text).c_str());
}

void NativePayload::AddImage(VeltoEngine::Texture2D* image)
{
    if (!VeltoEngine::Object::op_Implicit(image))
        managed::RaiseArgumentNullException("image");
    Ref<managed::Array<VeltoEngine::Color32>> pixels = image->GetPixels32();
    const int32_t width = image->get_width();
    const int32_t height = image->get_height();
    // Objects of this runtime never move: the array stays put for the call,
    // and the bridge copies the pixels before it returns.
    if (pixels->GetLength() != width * height)
        return;
    // The bridge gets the dimensions but no byte length, so the size check above is what keeps its
    // read within the array: a 4 by 2 texture needs 8 colours, 32 bytes. On a mismatch nothing is
    // added and nothing is raised.
    ShareBridgeAddImage(handle, reinterpret_cast<const uint8_t*>(pixels->Data()), width, height);
}

void NativePayload::AddMedia(managed::String* path)
{
    if (!path)
        managed::RaiseArgumentNullException("path");
    ShareBridgeAddMedia(handle, TextOf(path).c_str());
}

void NativePayload::Dispose()
{
    // The handle is cleared before the commit, so a second Dispose finds 0 and cannot commit the
    // same payload again.
    const intptr_t committed = handle;
    handle = 0;
    if (committed != 0)
        ShareBridgeCommit(committed);
}

void BridgedPayload::Describe(managed::ClassBuilder<BridgedPayload>& d)
{
    using namespace managed;
    const uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kSharingNamespace, "BridgedPayload", kAppAssembly).Flags(kTypeSealed).Implements<IPlatformPayload>().Implements<IDisposable>();
    d.Field("context", &BridgedPayload::context, kFieldPrivate);
    d.Method<&BridgedPayload::AddText>("AddText", kVirtual).Params({"text"});
    d.Method<&BridgedPayload::AddImage>("AddImage", kVirtual).Params({"image"});
    d.Method<&BridgedPayload::AddMedia>("AddMedia", kVirtual).Params({"path"});
    d.Method<&BridgedPayload::Dispose>("Dispose", kVirtual);
}
MANAGED_CLASS_DEFINE(BridgedPayload)

void BridgedPayload::Dispose()
{
    // Cleared first, as in NativePayload, so that disposing twice frees the handle once. A context
    // of 6 stands for handle 5.
    const intptr_t held = context;
    context = 0;
    if (held != 0)
        managed::FreeGCHandle(static_cast<managed::GCHandle>(held - 1));
}

void Payload::Describe(managed::ClassBuilder<Payload>& d)
{
    using namespace managed;
    d.Name(kSharingNamespace, "Payload", kAppAssembly).Flags(kTypeAbstract).Implements<IDisposable>();
    d.Field("platformPayload", &Payload::platformPayload, kFieldFamily);
    d.Method<&Payload::AddText>("AddText").Params({"text"});
    d.Method<&Payload::AddImage>("AddImage").Params({"image"});
    d.Method<&Payload::AddMedia>("AddMedia").Params({"path"});
    d.Method<&Payload::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(Payload)

void Payload::AddText(managed::String* text)
{
    // Without a platform payload even a null text passes silently; the null check sits in
    // NativePayload.
    if (platformPayload)
        platformPayload->AddText(text);
}

void Payload::AddImage(VeltoEngine::Texture2D* image)
{
    if (platformPayload)
        platformPayload->AddImage(image);
}

void Payload::AddMedia(managed::String* path)
{
    if (platformPayload)
        platformPayload->AddMedia(path);
}

void Payload::Dispose()
{
    // The reference is kept after disposal, so a repeated Dispose reaches the platform payload
    // again, which then finds its own field at 0 and does nothing.
    if (platformPayload)
        if (managed::IDisposable* disposable = DisposableOf(platformPayload))
            disposable->Dispose();
}

intptr_t Payload::MakeContext(PayloadCompletion* completion)
{
    if (!completion)
        return 0;
    // Strong, because native code holds nothing but the number: the action must stay alive even
    // when the caller drops it. Handle 0 travels as 1 and handle 4 as 5; every place that frees it
    // subtracts the one again.
    return static_cast<intptr_t>(managed::NewGCHandle(completion, managed::kGCHandleStrong)) + 1;
}

void SharePayload::Describe(managed::ClassBuilder<SharePayload>& d)
{
    using namespace managed;
    d.Name(kSharingNamespace, "SharePayload", kAppAssembly).Flags(kTypeSealed);
    d.Method<&SharePayload::Construct>(".ctor", kMethodPublic).Params({"subject", "completion"});
    d.Method<&SharePayload::HandleCompletion>("HandleCompletion", kMethodPrivate | kMethodStatic).Params({"context"});
}
MANAGED_CLASS_DEFINE(SharePayload)

Ref<SharePayload> SharePayload::Create(managed::String* subject, PayloadCompletion* completion)
{
    // The new object has no platform payload until Construct sets it.
    Ref<SharePayload> payload = managed::New<SharePayload>();
    payload->Construct(subject, completion);
    return payload;
}

void SharePayload::Construct(managed::String* subject, PayloadCompletion* completion)
{
    // A null subject becomes an empty text, unlike the null album in SavePayload, which stays
    // null.
    const core::string text = subject ? TextOf(subject) : core::string();
    // The context is made before the platform is known. The lambda may capture by reference
    // because PlatformPayloadFor runs it before returning and does not keep it.
    platformPayload = PlatformPayloadFor(MakeContext(completion), [&](intptr_t context)
                                         { return ShareBridgeCreateSharePayload(text.c_str(), &NativePayloadCompleted, context); });
}

void SharePayload::HandleCompletion(intptr_t context)
{
    // 0 is the context of a payload without a completion, so there is neither a handle to free nor
    // an action to run.
    if (context <= 0)
        return;
    const managed::GCHandle handle = static_cast<managed::GCHandle>(context - 1);
    // The target is taken into a reference before the handle goes, since the handle may be the
    // last thing keeping the action alive. Freeing it ahead of the call means an action that
    // raises leaves no handle behind. A context is therefore good for one completion only.
    Ref<managed::Object> target = managed::GetGCHandleTarget(handle);
    managed::FreeGCHandle(handle);
    // A target of another type gives null here and is dropped without a call.
    if (Ref<PayloadCompletion> action = managed::As<PayloadCompletion>(target.Get()))
        action->Invoke();
}

void SavePayload::Describe(managed::ClassBuilder<SavePayload>& d)
{
    using namespace managed;
    d.Name(kSharingNamespace, "SavePayload", kAppAssembly).Flags(kTypeSealed);
    d.Method<&SavePayload::Construct>(".ctor", kMethodPublic).Params({"album", "completion"});
}
MANAGED_CLASS_DEFINE(SavePayload)

Ref<SavePayload> SavePayload::Create(managed::String* album, PayloadCompletion* completion)
{
    Ref<SavePayload> payload = managed::New<SavePayload>();
    payload->Construct(album, completion);
    return payload;
}

void SavePayload::Construct(managed::String* album, PayloadCompletion* completion)
{
    // Remembered apart from the name because null and empty differ: a null album reaches the
    // bridge as a null pointer, an empty one as an empty text.
    const bool hasAlbum = album != nullptr;
    const core::string name = hasAlbum ? TextOf(album) : core::string();
    platformPayload = PlatformPayloadFor(MakeContext(completion), [&](intptr_t context)
                                         { return ShareBridgeCreateSavePayload(hasAlbum ? name.c_str() : nullptr, &NativePayloadCompleted, context); });
}

void PrintPayload::Describe(managed::ClassBuilder<PrintPayload>& d)
{
    using namespace managed;
    d.Name(kSharingNamespace, "PrintPayload", kAppAssembly).Flags(kTypeSealed);
    d.Method<&PrintPayload::Construct>(".ctor", kMethodPublic).Params({"greyscale", "landscape", "completion"});
}
MANAGED_CLASS_DEFINE(PrintPayload)

Ref<PrintPayload> PrintPayload::Create(bool greyscale, bool landscape, PayloadCompletion* completion)
{
    Ref<PrintPayload> payload = managed::New<PrintPayload>();
    payload->Construct(greyscale, landscape, completion);
    return payload;
}

void PrintPayload::Construct(bool greyscale, bool landscape, PayloadCompletion* completion)
{
    // There is no text to convert here; both flags go to the bridge as they are.
    platformPayload = PlatformPayloadFor(MakeContext(completion), [&](intptr_t context)
                                         { return ShareBridgeCreatePrintPayload(greyscale, landscape, &NativePayloadCompleted, context); });
}

void RegisterSharingClasses(managed::Image& image)
{
    // The interface comes before its implementers, and Payload before the three classes derived
    // from it.
    image.Register<IPlatformPayload>();
    image.Register<NativePayload>();
    image.Register<BridgedPayload>();
    image.Register<Payload>();
    image.Register<SharePayload>();
    image.Register<SavePayload>();
    image.Register<PrintPayload>();
}
} // namespace Sharing
