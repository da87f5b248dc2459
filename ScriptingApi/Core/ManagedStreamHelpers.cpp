#include "ScriptingApi/Core/ManagedStreamHelpers.h"

#include <cstring>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
void CheckedStream(managed::Stream* stream, intptr_t returnValueAddress)
{
    if (returnValueAddress == 0)
        managed::RaiseArgumentException("Return value address cannot be 0.", "returnValueAddress");
    ManagedStreamHelpers::ValidateLoadFromStream(stream);
}

template <class T> void WriteResult(intptr_t address, T value)
{
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof(value));
}
} // namespace

void ManagedStreamHelpers::Describe(managed::ClassBuilder<ManagedStreamHelpers>& d)
{
    d.Name("VeltoEngine", "ManagedStreamHelpers", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Method<&ManagedStreamHelpers::ValidateLoadFromStream>("ValidateLoadFromStream").Params({"stream"});
    d.Method<&ManagedStreamHelpers::ManagedStreamRead>("ManagedStreamRead").Params({"buffer", "offset", "count", "stream", "returnValueAddress"});
    d.Method<&ManagedStreamHelpers::ManagedStreamSeek>("ManagedStreamSeek").Params({"offset", "origin", "stream", "returnValueAddress"});
    d.Method<&ManagedStreamHelpers::ManagedStreamLength>("ManagedStreamLength").Params({"stream", "returnValueAddress"});
}
MANAGED_CLASS_DEFINE(ManagedStreamHelpers)

void ManagedStreamHelpers::ValidateLoadFromStream(managed::Stream* stream)
{
    if (stream == nullptr)
        managed::RaiseArgumentNullException("stream");
    if (!stream->GetCanRead())
        managed::RaiseArgumentException("Stream does not support reading.", "stream");
    if (!stream->GetCanSeek())
        managed::RaiseArgumentException("Stream does not support seeking.", "stream");
}

void ManagedStreamHelpers::ManagedStreamRead(managed::Array<uint8_t>* buffer, int32_t offset, int32_t count, managed::Stream* stream,
                                             intptr_t returnValueAddress)
{
    CheckedStream(stream, returnValueAddress);
    WriteResult<int32_t>(returnValueAddress, stream->Read(buffer, offset, count));
}

void ManagedStreamHelpers::ManagedStreamSeek(int64_t offset, uint32_t origin, managed::Stream* stream, intptr_t returnValueAddress)
{
    CheckedStream(stream, returnValueAddress);
    WriteResult<int64_t>(returnValueAddress, stream->Seek(offset, static_cast<managed::SeekOrigin>(origin)));
}

void ManagedStreamHelpers::ManagedStreamLength(managed::Stream* stream, intptr_t returnValueAddress)
{
    CheckedStream(stream, returnValueAddress);
    WriteResult<int64_t>(returnValueAddress, stream->GetLength());
}
} // namespace VeltoEngine
