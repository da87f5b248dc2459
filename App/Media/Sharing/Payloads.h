#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Texture.h"

// Texts, images and media files handed to the operating system together:
// SharePayload opens the share sheet, SavePayload saves into the photo
// library (optionally a named album), PrintPayload prints. Disposing a
// payload commits it; its completion action then runs once, on the native
// bridge's thread.
namespace Sharing
{
inline constexpr const char* kSharingNamespace = "Sharing";
inline constexpr const char* kAppAssembly = "VeltoApp.dll";

// The platform codes that have a payload.
inline constexpr int32_t kNativePlatform = 8;
inline constexpr int32_t kBridgedPlatform = 11;

namespace Messages
{
inline constexpr const char* kUnsupportedPlatform = "Payload: sharing, saving and printing are not supported on this platform.";
}

using PayloadCompletion = managed::Action<>;

class IPlatformPayload : public managed::Interface
{
    MANAGED_INTERFACE(IPlatformPayload)

public:
    virtual void AddText(managed::String* text) = 0;
    virtual void AddImage(VeltoEngine::Texture2D* image) = 0;
    virtual void AddMedia(managed::String* path) = 0;
};

// A payload of the native share bridge.
class NativePayload final : public managed::Object, public IPlatformPayload, public managed::IDisposable
{
    MANAGED_CLASS(NativePayload, managed::Object)

public:
    void AddText(managed::String* text) override;
    // The texture's pixels as 4-byte colours, rows from the bottom up.
    void AddImage(VeltoEngine::Texture2D* image) override;
    void AddMedia(managed::String* path) override;
    // Commits; the handle is gone afterwards.
    void Dispose() override;

    intptr_t handle = 0;
};

// A payload forwarded to an object of another platform through the engine's
// object bridge; this system has none, so its calls do nothing, and since no
// completion can come back, disposing frees the completion's handle.
class BridgedPayload final : public managed::Object, public IPlatformPayload, public managed::IDisposable
{
    MANAGED_CLASS(BridgedPayload, managed::Object)

public:
    void AddText(managed::String*) override {}
    void AddImage(VeltoEngine::Texture2D*) override {}
    void AddMedia(managed::String*) override {}
    void Dispose() override;

    intptr_t context = 0;
};

// What the three public payloads share: the platform payload, or null on a
// platform without one (every call then does nothing).
class Payload : public managed::Object, public managed::IDisposable
{
    MANAGED_CLASS(Payload, managed::Object)

public:
    void AddText(managed::String* text);
    void AddImage(VeltoEngine::Texture2D* image);
    void AddMedia(managed::String* path);
    void Dispose() override;

    managed::Ref<IPlatformPayload> get_PlatformPayload() const { return platformPayload; }

    // 0 without a completion; otherwise a strong handle of the action, plus
    // one (handle 0 is a valid handle, and 0 means "no completion").
    static intptr_t MakeContext(PayloadCompletion* completion);

protected:
    managed::Ref<IPlatformPayload> platformPayload;
};

class SharePayload final : public Payload
{
    MANAGED_CLASS(SharePayload, Payload)

public:
    static managed::Ref<SharePayload> Create(managed::String* subject, PayloadCompletion* completion = nullptr);
    void Construct(managed::String* subject, PayloadCompletion* completion);

    // Called by the native bridge on its own thread: frees the context's
    // handle and runs its action there. An unknown context does nothing.
    static void HandleCompletion(intptr_t context);
};

class SavePayload final : public Payload
{
    MANAGED_CLASS(SavePayload, Payload)

public:
    // A null album saves without one.
    static managed::Ref<SavePayload> Create(managed::String* album, PayloadCompletion* completion = nullptr);
    void Construct(managed::String* album, PayloadCompletion* completion);
};

class PrintPayload final : public Payload
{
    MANAGED_CLASS(PrintPayload, Payload)

public:
    static managed::Ref<PrintPayload> Create(bool greyscale, bool landscape, PayloadCompletion* completion = nullptr);
    void Construct(bool greyscale, bool landscape, PayloadCompletion* completion);
};

void RegisterSharingClasses(managed::Image& image);
} // namespace Sharing
