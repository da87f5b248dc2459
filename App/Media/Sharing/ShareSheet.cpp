/*
 * Collects texts, a link and files through chained calls and hands them to the native share sheet
 * in one go. Textures are first encoded and written to the temporary cache folder, so the native
 * side only receives paths. Share leaves the result handler with ShareResultHelper, a component on
 * an object kept across scene loads, which holds one pending handler at a time. OnShareCompleted
 * later decodes the answer and runs that handler; if another share starts first, the waiting
 * handler is answered with 0 and replaced.
 */
#include "App/Media/Sharing/ShareSheet.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "App/Media/Sharing/NativeSharingBridge.h"
#include "App/Media/Sharing/SharingNames.h"
#include "App/Media/Sharing/SharingText.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/VeltoException.h"

namespace Sharing
{
namespace
{
using managed::Ref;
using managed::String;
using managed::Strings;
using Bytes = managed::Array<uint8_t>;

Ref<String> Text(const char* text)
{
    return String::Create(text);
}

// Keeps the sheet's text fields from ever being set to null, so the methods that read them need no
// null checks of their own.
Ref<String> OrEmpty(String* value)
{
    return value != nullptr ? Ref<String>(value) : Text("");
}

// Only the text is lowered, so the suffix must be given in lower case: "A.JPG" is compared as
// "a.jpg".
bool EndsWithIgnoringCase(const String* text, const char* suffix)
{
    return Strings::EndsWith(LowerCase(text).Get(), Text(suffix).Get());
}

// The engine's error or an argument error: pixels that cannot be read.
bool IsUnreadableError(const managed::ManagedException& e)
{
    managed::Object* exception = e.GetException().Get();
    return managed::As<managed::ArgumentException>(exception) || managed::As<VeltoEngine::VeltoException>(exception);
}

// The quality of 100 applies to JPEG only.
Ref<Bytes> Encode(VeltoEngine::Texture2D* texture, bool jpeg)
{
    return jpeg ? VeltoEngine::ImageConversion::EncodeToJPG(texture, 100) : VeltoEngine::ImageConversion::EncodeToPNG(texture);
}

// Encodes a readable copy made through a temporary render texture; null
// (logged) when the copy fails.
Ref<Bytes> EncodeCopy(VeltoEngine::Texture2D* texture, bool jpeg)
{
    using VeltoEngine::RenderTexture;
    const int32_t width = texture->get_width();
    const int32_t height = texture->get_height();
    Ref<RenderTexture> temporary;
    Ref<RenderTexture> previous;
    Ref<VeltoEngine::Texture2D> copy;
    Ref<Bytes> bytes;
    try
    {
        temporary = RenderTexture::GetTemporarySized(width, height);
        // Read before the blit and before the active target changes, so that the caller's render
        // target can be put back on both the normal and the failing path.
        previous = RenderTexture::get_active();
        VeltoEngine::Graphics::Blit(texture, temporary.Get());
        // ReadPixels below reads from the active render texture, so the temporary one must be
        // active by then.
        RenderTexture::set_active(temporary.Get());
        copy = managed::New<VeltoEngine::Texture2D>();
        // JPEG stores no transparency, so three channels are enough for it; PNG keeps the alpha
        // channel.
        copy->ConstructWithFormat(width, height, jpeg ? VeltoEngine::TextureFormat::RGB24 : VeltoEngine::TextureFormat::RGBA32, false);
        copy->ReadPixels(VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0);
        copy->Apply();
        // The old target is restored before the temporary one is released, so a released texture
        // is never left active.
        RenderTexture::set_active(previous.Get());
        RenderTexture::ReleaseTemporary(temporary.Get());
        // Marks the texture as released: if Encode raises after this, the catch block must neither
        // release it again nor touch the active target.
        temporary = nullptr;
        bytes = Encode(copy.Get(), jpeg);
    }
    catch (const managed::ManagedException& e)
    {
        VeltoEngine::Debug::LogException(e.GetException().Get());
        bytes = nullptr;
        if (temporary)
        {
            RenderTexture::set_active(previous.Get());
            RenderTexture::ReleaseTemporary(temporary.Get());
        }
    }
    // Reached after success and after a logged failure alike, so the copy is destroyed either way.
    if (copy)
        VeltoEngine::Object::DestroyImmediateNoAssets(copy.Get());
    return bytes;
}

Ref<Bytes> EncodeTexture(VeltoEngine::Texture2D* texture, bool jpeg)
{
    // The direct way is tried first because it needs no copy. Only an error that means unreadable
    // pixels leads to the copy; any other is rethrown unchanged.
    try
    {
        return Encode(texture, jpeg);
    }
    catch (const managed::ManagedException& e)
    {
        if (!IsUnreadableError(e))
            throw;
    }
    VeltoEngine::Debug::LogWarning(Text(ShareSheetTexts::kCopyingTexture).Get());
    return EncodeCopy(texture, jpeg);
}

// A null array raises System.ArgumentNullException, a file that cannot be
// written System.IO.IOException.
void WriteFile(String* path, Bytes* bytes)
{
    // Checked before the file is opened, so that missing data neither creates a file nor empties
    // an existing one. This is where a failed EncodeCopy turns into an exception for the caller of
    // AddFile.
    if (bytes == nullptr)
        managed::RaiseArgumentNullException("bytes");
    Ref<managed::FileStream> file = managed::New<managed::FileStream>(path, managed::FileMode::Create);
    try
    {
        file->Write(bytes, 0, bytes->GetLength());
    }
    catch (...)
    {
        // Closes the file on the way out of a failed write and passes the original exception on.
        // The normal Close stands outside the try, so if it fails it is not called a second time.
        file->Close();
        throw;
    }
    file->Close();
}

ShareResultHelperStatics& ShareHelperStatics()
{
    return *managed::GetStatics<ShareResultHelperStatics>();
}
} // namespace

void ShareSheet::Describe(managed::ClassBuilder<ShareSheet>& d)
{
    using namespace managed;
    using ShareSheetRef = Ref<ShareSheet>;
    d.Name(kSharingNamespace, "ShareSheet", kAppAssembly).Flags(kTypeSealed);
    d.Field("subject", &ShareSheet::subject, kFieldPrivate);
    d.Field("text", &ShareSheet::text, kFieldPrivate);
    d.Field("title", &ShareSheet::title, kFieldPrivate);
    d.Field("url", &ShareSheet::url, kFieldPrivate);
    d.Field("files", &ShareSheet::files, kFieldPrivate);
    d.Field("mimeTypes", &ShareSheet::mimeTypes, kFieldPrivate);
    d.Field("resultHandler", &ShareSheet::resultHandler, kFieldPrivate);
    d.Method<&ShareSheet::Construct>(".ctor", kMethodPublic);
    d.Method<&ShareSheet::Clear>("Clear");
    d.Method<&ShareSheet::SetSubject>("SetSubject").Params({"value"});
    d.Method<&ShareSheet::SetText>("SetText").Params({"value"});
    d.Method<&ShareSheet::SetUrl>("SetUrl").Params({"value"});
    d.Method<&ShareSheet::SetTitle>("SetTitle").Params({"value"});
    d.Method<&ShareSheet::SetResultHandler>("SetResultHandler").Params({"handler"});
    d.Method<&ShareSheet::SetExcludedTargets>("SetExcludedTargets").Params({"targets"});
    d.Method<&ShareSheet::SetPopoverPosition>("SetPopoverPosition").Params({"x", "y"});
    // AddFile is overloaded, so the cast picks which one is meant; both are described under the
    // same name and differ by their parameters.
    d.Method<static_cast<ShareSheetRef (ShareSheet::*)(String*, String*)>(&ShareSheet::AddFile)>("AddFile").Params({"path", "mimeType"});
    d.Method<static_cast<ShareSheetRef (ShareSheet::*)(VeltoEngine::Texture2D*, String*)>(&ShareSheet::AddFile)>("AddFile").Params(
        {"texture", "fileName"});
    d.Method<&ShareSheet::Share>("Share");
}
MANAGED_CLASS_DEFINE(ShareSheet)

void ShareSheet::Construct()
{
    subject = Text("");
    text = Text("");
    title = Text("");
    url = Text("");
    // The two lists run in parallel: entry i of mimeTypes belongs to entry i of files, so they
    // must grow and be cleared together.
    files = managed::New<TextList>();
    mimeTypes = managed::New<TextList>();
    resultHandler = nullptr;
}

Ref<ShareSheet> ShareSheet::Clear()
{
    subject = Text("");
    text = Text("");
    title = Text("");
    url = Text("");
    // The lists are emptied in place. Image files that AddFile has already written stay on disk.
    files->Clear();
    mimeTypes->Clear();
    resultHandler = nullptr;
    return this;
}

Ref<ShareSheet> ShareSheet::SetSubject(String* value)
{
    subject = OrEmpty(value);
    return this;
}

Ref<ShareSheet> ShareSheet::SetText(String* value)
{
    text = OrEmpty(value);
    return this;
}

Ref<ShareSheet> ShareSheet::SetUrl(String* value)
{
    url = OrEmpty(value);
    return this;
}

Ref<ShareSheet> ShareSheet::SetTitle(String* value)
{
    title = OrEmpty(value);
    return this;
}

Ref<ShareSheet> ShareSheet::SetResultHandler(ShareResultHandler* handler)
{
    // Share does not clear the handler, so sharing the same sheet twice registers it twice. Null
    // means no callback.
    resultHandler = handler;
    return this;
}

Ref<ShareSheet> ShareSheet::SetExcludedTargets(String*)
{
    return this;
}

Ref<ShareSheet> ShareSheet::SetPopoverPosition(float, float)
{
    return this;
}

Ref<ShareSheet> ShareSheet::AddFile(String* path, String* mimeType)
{
    std::error_code error;
    // The empty test comes first, so a null path is never converted. With the error code overload
    // a path that cannot be examined counts as missing instead of throwing, and a folder is
    // refused as well.
    if (Strings::IsNullOrEmpty(path) || !std::filesystem::is_regular_file(String::ToUTF8(path).c_str(), error))
    {
        VeltoEngine::Debug::LogError(Strings::Concat(Text(ShareSheetTexts::kMissingFile).Get(), path).Get());
        return this;
    }
    files->Add(path);
    mimeTypes->Add(OrEmpty(mimeType));
    return this;
}

Ref<ShareSheet> ShareSheet::AddFile(VeltoEngine::Texture2D* texture, String* fileName)
{
    if (!VeltoEngine::Object::op_Implicit(texture))
    {
        VeltoEngine::Debug::LogError(Text(ShareSheetTexts::kMissingTexture).Get());
        return this;
    }
    Ref<String> name = Strings::IsNullOrEmpty(fileName) ? Text(ShareSheetTexts::kDefaultFileName) : Ref<String>(fileName);
    // The name decides the encoding. One with none of the three known extensions is saved as PNG
    // and gets that extension appended, so name and content agree.
    const bool jpeg = EndsWithIgnoringCase(name.Get(), ShareSheetTexts::kJpgExtension) || EndsWithIgnoringCase(name.Get(), ShareSheetTexts::kJpegExtension);
    if (!jpeg && !EndsWithIgnoringCase(name.Get(), ShareSheetTexts::kPngExtension))
        name = Strings::Concat(name.Get(), Text(ShareSheetTexts::kPngExtension).Get());
    Ref<String> path = Strings::Concat(VeltoEngine::Application::get_temporaryCachePath().Get(), Text("/").Get(), name.Get());
    // Written before either list changes: if encoding or writing raises, the sheet is as it was.
    // An existing file of the same name is overwritten.
    WriteFile(path.Get(), EncodeTexture(texture, jpeg).Get());
    files->Add(path);
    mimeTypes->Add(Text(jpeg ? ShareSheetTexts::kJpegMediaType : ShareSheetTexts::kPngMediaType));
    return this;
}

Ref<String> ShareSheet::GetLink() const
{
    if (Strings::IsNullOrEmpty(url.Get()))
        return Text("");
    // A link that already carries a scheme is passed on untouched; only a bare one gets the
    // prefix.
    if (Strings::Contains(url.Get(), Text(ShareSheetTexts::kSchemeSeparator).Get()))
        return url;
    return Strings::Concat(Text(ShareSheetTexts::kSchemePrefix).Get(), url.Get());
}

Ref<String> ShareSheet::GetCombinedText() const
{
    if (Strings::IsNullOrEmpty(url.Get()))
        return text;
    // Compared without regard to case, so the link is not repeated: the text "See ABC" with the
    // link "abc" stays as it is. The comparison uses the link as it was set, without an added
    // scheme.
    if (Strings::Contains(LowerCase(text.Get()).Get(), LowerCase(url.Get()).Get()))
        return text;
    if (Strings::IsNullOrEmpty(text.Get()))
        return GetLink();
    return Strings::Concat(text.Get(), Text(ShareSheetTexts::kLinkSeparator).Get(), GetLink().Get());
}

void ShareSheet::Share()
{
    const int32_t fileCount = files->GetCount();
    // A title alone does not count as content. Returning here, ahead of Register, leaves the
    // handler of an earlier share waiting and never calls this sheet's own.
    if (fileCount == 0 && Strings::IsNullOrEmpty(subject.Get()) && Strings::IsNullOrEmpty(text.Get()) && Strings::IsNullOrEmpty(url.Get()))
    {
        VeltoEngine::Debug::LogWarning(Text(ShareSheetTexts::kNothingToShare).Get());
        return;
    }
    // Registered before the native call, so the handler is in place however soon the answer
    // arrives.
    ShareResultHelper::Register(resultHandler.Get());
    std::vector<std::string> paths;
    for (int32_t i = 0; i < fileCount; ++i)
        paths.push_back(String::ToUTF8(files->GetItem(i).Get()).c_str());
    // Pointers are taken only once all paths are stored: a growing vector moves its strings, which
    // can invalidate pointers taken earlier.
    std::vector<const char*> pointers;
    for (const std::string& path : paths)
        pointers.push_back(path.c_str());
    // The closing null is not counted: two files give three pointers and a count of 2.
    pointers.push_back(nullptr);
    const std::string subjectText = String::ToUTF8(subject.Get()).c_str();
    // Without files the text and the link travel separately. With files the link is worked into
    // the text and the link argument stays empty, so it is not handed over twice.
    const std::string bodyText = String::ToUTF8((fileCount == 0 ? text : GetCombinedText()).Get()).c_str();
    const std::string linkText = fileCount == 0 ? String::ToUTF8(GetLink().Get()).c_str() : "";
    GetNativeShareSheetEntries().share(pointers.data(), fileCount, subjectText.c_str(), bodyText.c_str(), linkText.c_str());
}

void ShareResultHelperStatics::Describe(managed::ClassBuilder<ShareResultHelperStatics>& d)
{
    using namespace managed;
    d.Name(kSharingNamespace, "ShareResultHelper/Statics", kAppAssembly);
    d.Field("Instance", &ShareResultHelperStatics::instance, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(ShareResultHelperStatics)

void ShareResultHelper::Describe(managed::ClassBuilder<ShareResultHelper>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kSharingNamespace, "ShareResultHelper", kAppAssembly).Flags(kTypeSealed);
    // Exposes the member that lives in the separate statics class as a static field of this one.
    d.StaticField("Instance", &ShareResultHelperStatics::instance, kFieldPublic);
    d.Field("pendingHandler", &ShareResultHelper::pendingHandler, kFieldPrivate);
    d.Method<&ShareResultHelper::get_Instance>("get_Instance", kStatic);
    d.Method<&ShareResultHelper::Register>("Register", kStatic).Params({"handler"});
    d.Method<&ShareResultHelper::Awake>("Awake", kMethodPrivate);
    d.Method<&ShareResultHelper::OnShareCompleted>("OnShareCompleted", kMethodPublic).Params({"message"});
}
MANAGED_CLASS_DEFINE(ShareResultHelper)

Ref<ShareResultHelper> ShareResultHelper::get_Instance()
{
    return ShareHelperStatics().instance;
}

void ShareResultHelper::Register(ShareResultHandler* handler)
{
    // Makes sure the helper object exists, answers a handler still waiting from an earlier share,
    // and then stores the new one. A null handler is stored too, and its answer is later ignored.
    ShareResultHelperStatics& statics = ShareHelperStatics();
    if (!VeltoEngine::Object::op_Implicit(statics.instance.Get()))
    {
        Ref<VeltoEngine::GameObject> holder = VeltoEngine::GameObject::Create(Text(sharenames::kShareResultHelperObject).Get());
        statics.instance = holder->AddComponent<ShareResultHelper>();
        VeltoEngine::Object::DontDestroyOnLoad(holder.Get());
    }
    else if (Ref<ShareResultHandler> pending = std::move(statics.instance->pendingHandler))
    {
        // Emptied before the call, so the old handler cannot be found and run a second time. It
        // receives 0 and no target, the same as for an empty message.
        statics.instance->pendingHandler = nullptr;
        pending->Invoke(0, nullptr);
    }
    statics.instance->pendingHandler = handler;
}

void ShareResultHelper::Awake()
{
    // The answer may come after a scene change, and the pending handler would be lost together
    // with this object.
    VeltoEngine::Object::DontDestroyOnLoad(get_gameObject().Get());
}

void ShareResultHelper::OnShareCompleted(String* message)
{
    // Taken out before it runs, so a handler that starts another share can register a new one
    // without it being cleared afterwards. A second message for the same share finds nothing and
    // is ignored.
    Ref<ShareResultHandler> handler = std::move(pendingHandler);
    pendingHandler = nullptr;
    if (!handler)
        return;
    if (Strings::IsNullOrEmpty(message))
    {
        handler->Invoke(0, nullptr);
        return;
    }
    const std::u16string_view units = Strings::View(message);
    // The result is a single digit at the front and the rest is the target: "1mail" gives 1 and
    // "mail", "12" gives 1 and "2", and "2" alone gives 2 with a null target. The empty check
    // above guarantees that a first character exists.
    const int32_t result = static_cast<int32_t>(units[0]) - static_cast<int32_t>(u'0');
    Ref<String> target = units.size() > 1 ? Strings::FromUnits(units.substr(1)) : nullptr;
    handler->Invoke(result, target.Get());
}

void RegisterShareSheetClasses(managed::Image& image)
{
    // The handler's delegate type is registered ahead of the two classes that have a field of it.
    image.Register<ShareResultHandler>();
    image.Register<ShareSheet>();
    image.Register<ShareResultHelper>();
}
} // namespace Sharing
