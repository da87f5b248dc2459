#include "App/Media/Sharing/NativeSharingBridge.h"

#include <atomic>

#include "Host/Share/DocumentPicker.h"

namespace Sharing
{
namespace
{
const NativePickerEntries kPlatformPicker = {
    &PickerPickFiles,           &PickerPickMultipleFiles, &PickerExportFiles,
    &PickerCanPickMultipleFiles, &PickerIsBusy,           &PickerConvertExtension,
};
const NativeShareSheetEntries kPlatformShareSheet = {&ShareSheetShare};

std::atomic<const NativePickerEntries*> s_Picker{&kPlatformPicker};
std::atomic<const NativeShareSheetEntries*> s_ShareSheet{&kPlatformShareSheet};
} // namespace

const NativePickerEntries& GetNativePickerEntries()
{
    return *s_Picker.load(std::memory_order_acquire);
}

void SetNativePickerEntries(const NativePickerEntries* entries)
{
    s_Picker.store(entries != nullptr ? entries : &kPlatformPicker, std::memory_order_release);
}

const NativeShareSheetEntries& GetNativeShareSheetEntries()
{
    return *s_ShareSheet.load(std::memory_order_acquire);
}

void SetNativeShareSheetEntries(const NativeShareSheetEntries* entries)
{
    s_ShareSheet.store(entries != nullptr ? entries : &kPlatformShareSheet, std::memory_order_release);
}
} // namespace Sharing
