/*
 * Both calls go straight to managed::File, so its results and the exceptions it raises reach the
 * caller unchanged.
 */
#include "App/Frames/FrameEditorAFiles.h"

#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"

namespace Frames
{
void WriteAllFileBytes(managed::String* path, const managed::Array<uint8_t>* bytes)
{
    managed::File::WriteAllBytesReplacing(path, bytes);
}

managed::Ref<managed::Array<uint8_t>> ReadAllFileBytes(managed::String* path)
{
    return managed::File::ReadAllBytes(path);
}
} // namespace Frames
