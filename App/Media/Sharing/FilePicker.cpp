/*
 * Opens the system's document picker through native entry points and returns the result to a
 * managed handler. A FilePicker call checks its argument, gives up if an operation is running,
 * registers its handler with the callback helper and only then calls the native side. The helper's
 * On... methods later receive the outcome, clear the shared busy flag and invoke the stored
 * handler once. Its Update polls the native side and cancels an operation whose picker has gone
 * without reporting. The busy flag in the statics is what keeps operations from overlapping.
 */
#include "App/Media/Sharing/FilePicker.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "App/Media/Sharing/NativeSharingBridge.h"
#include "App/Media/Sharing/SharingNames.h"
#include "App/Media/Sharing/SharingText.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Object.h"

namespace Sharing
{
namespace
{
using managed::Ref;
using managed::String;
using managed::Strings;

FilePickerCallbackHelperStatics& PickerHelperStatics()
{
    return *managed::GetStatics<FilePickerCallbackHelperStatics>();
}

// The texts of a managed array as UTF-8, with the null-ended pointer list
// the native side takes; null entries are skipped.
struct NativeTexts
{
    // For the entries "a", null, "b" this gives two stored texts, the pointers a, b, null, and a
    // Count of 2: the closing null is not counted. A null array gives a Count of 0 and just the
    // closing null.
    explicit NativeTexts(const PathArray* texts)
    {
        for (int32_t i = 0; texts != nullptr && i < texts->GetLength(); ++i)
            if (texts->Data()[i])
                storage.push_back(String::ToUTF8(texts->Data()[i].Get()).c_str());
        // A second pass, because growing storage can move its strings, and a short string keeps
        // its characters inside itself. Pointers taken during the first loop could be left
        // dangling.
        for (const std::string& text : storage)
            pointers.push_back(text.c_str());
        pointers.push_back(nullptr);
    }
    int32_t Count() const { return static_cast<int32_t>(storage.size()); }

    // The pointers refer into storage, so it must not change after construction, and a copy of
    // this struct would still point into the original's texts.
    std::vector<std::string> storage;
    std::vector<const char*> pointers;
};

// Looks at the length only; null entries inside a non-empty array pass here and are skipped by
// NativeTexts.
bool IsNullOrEmpty(const PathArray* array)
{
    return array == nullptr || array->GetLength() == 0;
}
} // namespace

void FilePicker::Describe(managed::ClassBuilder<FilePicker>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Sealed and abstract together are how .NET metadata marks a static class, one that can be
    // neither instantiated nor derived from.
    d.Name(kSharingNamespace, "FilePicker", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&FilePicker::CanPickMultipleFiles>("CanPickMultipleFiles", kStatic);
    d.Method<&FilePicker::CanExportMultipleFiles>("CanExportMultipleFiles", kStatic);
    d.Method<&FilePicker::CheckPermission>("CheckPermission", kStatic);
    d.Method<&FilePicker::RequestPermission>("RequestPermission", kStatic);
    d.Method<&FilePicker::CanExportFiles>("CanExportFiles", kStatic);
    d.Method<&FilePicker::OpenSettings>("OpenSettings", kStatic);
    d.Method<&FilePicker::IsFilePickerBusy>("IsFilePickerBusy", kStatic);
    d.Method<&FilePicker::ConvertExtensionToFileType>("ConvertExtensionToFileType", kStatic).Params({"extension"});
    d.Method<&FilePicker::PickFile>("PickFile", kStatic).Params({"handler", "allowedFileTypes"});
    d.Method<&FilePicker::PickMultipleFiles>("PickMultipleFiles", kStatic).Params({"handler", "allowedFileTypes"});
    d.Method<&FilePicker::ExportFile>("ExportFile", kStatic).Params({"filePath", "handler"});
    d.Method<&FilePicker::ExportMultipleFiles>("ExportMultipleFiles", kStatic).Params({"filePaths", "handler"});
}
MANAGED_CLASS_DEFINE(FilePicker)

bool FilePicker::CanPickMultipleFiles()
{
    // The native side answers with an integer, and only exactly 1 counts as yes.
    return GetNativePickerEntries().canPickMultipleFiles() == 1;
}

bool FilePicker::CanExportMultipleFiles()
{
    return GetNativePickerEntries().canPickMultipleFiles() == 1;
}

int32_t FilePicker::CheckPermission()
{
    return 1;
}

int32_t FilePicker::RequestPermission()
{
    return 1;
}

int32_t FilePicker::CanExportFiles()
{
    return 1;
}

void FilePicker::OpenSettings() {}

bool FilePicker::IsFilePickerBusy()
{
    return FilePickerCallbackHelper::get_IsBusy();
}

Ref<String> FilePicker::ConvertExtensionToFileType(String* extension)
{
    if (Strings::IsNullOrEmpty(extension))
        return nullptr;
    // The extension is lower-cased before the lookup, so "PDF" and "pdf" ask the same question.
    // The UTF-8 temporary lives until the call returns.
    char* type = GetNativePickerEntries().convertExtension(String::ToUTF8(LowerCase(extension).Get()).c_str());
    if (type == nullptr)
        return nullptr;
    Ref<String> result = String::Create(type);
    // The native side hands over ownership of a malloc-style buffer, so it is released with free,
    // and only after the managed string has been made from it.
    std::free(type);
    return result;
}

int32_t FilePicker::PickFile(FilePickedHandler* handler, PathArray* allowedFileTypes)
{
    if (IsNullOrEmpty(allowedFileTypes))
        managed::RaiseArgumentException(PickerMessages::kNoFileTypes, "allowedFileTypes");
    // The argument check comes first, so a bad argument raises even while busy. A busy return
    // drops the handler without calling it, and the 1 returned is the same as for a started pick.
    if (IsFilePickerBusy())
        return 1;
    // Registered before the native call so that the handler and the busy flag are in place
    // whenever the result arrives.
    FilePickerCallbackHelper::Register(handler, nullptr, nullptr);
    // These texts last only until this method returns; the native side has to copy whatever it
    // needs for longer.
    NativeTexts types(allowedFileTypes);
    GetNativePickerEntries().pickFiles(types.pointers.data(), types.Count());
    return 1;
}

int32_t FilePicker::PickMultipleFiles(MultipleFilesPickedHandler* handler, PathArray* allowedFileTypes)
{
    if (IsNullOrEmpty(allowedFileTypes))
        managed::RaiseArgumentException(PickerMessages::kNoFileTypes, "allowedFileTypes");
    if (IsFilePickerBusy())
        return 1;
    // Where multiple picking is unsupported, the handler gets null within this very call, and the
    // busy flag is never set because Register is skipped.
    if (CanPickMultipleFiles())
    {
        FilePickerCallbackHelper::Register(nullptr, handler, nullptr);
        NativeTexts types(allowedFileTypes);
        GetNativePickerEntries().pickMultipleFiles(types.pointers.data(), types.Count());
    }
    else if (handler != nullptr)
        handler->Invoke(nullptr);
    return 1;
}

int32_t FilePicker::ExportFile(String* filePath, FilesExportedHandler* handler)
{
    if (Strings::IsNullOrEmpty(filePath))
        managed::RaiseArgumentException(PickerMessages::kNoPath, "filePath");
    if (IsFilePickerBusy())
        return 1;
    FilePickerCallbackHelper::Register(nullptr, nullptr, handler);
    // The named string keeps the bytes alive for the pointer array below; the result of ToUTF8 is
    // a temporary that ends with this statement.
    const std::string path = String::ToUTF8(filePath).c_str();
    const char* paths[] = {path.c_str(), nullptr};
    GetNativePickerEntries().exportFiles(paths, 1);
    return 1;
}

int32_t FilePicker::ExportMultipleFiles(PathArray* filePaths, FilesExportedHandler* handler)
{
    if (IsNullOrEmpty(filePaths))
        managed::RaiseArgumentException(PickerMessages::kNoPaths, "filePaths");
    if (IsFilePickerBusy())
        return 1;
    // As with picking, an unsupported export answers false at once, without registering or
    // becoming busy.
    if (CanExportMultipleFiles())
    {
        FilePickerCallbackHelper::Register(nullptr, nullptr, handler);
        NativeTexts paths(filePaths);
        GetNativePickerEntries().exportFiles(paths.pointers.data(), paths.Count());
    }
    else if (handler != nullptr)
        handler->Invoke(false);
    return 1;
}

void FilePickerCallbackHelperStatics::Describe(managed::ClassBuilder<FilePickerCallbackHelperStatics>& d)
{
    using namespace managed;
    d.Name(kSharingNamespace, "FilePickerCallbackHelper/Statics", kAppAssembly);
    d.Field("Instance", &FilePickerCallbackHelperStatics::instance, kFieldPublic | kFieldStatic);
    d.Field("IsBusy", &FilePickerCallbackHelperStatics::isBusy, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(FilePickerCallbackHelperStatics)

void FilePickerCallbackHelper::Describe(managed::ClassBuilder<FilePickerCallbackHelper>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kSharingNamespace, "FilePickerCallbackHelper", kAppAssembly).Flags(kTypeSealed);
    d.StaticField("Instance", &FilePickerCallbackHelperStatics::instance, kFieldPublic);
    d.StaticField("IsBusy", &FilePickerCallbackHelperStatics::isBusy, kFieldPublic);
    d.Field("pickedHandler", &FilePickerCallbackHelper::pickedHandler, kFieldPrivate);
    d.Field("multiplePickedHandler", &FilePickerCallbackHelper::multiplePickedHandler, kFieldPrivate);
    d.Field("exportedHandler", &FilePickerCallbackHelper::exportedHandler, kFieldPrivate);
    d.Field("nextBusyCheck", &FilePickerCallbackHelper::nextBusyCheck, kFieldPrivate);
    d.Method<&FilePickerCallbackHelper::get_Instance>("get_Instance", kStatic);
    d.Method<&FilePickerCallbackHelper::get_IsBusy>("get_IsBusy", kStatic);
    d.Method<&FilePickerCallbackHelper::Register>("Register", kStatic).Params({"picked", "multiplePicked", "exported"});
    d.Method<&FilePickerCallbackHelper::Awake>("Awake", kMethodPrivate);
    d.Method<&FilePickerCallbackHelper::Update>("Update", kMethodPrivate);
    // The native side reaches these result methods by name, so the names given here are part of
    // the contract with it and cannot be changed on this side alone.
    d.Method<&FilePickerCallbackHelper::OnFilePicked>("OnFilePicked", kMethodPublic).Params({"path"});
    d.Method<&FilePickerCallbackHelper::OnMultipleFilesPicked>("OnMultipleFilesPicked", kMethodPublic).Params({"paths"});
    d.Method<&FilePickerCallbackHelper::OnFilesExported>("OnFilesExported", kMethodPublic).Params({"result"});
    d.Method<&FilePickerCallbackHelper::OnOperationCancelled>("OnOperationCancelled", kMethodPublic);
}
MANAGED_CLASS_DEFINE(FilePickerCallbackHelper)

Ref<FilePickerCallbackHelper> FilePickerCallbackHelper::get_Instance()
{
    return PickerHelperStatics().instance;
}

bool FilePickerCallbackHelper::get_IsBusy()
{
    return PickerHelperStatics().isBusy;
}

void FilePickerCallbackHelper::Register(FilePickedHandler* picked, MultipleFilesPickedHandler* multiplePicked, FilesExportedHandler* exported)
{
    FilePickerCallbackHelperStatics& statics = PickerHelperStatics();
    if (statics.isBusy)
        return;
    // Uses the engine's own conversion to bool on the instance; when that says no, a new holder
    // and helper replace the stored one.
    if (!VeltoEngine::Object::op_Implicit(statics.instance.Get()))
    {
        Ref<VeltoEngine::GameObject> holder = VeltoEngine::GameObject::Create(String::Create(sharenames::kFilePickerHelperObject).Get());
        statics.instance = holder->AddComponent<FilePickerCallbackHelper>();
        VeltoEngine::Object::DontDestroyOnLoad(holder.Get());
    }
    FilePickerCallbackHelper& helper = *statics.instance;
    // All three are overwritten, nulls included, so a handler left from an earlier operation
    // cannot be called for this one. FilePicker passes at most one that is not null.
    helper.pickedHandler = picked;
    helper.multiplePickedHandler = multiplePicked;
    helper.exportedHandler = exported;
    // Gives the picker a second to appear. With an old time left here, the next Update could ask
    // at once, hear "not busy" and cancel an operation that had barely begun.
    helper.nextBusyCheck = VeltoEngine::Time::get_realtimeSinceStartup() + 1.0f;
    statics.isBusy = true;
}

void FilePickerCallbackHelper::Awake()
{
    VeltoEngine::Object::DontDestroyOnLoad(get_gameObject().Get());
}

void FilePickerCallbackHelper::Update()
{
    if (!PickerHelperStatics().isBusy)
        return;
    const float now = VeltoEngine::Time::get_realtimeSinceStartup();
    if (now < nextBusyCheck)
        return;
    // Counted from now, not from the missed time, so a long stall leads to one check and not a
    // burst. Registered at 10.0 and checked at 11.3, the next check is due at 12.3.
    nextBusyCheck = now + 1.0f;
    if (GetNativePickerEntries().isBusy() == 0)
        OnOperationCancelled();
}

void FilePickerCallbackHelper::OnFilePicked(String* path)
{
    PickerHelperStatics().isBusy = false;
    // The flag is cleared and the handler taken out before Invoke, so the handler may start
    // another operation. Clearing the field afterwards would wipe the handler that new operation
    // had just registered.
    Ref<FilePickedHandler> handler = std::move(pickedHandler);
    pickedHandler = nullptr;
    if (handler)
        handler->Invoke(Strings::IsNullOrEmpty(path) ? nullptr : path);
}

void FilePickerCallbackHelper::OnMultipleFilesPicked(String* paths)
{
    PickerHelperStatics().isBusy = false;
    std::vector<Ref<String>> parts;
    const std::u16string_view text = Strings::View(paths);
    size_t start = 0;
    // Writing | for the separator, "a|b" gives "a" from 0 to 1, then "b" from 2 to 3, and start
    // becomes 4, past the size of 3, which ends the loop. Empty pieces from doubled or trailing
    // separators are skipped. Stepping by end + 1 relies on a separator one unit long.
    while (start <= text.size())
    {
        size_t end = text.find(PickerMessages::kPathSeparator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > start)
            parts.push_back(Strings::FromUnits(text.substr(start, end - start)));
        start = end + 1;
    }
    Ref<MultipleFilesPickedHandler> handler = std::move(multiplePickedHandler);
    multiplePickedHandler = nullptr;
    if (!handler)
        return;
    // No usable path is reported as null, never as an empty array, so handlers have one case to
    // test for.
    if (parts.empty())
    {
        handler->Invoke(nullptr);
        return;
    }
    Ref<PathArray> array = managed::NewArray<Ref<String>>(static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        array->Data()[i] = parts[i];
    handler->Invoke(array.Get());
}

void FilePickerCallbackHelper::OnFilesExported(String* result)
{
    PickerHelperStatics().isBusy = false;
    Ref<FilesExportedHandler> handler = std::move(exportedHandler);
    exportedHandler = nullptr;
    // Only the exact text "1" means success; null, empty or other text reports false.
    if (handler)
        handler->Invoke(result != nullptr && result->EqualsUTF8("1"));
}

void FilePickerCallbackHelper::OnOperationCancelled()
{
    PickerHelperStatics().isBusy = false;
    // Reached by message or from Update. All three handlers are taken out before any is invoked: a
    // handler may register a new operation, and reading the fields between calls would then cancel
    // that one too.
    Ref<FilePickedHandler> picked = std::move(pickedHandler);
    Ref<MultipleFilesPickedHandler> multiple = std::move(multiplePickedHandler);
    Ref<FilesExportedHandler> exported = std::move(exportedHandler);
    pickedHandler = nullptr;
    multiplePickedHandler = nullptr;
    exportedHandler = nullptr;
    if (picked)
        picked->Invoke(nullptr);
    if (multiple)
        multiple->Invoke(nullptr);
    if (exported)
        exported->Invoke(false);
}

void RegisterFilePickerClasses(managed::Image& image)
{
    // The delegate types are registered along with the classes whose methods and fields use them.
    image.Register<FilePickedHandler>();
    image.Register<MultipleFilesPickedHandler>();
    image.Register<FilesExportedHandler>();
    image.Register<FilePicker>();
    image.Register<FilePickerCallbackHelper>();
}
} // namespace Sharing
