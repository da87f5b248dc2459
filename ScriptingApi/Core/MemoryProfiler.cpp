/*
 * Builds the metadata message that goes into a memory snapshot and reports the snapshot's end to
 * script. Both delegates are kept in MemoryProfilerStatics: the provider stays set and fills a
 * fresh metadata object for each message, while the finished callback is taken out when it fires.
 * PrepareMetadata measures the texts and screenshot first, allocates one array of exactly that
 * size, then writes through PutInt32 and PutString, each of which returns the next offset.
 */
#include "ScriptingApi/Core/MemoryProfiler.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Texture.h"

namespace VeltoEngine
{
void MemoryProfilerMetadata::Describe(managed::ClassBuilder<MemoryProfilerMetadata>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "MemoryProfilerMetadata", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Field("content", &MemoryProfilerMetadata::content, kFieldPublic);
    d.Field("platform", &MemoryProfilerMetadata::platform, kFieldPublic);
    d.Field("screenshot", &MemoryProfilerMetadata::screenshot, kFieldPublic);
}
MANAGED_CLASS_DEFINE(MemoryProfilerMetadata)
} // namespace VeltoEngine

namespace VeltoEngine::Profiling::Memory::Experimental
{
using managed::Ref;
using managed::String;
using ByteArray = managed::Array<uint8_t>;

namespace
{
// Counts UTF-16 units, not characters or bytes, and treats null as empty. PutString relies on this
// to write nothing for null.
int32_t LengthOf(String* text)
{
    return text != nullptr ? text->GetLength() : 0;
}
} // namespace

Ref<ByteArray> MemoryProfiler::PrepareMetadata()
{
    MemoryProfilerStatics* statics = managed::GetStatics<MemoryProfilerStatics>();
    const Ref<MetadataProvider> provider = statics->m_MetadataProvider;
    if (!provider)
        return managed::NewArray<uint8_t>(0);

    const Ref<MemoryProfilerMetadata> data = managed::New<MemoryProfilerMetadata>();
    provider->Invoke(data);
    // The provider may leave either text null, so the defaults are filled in after it has run.
    if (!data->content)
        data->content = String::Create("");
    if (!data->platform)
        data->platform = String::Create("");

    const int32_t contentLength = LengthOf(data->content.Get());
    const int32_t platformLength = LengthOf(data->platform.Get());
    // Two bytes for each UTF-16 unit; the length prefixes are counted separately below.
    const int32_t textBytes = 2 * (contentLength + platformLength);
    Ref<ByteArray> raw;
    // A set reference is not enough: the object must also differ from null by the engine object's
    // own operator before its pixels are read.
    if (data->screenshot && VeltoEngine::Object::op_Inequality(data->screenshot.Get(), nullptr))
        raw = data->screenshot->GetRawTextureData();
    const int32_t rawLength = raw ? raw->GetLength() : 0;
    // The fixed part is six integers with a screenshot (three lengths, width, height, format) and
    // three without. Texts "ab" and "c" take 6 bytes, so the message is 18 bytes alone, or 34 with
    // 4 bytes of pixels.
    const Ref<ByteArray> message = managed::NewArray<uint8_t>(raw ? textBytes + rawLength + 24 : textBytes + 12);

    int32_t offset = PutInt32(message.Get(), 0, contentLength);
    offset = PutString(message.Get(), offset, data->content.Get());
    offset = PutInt32(message.Get(), offset, platformLength);
    offset = PutString(message.Get(), offset, data->platform.Get());
    // Tests the same reference as the size calculation, not the raw length, so the layout written
    // matches the layout allocated. Any new field must be added in both places.
    if (raw)
    {
        offset = PutInt32(message.Get(), offset, rawLength);
        for (int32_t i = 0; i < rawLength; ++i)
            (*message)[offset++] = (*raw)[i];
        offset = PutInt32(message.Get(), offset, data->screenshot->get_width());
        offset = PutInt32(message.Get(), offset, data->screenshot->get_height());
        offset = PutInt32(message.Get(), offset, static_cast<int32_t>(data->screenshot->get_format()));
    }
    else
    {
        offset = PutInt32(message.Get(), offset, 0);
    }
    // Every byte allocated must have been written; a mismatch means the size formula and the
    // writes have drifted apart.
    VeltoEngine::Assert::AreEqualInt(offset, message->GetLength());
    return message;
}

void MemoryProfiler::FinalizeSnapshot(String* path, bool result)
{
    MemoryProfilerStatics* statics = managed::GetStatics<MemoryProfilerStatics>();
    // The callback leaves the static field before it is invoked, so one that registers a successor
    // while running does not have it wiped afterwards.
    const Ref<SnapshotFinishedCallback> callback = std::move(statics->m_SnapshotFinished);
    if (callback)
        callback->Invoke(Ref<String>(path), result);
}

int32_t MemoryProfiler::PutInt32(ByteArray* array, int32_t offset, int32_t value)
{
    // Shifting the unsigned form keeps negative values well defined: 258 is stored as 02 01 00 00
    // and -2 as FE FF FF FF.
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int32_t i = 0; i < 4; ++i)
        (*array)[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    return offset + 4;
}

// Writes neither length nor terminator, so the caller must put the unit count first. The array
// must already have two bytes free for each unit.
int32_t MemoryProfiler::PutString(ByteArray* array, int32_t offset, String* value)
{
    const int32_t length = LengthOf(value);
    for (int32_t i = 0; i < length; ++i)
    {
        // The euro sign, U+20AC, becomes AC 20. A character outside the basic plane is two units
        // and takes four bytes.
        const char16_t unit = value->GetChars()[i];
        (*array)[offset++] = static_cast<uint8_t>(unit & 0xFF);
        (*array)[offset++] = static_cast<uint8_t>(unit >> 8);
    }
    return offset;
}

// Replaces any callback still waiting; null leaves FinalizeSnapshot with nothing to call.
void MemoryProfiler::SetSnapshotFinished(SnapshotFinishedCallback* callback)
{
    managed::GetStatics<MemoryProfilerStatics>()->m_SnapshotFinished = callback;
}

// Null removes the provider, after which PrepareMetadata returns an empty array. Unlike the
// finished callback, a provider stays in place between snapshots.
void MemoryProfiler::SetMetadataProvider(MetadataProvider* provider)
{
    managed::GetStatics<MemoryProfilerStatics>()->m_MetadataProvider = provider;
}

void MemoryProfiler::Describe(managed::ClassBuilder<MemoryProfiler>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine.Profiling.Memory.Experimental", "MemoryProfiler", kCoreModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.StaticField("m_SnapshotFinished", &MemoryProfilerStatics::m_SnapshotFinished, kFieldPrivate);
    d.StaticField("m_MetadataProvider", &MemoryProfilerStatics::m_MetadataProvider, kFieldPrivate);
    // Registered as private because script does not call these two; the engine looks them up by
    // name, so the names must not change.
    d.Method<&MemoryProfiler::PrepareMetadata>("PrepareMetadata", kMethodPrivate | kMethodStatic);
    d.Method<&MemoryProfiler::FinalizeSnapshot>("FinalizeSnapshot", kMethodPrivate | kMethodStatic).Params({"path", "result"});
    d.Method<&MemoryProfiler::PutInt32>("PutInt32", kMethodAssembly | kMethodStatic).Params({"array", "offset", "value"});
    d.Method<&MemoryProfiler::PutString>("PutString", kMethodAssembly | kMethodStatic).Params({"array", "offset", "value"});
    d.Method<&MemoryProfiler::SetSnapshotFinished>("SetSnapshotFinished", kStatic).Params({"callback"});
    d.Method<&MemoryProfiler::SetMetadataProvider>("SetMetadataProvider", kStatic).Params({"provider"});
}
MANAGED_CLASS_DEFINE(MemoryProfiler)

void MemoryProfilerStatics::Describe(managed::ClassBuilder<MemoryProfilerStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine.Profiling.Memory.Experimental", "MemoryProfiler/Statics", kCoreModuleAssembly);
    d.Field("m_SnapshotFinished", &MemoryProfilerStatics::m_SnapshotFinished, kFieldPrivate | kFieldStatic);
    d.Field("m_MetadataProvider", &MemoryProfilerStatics::m_MetadataProvider, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(MemoryProfilerStatics)
} // namespace VeltoEngine::Profiling::Memory::Experimental
