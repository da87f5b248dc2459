#pragma once

#include <cstdint>

#include "App/Media/Sharing/Payloads.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"

// Picking files from, and exporting files to, the system's document picker.
// The calls open the native picker; its result comes back later as a
// message by name to the persistent FilePickerCallbackHelper, which hands
// it to the handler given with the call. One operation at a time; all on
// the main thread.
namespace Sharing
{
namespace delegate_tags
{
struct FilePickedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d) { d.Name(kSharingNamespace, "FilePickedHandler", kAppAssembly); }
};
struct MultipleFilesPickedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name(kSharingNamespace, "MultipleFilesPickedHandler", kAppAssembly);
    }
};
struct FilesExportedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d) { d.Name(kSharingNamespace, "FilesExportedHandler", kAppAssembly); }
};
} // namespace delegate_tags

using PathArray = managed::Array<managed::Ref<managed::String>>;
// The picked file's path, or null.
using FilePickedHandler = managed::DelegateOf<delegate_tags::FilePickedHandlerTag, void(managed::String*)>;
// The picked paths, or null.
using MultipleFilesPickedHandler = managed::DelegateOf<delegate_tags::MultipleFilesPickedHandlerTag, void(PathArray*)>;
// Whether the export was completed.
using FilesExportedHandler = managed::DelegateOf<delegate_tags::FilesExportedHandlerTag, void(bool)>;

class FilePicker final : public managed::Object
{
    MANAGED_CLASS(FilePicker, managed::Object)

public:
    static bool CanPickMultipleFiles();
    // Asked before exporting several files.
    static bool CanExportMultipleFiles();
    // Answer 1 without asking the native side.
    static int32_t CheckPermission();
    static int32_t RequestPermission();
    static int32_t CanExportFiles();
    // Does nothing.
    static void OpenSettings();
    static bool IsFilePickerBusy();
    // Null for a null or empty extension.
    static managed::Ref<managed::String> ConvertExtensionToFileType(managed::String* extension);

    // Each raises System.ArgumentException for a null or empty argument,
    // returns at once while an operation runs, and returns 1.
    static int32_t PickFile(FilePickedHandler* handler, PathArray* allowedFileTypes);
    static int32_t PickMultipleFiles(MultipleFilesPickedHandler* handler, PathArray* allowedFileTypes);
    static int32_t ExportFile(managed::String* filePath, FilesExportedHandler* handler);
    static int32_t ExportMultipleFiles(PathArray* filePaths, FilesExportedHandler* handler);
};

// The behaviour on its own game object (named
// sharenames::kFilePickerHelperObject, surviving scene loads) that receives
// the native picker's messages.
class FilePickerCallbackHelper final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FilePickerCallbackHelper, VeltoEngine::MonoBehaviour)

public:
    static managed::Ref<FilePickerCallbackHelper> get_Instance();
    static bool get_IsBusy();
    // Creates the helper on first use; does nothing while busy.
    static void Register(FilePickedHandler* picked, MultipleFilesPickedHandler* multiplePicked, FilesExportedHandler* exported);

    // The engine's messages.
    void Awake();
    // The busy watchdog: once a second of real time, a picker that closed
    // without a result ends the operation as cancelled.
    void Update();
    void OnFilePicked(managed::String* path);
    void OnMultipleFilesPicked(managed::String* paths);
    void OnFilesExported(managed::String* result);
    void OnOperationCancelled();

    managed::Ref<FilePickedHandler> pickedHandler;
    managed::Ref<MultipleFilesPickedHandler> multiplePickedHandler;
    managed::Ref<FilesExportedHandler> exportedHandler;
    float nextBusyCheck = 0.0f;
};

class FilePickerCallbackHelperStatics final : public managed::Object
{
    MANAGED_CLASS(FilePickerCallbackHelperStatics, managed::Object)

public:
    managed::Ref<FilePickerCallbackHelper> instance;
    bool isBusy = false;

    void Initialize() {}
};

void RegisterFilePickerClasses(managed::Image& image);
} // namespace Sharing
