// Fuzz target of the type-tree readers (blob and recursive forms).
//
// Input: one mode byte (bit 0: the other byte order; bits 1-3: 0 the blob
// form, else the recursive form of format version 2, 3, 5, 9, 10 or 11 by
// value), then the stored tree. A tree that is read is walked, written again
// and read back, which must give the same layout.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus made by the
// writers there and exits.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
const int kRecursiveVersions[] = {0, 2, 3, 5, 9, 10, 11, 11};

void WalkTypeTree(const TypeTree& tree)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        (void)std::strlen(node.Name());
        (void)std::strlen(node.Type());
        (void)node.Next();
        (void)node.Parent();
        (void)node.FirstChild();
    }
    (void)tree.Root().FindByPath("m_Elements.Array.data.m_Name");
    (void)tree.Root().Last();
}

void WriteTypeTreeSeeds(const char* folder)
{
    FuzzRecord record = MakeFuzzRecord();
    TypeTree tree;
    BuildTypeTree(record, tree);
    for (uint8_t mode = 0; mode < 16; ++mode)
    {
        const bool swap = (mode & 1) != 0;
        const int version = kRecursiveVersions[(mode >> 1) & 7];
        dynamic_array<uint8_t> stored;
        if (version == 0)
            WriteTypeTreeBlob(tree, stored, swap);
        else
            WriteTypeTreeRecursive(tree, stored, version, swap);
        std::vector<uint8_t> seed(1, mode);
        seed.insert(seed.end(), stored.begin(), stored.end());
        char name[32];
        std::snprintf(name, sizeof(name), "tree-%02u", mode);
        WriteFuzzSeed(folder, name, seed);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteTypeTreeSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool swap = (mode & 1) != 0;
    const int version = kRecursiveVersions[(mode >> 1) & 7];
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    TypeTree tree;
    const bool read = version == 0 ? ReadTypeTreeBlob(tree, cursor, end, swap) : ReadTypeTreeRecursive(tree, cursor, end, version, swap);
    if (!read)
        return 0;
    if (cursor < data + 1 || cursor > end)
        std::abort();
    WalkTypeTree(tree);

    dynamic_array<uint8_t> again;
    WriteTypeTreeBlob(tree, again, swap);
    TypeTree copy;
    const uint8_t* againCursor = again.data();
    if (!ReadTypeTreeBlob(copy, againCursor, again.data() + again.size(), swap) || !copy.IsEqualLayout(tree))
        std::abort();
    return 0;
}
