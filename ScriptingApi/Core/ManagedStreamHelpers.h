#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Object.h"

// VeltoEngine.ManagedStreamHelpers: how the engine reads an asset-bundle
// load's managed stream. The engine calls the methods by name with the
// address its result is written to; every failure is a managed exception,
// and nothing is written then. The stream must be readable and seekable.
namespace VeltoEngine
{
class ManagedStreamHelpers final : public managed::Object
{
    MANAGED_CLASS(ManagedStreamHelpers, managed::Object)

public:
    // Null: System.ArgumentNullException "stream"; not readable, or not
    // seekable: System.ArgumentException naming "stream".
    static void ValidateLoadFromStream(managed::Stream* stream);
    // The bytes read (32-bit) at the result address; a zero address raises
    // System.ArgumentException naming "returnValueAddress".
    static void ManagedStreamRead(managed::Array<uint8_t>* buffer, int32_t offset, int32_t count, managed::Stream* stream,
                                  intptr_t returnValueAddress);
    // The new position (64-bit); origin 0 begin, 1 current, 2 end.
    static void ManagedStreamSeek(int64_t offset, uint32_t origin, managed::Stream* stream, intptr_t returnValueAddress);
    // The length (64-bit).
    static void ManagedStreamLength(managed::Stream* stream, intptr_t returnValueAddress);
};
} // namespace VeltoEngine
