#include "App/Frames/FrameEditorAFiles.h"

#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"

namespace Frames
{
namespace
{
// Closes the file when the operation ends, also when it raised.
struct FileCloser
{
    managed::FileStream* stream;
    ~FileCloser() { stream->Close(); }
};
} // namespace

void WriteAllFileBytes(managed::String* path, const managed::Array<uint8_t>* bytes)
{
    if (bytes == nullptr)
        managed::RaiseArgumentNullException("bytes");
    managed::Ref<managed::FileStream> file = managed::New<managed::FileStream>(path, managed::FileMode::Create);
    FileCloser closer{file.Get()};
    file->Write(bytes, 0, bytes->GetLength());
}

managed::Ref<managed::Array<uint8_t>> ReadAllFileBytes(managed::String* path)
{
    managed::Ref<managed::FileStream> file = managed::New<managed::FileStream>(path, managed::FileMode::Open);
    FileCloser closer{file.Get()};
    const int64_t length = file->GetLength();
    if (length < 0 || length > 0x7FFFFFC7)
        managed::Raise<managed::IOException>("The file is too large to read whole.");
    managed::Ref<managed::Array<uint8_t>> bytes = managed::NewArray<uint8_t>(static_cast<int32_t>(length));
    int32_t read = 0;
    while (read < bytes->GetLength())
    {
        const int32_t got = file->Read(bytes.Get(), read, bytes->GetLength() - read);
        if (got <= 0)
            managed::Raise<managed::IOException>("The file ended before its length.");
        read += got;
    }
    return bytes;
}
} // namespace Frames
