#pragma once

#include <cstdint>

#include "App/Media/Sharing/Payloads.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Texture.h"

// One use of the system share sheet: a subject, a text, a link and files
// (paths, or textures written as image files into the temporary cache
// folder), then Share. The outcome comes back as the message
// "OnShareCompleted" to the persistent ShareResultHelper. Main thread only.
namespace Sharing
{
namespace delegate_tags
{
struct ShareResultHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d) { d.Name(kSharingNamespace, "ShareResultHandler", kAppAssembly); }
};
} // namespace delegate_tags

// The result (0 unknown, 1 shared, 2 not shared) and the target's text or null.
using ShareResultHandler = managed::DelegateOf<delegate_tags::ShareResultHandlerTag, void(int32_t, managed::String*)>;
using TextList = managed::Collections::Generic::List<managed::Ref<managed::String>>;

class ShareSheet final : public managed::Object
{
    MANAGED_CLASS(ShareSheet, managed::Object)

public:
    // The four texts empty, two empty lists, no handler.
    void Construct();
    managed::Ref<ShareSheet> Clear();
    // Null stores an empty text.
    managed::Ref<ShareSheet> SetSubject(managed::String* value);
    managed::Ref<ShareSheet> SetText(managed::String* value);
    managed::Ref<ShareSheet> SetUrl(managed::String* value);
    managed::Ref<ShareSheet> SetTitle(managed::String* value);
    managed::Ref<ShareSheet> SetResultHandler(ShareResultHandler* handler);
    // Options of other platforms: the builder unchanged.
    managed::Ref<ShareSheet> SetExcludedTargets(managed::String* targets);
    managed::Ref<ShareSheet> SetPopoverPosition(float x, float y);
    // A missing file is logged and skipped.
    managed::Ref<ShareSheet> AddFile(managed::String* path, managed::String* mimeType);
    // Written into the temporary cache folder as JPEG (a name ending ".jpg"
    // or ".jpeg", any case) or PNG (".png" appended unless there); a missing
    // texture is logged and skipped.
    managed::Ref<ShareSheet> AddFile(VeltoEngine::Texture2D* texture, managed::String* fileName);
    void Share();

    // The link as passed: empty, or with the scheme prefix when it has no
    // scheme separator.
    managed::Ref<managed::String> GetLink() const;
    // What goes with files: the text and the link, the link once.
    managed::Ref<managed::String> GetCombinedText() const;

    managed::Ref<managed::String> subject;
    managed::Ref<managed::String> text;
    managed::Ref<managed::String> title;
    managed::Ref<managed::String> url;
    managed::Ref<TextList> files;
    managed::Ref<TextList> mimeTypes;
    managed::Ref<ShareResultHandler> resultHandler;
};

// The behaviour on its own game object (named
// sharenames::kShareResultHelperObject, surviving scene loads) that hands
// "OnShareCompleted" to the pending handler.
class ShareResultHelper final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ShareResultHelper, VeltoEngine::MonoBehaviour)

public:
    static managed::Ref<ShareResultHelper> get_Instance();
    // Creates the helper on first use; a handler still pending is told 0
    // and no target first.
    static void Register(ShareResultHandler* handler);

    void Awake();
    void OnShareCompleted(managed::String* message);

    managed::Ref<ShareResultHandler> pendingHandler;
};

class ShareResultHelperStatics final : public managed::Object
{
    MANAGED_CLASS(ShareResultHelperStatics, managed::Object)

public:
    managed::Ref<ShareResultHelper> instance;

    void Initialize() {}
};

void RegisterShareSheetClasses(managed::Image& image);
} // namespace Sharing
