/*
 * Fills the default picker and share sheet tables with the host's own functions.
 */
#include "App/Media/Sharing/NativeSharingBridge.h"

#include "Host/Share/DocumentPicker.h"

namespace Sharing
{
NativePickerEntries SeamDefault(const NativePickerEntries*)
{
    // Positional: the order must match the fields of NativePickerEntries.
    return {
        &PickerPickFiles,           &PickerPickMultipleFiles, &PickerExportFiles,
        &PickerCanPickMultipleFiles, &PickerIsBusy,           &PickerConvertExtension,
    };
}

NativeShareSheetEntries SeamDefault(const NativeShareSheetEntries*)
{
    return {&ShareSheetShare};
}
} // namespace Sharing
