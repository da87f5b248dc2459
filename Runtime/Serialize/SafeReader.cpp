/*
 * Finds the fields a transfer routine asks for in a stored type tree and works out where their
 * bytes lie. Entering a field pushes a frame holding its stored node and data position, and
 * leaving pops it, so lookups and reads refer to the innermost entered field. A second stack
 * numbers the elements of entered arrays. Positions come from skipping the stored siblings in
 * front of a field, which reads array counts from the data and checks them against the bytes left
 * in the object. A field that is not found pushes nothing and must not be left; other results,
 * including a needed conversion, require a leave.
 */
#include "Runtime/Serialize/SafeReader.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kSafeReadAlignFlags = kAlignBytesFlag | kAnyChildUsesAlignBytesFlag;
// Compares greater than any element number below it, so a new array record fails the "cached
// element is not past the wanted one" test and the walk starts at element 0.
constexpr int32_t kNoCachedElement = 2147483647;
constexpr size_t kSafeReadStackReserve = 64;
// Stored trees nest at most 255 levels (a byte per node); deeper recursion
// would only come from a tree that breaks depth-first order.
constexpr uint32_t kMaxStoredDepth = 256;

// True when n such nodes in a row take exactly n times the byte size: with 12-byte elements,
// element 5 starts 60 bytes after element 0. Padding in the node or below it would break that
// stride.
bool IsFixedSizeWithoutAlignment(TypeTreeIterator node)
{
    return node.ByteSize() != -1 && (node.MetaFlags() & kSafeReadAlignFlags) == 0;
}

// The element node of an array: its second child.
TypeTreeIterator StoredArrayElement(TypeTreeIterator array)
{
    const TypeTreeIterator size = array.FirstChild();
    return size.IsNull() ? TypeTreeIterator() : size.Next();
}
} // namespace

SafeReader::SafeReader(TransferFlags flags, MemLabelId label, TypeTreeIterator storedRoot, uint64_t objectStart, uint64_t objectSize)
    : m_Flags(flags), m_Label(label), m_ObjectStart(objectStart), m_ObjectSize(objectSize), m_StoredRoot(storedRoot),
      m_Frames(kMemTempAlloc), m_Arrays(kMemTempAlloc), m_MinimumSizes(kMemTempAlloc)
{
    m_Frames.reserve(kSafeReadStackReserve);
    m_Arrays.reserve(kSafeReadStackReserve);
}

int32_t SafeReader::ReadStoredInt32At(uint64_t position)
{
    int32_t value = 0;
    m_Cache.ReadAt(position, &value, 4);
    if (ConvertEndianess())
        SwapEndianBytes(value);
    return value;
}

// A lower bound: children are summed without padding, and an array counts only its 4-byte count
// because it may be empty. A record of one int and one array gives 4 + 4 = 8.
uint64_t SafeReader::MinimumStoredSize(TypeTreeIterator node, uint32_t depth)
{
    if (node.ByteSize() != -1)
        return static_cast<uint32_t>(node.ByteSize());
    if (node.IsArray())
        return 4;
    // The cache is indexed by node index alone, so nodes of a different tree must bypass it.
    const bool cached = node.GetTree() == m_StoredRoot.GetTree();
    if (cached && m_MinimumSizes.size() != node.GetTree()->GetNodeCount())
        m_MinimumSizes.resize_initialized(node.GetTree()->GetNodeCount(), -1);
    if (cached && m_MinimumSizes[node.GetIndex()] >= 0)
        return static_cast<uint64_t>(m_MinimumSizes[node.GetIndex()]);
    uint64_t total = 0;
    if (depth < kMaxStoredDepth)
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            total += MinimumStoredSize(child, depth + 1);
    // Capped at 2^62 so that the signed slot cannot turn negative and be taken for "not computed".
    if (cached)
        m_MinimumSizes[node.GetIndex()] = static_cast<int64_t>(total < (1ull << 62) ? total : (1ull << 62));
    return total;
}

bool SafeReader::AcceptStoredCount(int64_t count, TypeTreeIterator element, uint64_t position)
{
    const uint64_t objectEnd = m_ObjectStart + m_ObjectSize;
    const uint64_t left = position < objectEnd ? objectEnd - position : 0;
    uint64_t minimum = element.IsNull() ? 1 : MinimumStoredSize(element);
    // Avoids a division by zero below and still bounds the count, to one element per byte left.
    if (minimum == 0)
        minimum = 1;
    // Dividing avoids the overflow that count * minimum could cause. With 40 bytes left and a
    // minimum of 12, 40 / 12 = 3, so a count of 3 passes and 4 is refused. A positive count
    // without an element node is refused too.
    if (count >= 0 && (count == 0 || (element.IsNull() == false && static_cast<uint64_t>(count) <= left / minimum)))
        return true;
    // The count is not 0 here, so the division is valid. The size is limited so that position +
    // needed cannot wrap around to a small value.
    const bool huge = count < 0 || minimum > (UINT64_MAX - position) / static_cast<uint64_t>(count);
    const uint64_t needed = huge ? UINT64_MAX - position : static_cast<uint64_t>(count) * minimum;
    m_Cache.CheckRange(position, needed);
    return false;
}

uint64_t SafeReader::SkipStoredField(TypeTreeIterator node, uint64_t position, uint32_t depth)
{
    const uint32_t meta = node.MetaFlags();
    // A known byte size can be skipped in one step only if no child aligns, since padding below
    // the node depends on the position. The node's own alignment is applied at the end.
    if (node.ByteSize() != -1 && (meta & kAnyChildUsesAlignBytesFlag) == 0)
    {
        position += static_cast<uint32_t>(node.ByteSize());
    }
    else if (node.IsArray())
    {
        int32_t count = ReadStoredInt32At(position);
        position += 4;
        const TypeTreeIterator element = StoredArrayElement(node);
        // A positive count that passes also proves that the element node is not null, which the
        // code below relies on.
        if (count > 0 && AcceptStoredCount(count, element, position))
        {
            if (IsFixedSizeWithoutAlignment(element))
                position += static_cast<uint64_t>(count) * static_cast<uint32_t>(element.ByteSize());
            else if (depth < kMaxStoredDepth)
                for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
                    position = SkipStoredField(element, position, depth + 1);
        }
    }
    else if (depth < kMaxStoredDepth)
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            position = SkipStoredField(child, position, depth + 1);
    }
    // Rounds the absolute position, not the offset within the object, up to a multiple of 4: 13
    // becomes 16, and 16 stays.
    if ((meta & kAlignBytesFlag) != 0)
        position = (position + 3) & ~static_cast<uint64_t>(3);
    return position;
}

// Searches twice. The first pass looks for the exact name from the last match onwards, so a
// routine that asks in stored order skips little. The second starts again at the first child and
// also accepts old names, for fields asked out of order or renamed. An exact name ahead therefore
// wins over an old name. On failure the outputs and the frame are unchanged.
bool SafeReader::FindStoredChild(Frame& frame, const char* name, TypeTreeIterator& match, uint64_t& position)
{
    uint64_t at = frame.scanPosition;
    for (TypeTreeIterator node = frame.scanNode; !node.IsNull(); node = node.Next())
    {
        if (std::strcmp(node.Name(), name) == 0)
        {
            match = node;
            position = at;
            return true;
        }
        at = SkipStoredField(node, at);
    }

    // The global table may grow on other threads (managed classes register
    // their old names as their lists are built): it is asked under its lock.
    const FieldRenamingTable& globalTable = GetGlobalFieldRenamingTable();
    const FieldRenamingTable::OldNameSet* own = nullptr;
    bool renamedGlobally = false;
    if (frame.typeName != nullptr)
    {
        own = FindFieldRenamings(m_OwnRenamings, frame.typeName, name);
        renamedGlobally = globalTable.Find(frame.typeName, name) != nullptr;
    }
    at = frame.dataPosition;
    for (TypeTreeIterator node = frame.node.FirstChild(); !node.IsNull(); node = node.Next())
    {
        const char* stored = node.Name();
        if (std::strcmp(stored, name) == 0 || (own != nullptr && own->count(stored) != 0) ||
            (renamedGlobally && globalTable.Contains(frame.typeName, name, stored)))
        {
            match = node;
            position = at;
            return true;
        }
        at = SkipStoredField(node, at);
    }
    return false;
}

// Gives the position of the next element and advances the array's counter. Elements of varying
// size must be walked: if element 3 is cached and 4 is wanted, one skip is enough. After a counter
// reset the cached element may lie ahead, and the walk restarts from element 0.
uint64_t SafeReader::ElementPosition(TypeTreeIterator element, uint64_t dataPosition)
{
    if (m_Arrays.empty())
        return dataPosition;
    ArrayRecord& record = m_Arrays.back();
    const int32_t number = record.elementCounter++;
    if (IsFixedSizeWithoutAlignment(element))
        return dataPosition + static_cast<uint64_t>(number) * static_cast<uint32_t>(element.ByteSize());
    uint64_t position = dataPosition;
    int32_t at = 0;
    if (record.cachedElement <= number)
    {
        position = static_cast<uint64_t>(record.cachedPosition);
        at = record.cachedElement;
    }
    for (; at < number && !m_Cache.IsOutOfBounds(); ++at)
        position = SkipStoredField(element, position);
    record.cachedElement = number;
    record.cachedPosition = static_cast<int64_t>(position);
    return position;
}

int SafeReader::EnterField(const char* name, const char* typeName, SafeReadConverter* converter, uint32_t options)
{
    // Cleared on entry and set on leaving, so it stays false when the field is not found.
    m_DidReadLastField = false;
    if (converter != nullptr)
        *converter = nullptr;
    if (m_Frames.empty())
    {
        if (m_StoredRoot.IsNull())
            return kSafeReadNotFound;
        // A different root name is only logged; the root is entered anyway, and its type name is
        // not compared.
        if (std::strcmp(m_StoredRoot.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        m_Frames.push_back({m_StoredRoot, typeName, m_ObjectStart, kDefaultTransferVersion, m_StoredRoot.FirstChild(), m_ObjectStart});
        return kSafeReadFound;
    }

    Frame& frame = m_Frames.back();
    TypeTreeIterator match;
    uint64_t position = 0;
    if (!FindStoredChild(frame, name, match, position))
        return kSafeReadNotFound;
    // The match itself is kept, not its successor, so repeated requests for "data" find the same
    // node. The position saved is that of element 0, which the element computation starts from, so
    // this must come before the position is moved.
    frame.scanNode = match;
    frame.scanPosition = position;
    // The first child is the array's size, not an element. It is entered before the array has its
    // own record, so counting it would advance the counter of an enclosing array.
    if (frame.node.IsArray() && !(match == frame.node.FirstChild()))
        position = ElementPosition(match, position);
    m_Frames.push_back({match, typeName, position, kDefaultTransferVersion, match.FirstChild(), position});

    if ((options & kSafeReadAcceptAnyType) != 0 || std::strcmp(match.Type(), typeName) == 0)
        return IsFixedSizeWithoutAlignment(match) ? kSafeReadFoundFixedSize : kSafeReadFound;
    if (converter != nullptr)
        *converter = FindSafeReadConverter(match.Type(), typeName);
    return kSafeReadNeedsConversion;
}

void SafeReader::LeaveField()
{
    DebugAssertMsg(!m_Frames.empty(), "a field is left that was never entered");
    if (!m_Frames.empty())
    {
        const Frame left = m_Frames.back();
        m_Frames.pop_back();
        // Leaving the root puts the cursor at the end of the stored object, so
        // the bytes consumed are the stored extent whatever the routine read.
        if (m_Frames.empty() && !m_Cache.IsOutOfBounds())
            m_Cache.MoveTo(SkipStoredField(left.node, left.dataPosition));
    }
    m_DidReadLastField = true;
}

// The count is both input and output: it keeps the caller's value if no array is found or its size
// cannot be read. A differing type name on the array itself is accepted. Only a found array may be
// followed by LeaveArray.
int SafeReader::EnterArray(const char* name, const char* typeName, int32_t* count)
{
    m_LastArrayCountRefused = false;
    if (EnterField(name, typeName, nullptr, 0) == kSafeReadNotFound)
        return kSafeReadNotFound;
    SafeReadConverter converter = nullptr;
    const int sizeResult = EnterField("size", "int", &converter, 0);
    if (sizeResult > 0)
    {
        int32_t value = 0;
        ReadStoredBytes(&value, 4);
        *count = ConvertEndianess() ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value))) : value;
    }
    else if (sizeResult == kSafeReadNeedsConversion && converter != nullptr)
    {
        converter(count, *this);
    }
    if (sizeResult != kSafeReadNotFound)
        LeaveField();

    // The size field has been left, so the top frame is the array again. Its elements start right
    // after the stored size.
    const Frame& array = m_Frames.back();
    const TypeTreeIterator sizeNode = array.node.FirstChild();
    const uint64_t dataPosition = sizeNode.IsNull() ? array.dataPosition : SkipStoredField(sizeNode, array.dataPosition);
    m_LastArrayCountRefused = !AcceptStoredCount(*count, StoredArrayElement(array.node), dataPosition);
    if (m_LastArrayCountRefused)
        *count = 0;
    // Pushed last, so that element requests from here on count against this array; LeaveArray
    // removes it.
    m_Arrays.push_back({0, kNoCachedElement, -1});
    return kSafeReadFound;
}

void SafeReader::LeaveArray()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    LeaveField();
}

// Needs an entered array as the current field. It neither enters an element nor advances the
// counter, and leaves the position untouched when it returns false.
bool SafeReader::FindBlockReadableElements(const char* elementType, uint64_t elementSize, uint64_t& position)
{
    const Frame& array = m_Frames.back();
    const TypeTreeIterator sizeNode = array.node.FirstChild();
    const TypeTreeIterator element = StoredArrayElement(array.node);
    if (element.IsNull() || std::strcmp(element.Name(), "data") != 0 || std::strcmp(element.Type(), elementType) != 0 ||
        !IsFixedSizeWithoutAlignment(element) || static_cast<uint64_t>(element.ByteSize()) != elementSize)
        return false;
    position = SkipStoredField(sizeNode, array.dataPosition);
    return true;
}

// Entering "data" once to learn its layout already moves the counter to 1. Resetting it lets the
// real pass begin at element 0.
void SafeReader::ResetArrayElementCounter()
{
    if (!m_Arrays.empty())
        m_Arrays.back().elementCounter = 0;
}

void SafeReader::SeekArrayElement(uint64_t position)
{
    if (m_Frames.empty())
        return;
    Frame& element = m_Frames.back();
    element.dataPosition = position;
    // The search state must move with the data; otherwise children would still be looked up at the
    // previous element's bytes.
    element.scanNode = element.node.FirstChild();
    element.scanPosition = position;
    if (!m_Arrays.empty())
        ++m_Arrays.back().elementCounter;
}

// The expected version belongs to the current frame, so a nested field starts at the default and
// does not affect its parent.
void SafeReader::SetVersion(int version)
{
    if (!m_Frames.empty())
        m_Frames.back().expectedVersion = version;
}

bool SafeReader::IsCurrentVersion() const
{
    return !m_Frames.empty() && m_Frames.back().node.Version() == m_Frames.back().expectedVersion;
}

bool SafeReader::IsStoredVersion(int version) const
{
    return !m_Frames.empty() && m_Frames.back().node.Version() == version;
}

bool SafeReader::IsStoredVersionAtMost(int version) const
{
    return !m_Frames.empty() && m_Frames.back().node.Version() <= version;
}

// Old names are looked up under this type name. Only the pointer is kept, so the string must
// outlive the frame.
void SafeReader::SetFrameTypeName(const char* typeName)
{
    if (!m_Frames.empty())
        m_Frames.back().typeName = typeName;
}

TypeTreeIterator SafeReader::GetStoredNode() const
{
    return m_Frames.empty() ? TypeTreeIterator() : m_Frames.back().node;
}

uint64_t SafeReader::GetStoredPosition() const
{
    return m_Frames.empty() ? m_ObjectStart : m_Frames.back().dataPosition;
}

// Does not advance the frame's position: a second call reads from the same place.
void SafeReader::ReadStoredBytes(void* destination, uint64_t size)
{
    m_Cache.ReadAt(GetStoredPosition(), destination, size);
}

void SafeReader::TransferTypeless(uint32_t* byteSize, const char* name, FieldMetaFlags)
{
    int32_t count = 0;
    if (EnterArray(name, "TypelessData", &count) == kSafeReadNotFound)
    {
        *byteSize = 0;
        return;
    }
    *byteSize = static_cast<uint32_t>(count);
    LeaveArray();
}

// Reads from the cursor's own position rather than a frame's, so nothing may move the cursor
// between TransferTypeless and this call.
void SafeReader::TransferTypelessData(uint32_t byteSize, void* data)
{
    if (byteSize != 0 && data != nullptr)
        m_Cache.Read(data, byteSize);
}

void SafeReader::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    SafeReadConverter converter = nullptr;
    // The stored type name is ignored; the parts are matched by name, and those not stored keep
    // their values.
    const int result = EnterField(name, "StreamingInfo", &converter, kSafeReadAcceptAnyType);
    if (result == kSafeReadNotFound)
        return;
    if (result > 0)
    {
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
    }
    else if (converter != nullptr)
    {
        converter(&info, *this);
    }
    LeaveField();
}
