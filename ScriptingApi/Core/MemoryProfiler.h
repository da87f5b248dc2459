#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"

namespace VeltoEngine
{
class Texture2D;

// What a script adds to a memory snapshot: two texts and a screenshot.
class MemoryProfilerMetadata final : public managed::Object
{
    MANAGED_CLASS(MemoryProfilerMetadata, managed::Object)

public:
    managed::Ref<managed::String> content;
    managed::Ref<managed::String> platform;
    managed::Ref<Texture2D> screenshot;
};
} // namespace VeltoEngine

// The two entries of the memory profiler the engine calls by name: the
// metadata message of a snapshot (from the provider a script set) and the
// end of a snapshot (the callback a script set, fired once per setting).
namespace VeltoEngine::Profiling::Memory::Experimental
{
class MemoryProfiler final : public managed::Object
{
    MANAGED_CLASS(MemoryProfiler, managed::Object)

public:
    using SnapshotFinishedCallback = managed::Action<managed::Ref<managed::String>, bool>;
    using MetadataProvider = managed::Action<managed::Ref<MemoryProfilerMetadata>>;

    // Content length and content, platform length and platform (strings as
    // UTF-16 units, low byte first), then either the screenshot's raw data
    // length, data, width, height and format, or 0; integers little-endian.
    // Empty without a provider.
    static managed::Ref<managed::Array<uint8_t>> PrepareMetadata();
    static void FinalizeSnapshot(managed::String* path, bool result);
    // The value's four bytes, least significant first; the offset after them.
    static int32_t PutInt32(managed::Array<uint8_t>* array, int32_t offset, int32_t value);
    // Each UTF-16 unit as two bytes, low first; the offset after the last.
    static int32_t PutString(managed::Array<uint8_t>* array, int32_t offset, managed::String* value);

    static void SetSnapshotFinished(SnapshotFinishedCallback* callback);
    static void SetMetadataProvider(MetadataProvider* provider);

private:
    MemoryProfiler() = default;
};

class MemoryProfilerStatics final : public managed::Object
{
    MANAGED_CLASS(MemoryProfilerStatics, managed::Object)

public:
    void Initialize() {}

    managed::Ref<MemoryProfiler::SnapshotFinishedCallback> m_SnapshotFinished;
    managed::Ref<MemoryProfiler::MetadataProvider> m_MetadataProvider;
};
} // namespace VeltoEngine::Profiling::Memory::Experimental
