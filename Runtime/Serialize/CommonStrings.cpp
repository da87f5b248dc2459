/*
 * Looks up texts in one constant block of names and turns a found name's address into its offset.
 * FindCommonString hashes the text, scans one bucket of an index and returns the equal string's
 * address inside the block; CommonStringOffset subtracts the block's start. The index is built by
 * the first lookup that needs it and points into the block. Building and searching share
 * HashCommonStringText, which keeps both on the same bucket.
 */
#include "Runtime/Serialize/CommonStrings.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Each string's offset is the sum of the lengths of the strings before it plus
// one byte each for their terminators; the literal's own terminator is the
// final empty string at offset 1152.
constexpr char kCommonStringBlock[] =
    "AABB\0AnimationClip\0AnimationCurve\0AnimationState\0Array\0Base\0BitField\0bitset\0bool\0char\0ColorRGBA\0"
    "Component\0data\0deque\0double\0dynamic_array\0FastPropertyName\0first\0float\0Font\0GameObject\0Generic Mono\0"
    "GradientNEW\0GUID\0GUIStyle\0int\0list\0long long\0map\0Matrix4x4f\0MdFour\0MonoBehaviour\0MonoScript\0m_ByteSize\0"
    "m_Curve\0m_EditorClassIdentifier\0m_EditorHideFlags\0m_Enabled\0m_ExtensionPtr\0m_GameObject\0m_Index\0m_IsArray\0"
    "m_IsStatic\0m_MetaFlag\0m_Name\0m_ObjectHideFlags\0m_PrefabInternal\0m_PrefabParentObject\0m_Script\0"
    "m_StaticEditorFlags\0m_Type\0m_Version\0Object\0pair\0PPtr<Component>\0PPtr<GameObject>\0PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0PPtr<MonoScript>\0PPtr<Object>\0PPtr<Prefab>\0PPtr<Sprite>\0PPtr<TextAsset>\0PPtr<Texture>\0"
    "PPtr<Texture2D>\0PPtr<Transform>\0Prefab\0Quaternionf\0Rectf\0RectInt\0RectOffset\0second\0set\0short\0size\0"
    "SInt16\0SInt32\0SInt64\0SInt8\0staticvector\0string\0TextAsset\0TextMesh\0Texture\0Texture2D\0Transform\0"
    "TypelessData\0UInt16\0UInt32\0UInt64\0UInt8\0unsigned int\0unsigned long long\0unsigned short\0vector\0Vector2f\0"
    "Vector3f\0Vector4f\0m_ScriptingClassIdentifier\0Gradient\0Type*\0int2_storage\0int3_storage\0BoundsInt\0"
    "m_CorrespondingSourceObject\0m_PrefabInstance\0m_PrefabAsset\0";

// sizeof counts the literal's own terminator, and the index loop walks exactly this many bytes, so
// an added or removed byte stops the build.
static_assert(sizeof(kCommonStringBlock) == kCommonStringTableSize, "the common-string block is 1,153 bytes");

// With 108 strings a bucket averages about five entries. The index lives only in memory, so this
// number does not touch the stored offsets.
constexpr uint32_t kCommonStringBucketCount = 21;
// Every string of the block, the final empty one included.
constexpr uint32_t kCommonStringCount = 108;

struct CommonStringEntry
{
    // The full hash is kept so that a search calls strcmp only on entries whose 32 bits all match.
    uint32_t hash;
    const char* text;
};

// Built once, on first use, and read-only afterwards.
struct CommonStringIndex
{
    CommonStringEntry entries[kCommonStringCount];
    // Bucket b holds entries [bucketStart[b], bucketStart[b + 1]).
    uint32_t bucketStart[kCommonStringBucketCount + 1];

    // Counting sort by bucket: count the strings per bucket, turn the counts into start positions,
    // then drop each entry into its bucket's next free slot.
    CommonStringIndex()
    {
        uint32_t bucketCounts[kCommonStringBucketCount] = {};
        CommonStringEntry unsorted[kCommonStringCount];
        uint32_t count = 0;
        for (uint32_t offset = 0; offset < kCommonStringTableSize; ++count)
        {
            DebugAssert(count < kCommonStringCount);
            const char* text = kCommonStringBlock + offset;
            unsorted[count] = {HashCommonStringText(text), text};
            ++bucketCounts[unsorted[count].hash % kCommonStringBucketCount];
            offset += static_cast<uint32_t>(std::strlen(text)) + 1;
        }
        DebugAssert(count == kCommonStringCount);
        // Running sum: counts 2, 0, 3 give starts 0, 2, 2, 5, so an empty bucket has equal start
        // and end and the last value is the total.
        bucketStart[0] = 0;
        for (uint32_t b = 0; b < kCommonStringBucketCount; ++b)
            bucketStart[b + 1] = bucketStart[b] + bucketCounts[b];
        // This copy advances as slots fill; bucketStart itself must stay unchanged because
        // searches read it.
        uint32_t fill[kCommonStringBucketCount];
        std::memcpy(fill, bucketStart, sizeof(fill));
        for (uint32_t i = 0; i < count; ++i)
            entries[fill[unsorted[i].hash % kCommonStringBucketCount]++] = unsorted[i];
    }
};

const CommonStringIndex& GetCommonStringIndex()
{
    static const CommonStringIndex index;
    return index;
}
} // namespace

const char* GetCommonStringTable()
{
    return kCommonStringBlock;
}

bool IsCommonString(const char* text)
{
    return text >= kCommonStringBlock && text < kCommonStringBlock + kCommonStringTableSize;
}

uint32_t HashCommonStringText(const char* text)
{
    uint32_t hash = 0x811C9DC5u;
    // Bytes are read unsigned, so values from 0x80 up are not sign-extended before the XOR.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        hash ^= *p;
        hash *= 16777619u;
    }
    return hash;
}

// An empty text finds the block's final empty string at offset 1152, so its result is not null.
const char* FindCommonString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (IsCommonString(text))
        return text;
    const CommonStringIndex& index = GetCommonStringIndex();
    const uint32_t hash = HashCommonStringText(text);
    const uint32_t bucket = hash % kCommonStringBucketCount;
    for (uint32_t i = index.bucketStart[bucket]; i < index.bucketStart[bucket + 1]; ++i)
        if (index.entries[i].hash == hash && std::strcmp(index.entries[i].text, text) == 0)
            return index.entries[i].text;
    return nullptr;
}

uint32_t CommonStringOffset(const char* commonString)
{
    DebugAssert(IsCommonString(commonString));
    return static_cast<uint32_t>(commonString - kCommonStringBlock);
}
