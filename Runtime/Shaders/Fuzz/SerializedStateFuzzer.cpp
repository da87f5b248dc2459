// Fuzz target of the serialized pass state and tag map reads.
//
// Input: one flag byte (bit 0: the data has the other byte order; bit 1: the
// bytes are a tag map, else a pass state), then the object's bytes. The bytes
// are read by the type-converting reader under the record's own stored tree
// and by the binary reader. Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the
// seed corpus made by the writer there and exits.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"

namespace
{
void WriteStateSeeds(const char* folder)
{
    SerializedShaderState state;
    WriteFuzzSeed(folder, "default-state", FuzzSeedWithLeadingByte(0, WriteBinary(state)));
    state.m_Name = "FORWARD";
    state.zTest.name = FastPropertyName("_ZTest");
    state.fogColor.name = FastPropertyName("_FogColor");
    state.m_Tags.tags[kTagLightMode] = kPassTypeTagIDs[kPassTypeForwardBase];
    state.rtSeparateBlend = true;
    WriteFuzzSeed(folder, "named-state", FuzzSeedWithLeadingByte(0, WriteBinary(state)));
    WriteFuzzSeed(folder, "named-state-swapped-flag", FuzzSeedWithLeadingByte(1, WriteBinary(state)));
    WriteFuzzSeed(folder, "tag-map", FuzzSeedWithLeadingByte(2, WriteBinary(state.m_Tags)));
}

template <class Record> void ReadBothWays(const TypeTree& tree, TransferFlags flags, const std::vector<uint8_t>& bytes)
{
    {
        Record record;
        SafeReadValue(bytes, tree, record, flags);
    }
    Record plain;
    ReadBinary(bytes, plain, flags);
}

TypeTree* s_StateTree = nullptr;
TypeTree* s_TagMapTree = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    WriteFuzzSeedsAndExitWhenAsked(&WriteStateSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterDefaultSafeReadConverters();
    SerializedShaderState state;
    s_StateTree = new TypeTree();
    BuildTypeTree(state, *s_StateTree);
    s_TagMapTree = new TypeTree();
    BuildTypeTree(state.m_Tags, *s_TagMapTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 2) != 0)
        ReadBothWays<SerializedTagMap>(*s_TagMapTree, flags, bytes);
    else
        ReadBothWays<SerializedShaderState>(*s_StateTree, flags, bytes);
    return 0;
}
