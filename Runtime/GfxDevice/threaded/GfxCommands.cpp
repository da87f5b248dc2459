/*
 * Describes the layout of each graphics command in the stream and works out from it how many bytes
 * a given command takes. Two macro lists are folded at compile time into one table indexed by id
 * minus the first id, and static assertions check the table against itself and against the record
 * structs. At run time the lookups go through one range-checked search, and the size functions
 * replay the layout: a four-byte id, the aligned head fields, then the tail that the marks
 * describe. Alignment applies to stream positions rather than to offsets from the command, so a
 * size holds only for the start position it was computed for.
 */
#include "Runtime/GfxDevice/threaded/GfxCommands.h"

#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientRecords.h"

namespace
{
// One slot stays free for the terminator (kind 0 for fields, kGfxMarkEnd for marks), so seven are
// usable. The readers walk to the terminator, and the checks below refuse a full array.
constexpr int kMaxPayloadFields = 8;
constexpr int kMaxPayloadMarks = 8;

// Slots the lists don't fill are value-initialized, and that is what ends the walks over payload
// and marks.
struct CommandEntry
{
    const char* name;
    bool handled;
    GfxPayloadField payload[kMaxPayloadFields];
    GfxPayloadMark marks[kMaxPayloadMarks];
};

// Strips the parentheses from a list passed as one macro argument: applied to (a, b) it leaves a,
// b, so the commas survive until the braces of the entry.
#define VELTO_GFX_PAYLOAD_FIELDS(...) __VA_ARGS__

using namespace gfxpayload;

constexpr int kCommandCount = static_cast<int>(kGfxLastCommand - kGfxFirstCommand + 1);

// Derives the payload from the parameter types, one field per type in order. It gives no marks, so
// CheckMarks refuses an operation whose last field would be a tail; such a command has to be
// listed by hand.
template <class... P> constexpr CommandEntry ThreadedCommandEntry(const char* name)
{
    return CommandEntry{name, true, {GfxThreadedPayloadField<P>()...}, {}};
}

struct CommandTable
{
    CommandEntry entries[kCommandCount];
    // How often each id is listed.
    int listed[kCommandCount];
};

constexpr CommandTable MakeCommandTable()
{
    CommandTable table{};
    // A repeated id overwrites the earlier entry, but its counter reaches 2 and CheckIds fails. An
    // id outside the range would index past the arrays, which constant evaluation rejects.
    auto put = [&table](uint32_t id, const CommandEntry& entry)
    {
        table.entries[id - kGfxFirstCommand] = entry;
        ++table.listed[id - kGfxFirstCommand];
    };
#define VELTO_GFX_COMMAND_ENTRY(id, name, handled, payload, marks)                                                                         \
    put(id, CommandEntry{#name, (handled) != 0, {VELTO_GFX_PAYLOAD_FIELDS payload}, {VELTO_GFX_PAYLOAD_FIELDS marks}});
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_ENTRY)
#undef VELTO_GFX_COMMAND_ENTRY
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters)                                                           \
    static_assert(std::is_void_v<returnType>, #name " answers a value: its command is written by hand");                                   \
    put(id, ThreadedCommandEntry<VELTO_GFX_TYPES parameters>(#name));
    VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND
    return table;
}

constexpr CommandTable kCommandTable = MakeCommandTable();
// A reference to the array, not a pointer, keeps its length for the range-based loops in the
// checks.
constexpr const CommandEntry (&kCommands)[kCommandCount] = kCommandTable.entries;

// Both lists together have every id from the first to the last once.
constexpr bool CheckIds()
{
    for (int listed : kCommandTable.listed)
    {
        // 0 means a gap in the ids, 2 or more a duplicate.
        if (listed != 1)
            return false;
    }
    return true;
}
static_assert(CheckIds(), "the command ids, by hand and from the device operations, run from 10001 to the last once each, without gaps");

// Every payload ends within its array; a tail or an unwritten marker is its
// last field; unhandled ids have none.
constexpr bool CheckPayloads()
{
    for (const CommandEntry& entry : kCommands)
    {
        int count = 0;
        while (count < kMaxPayloadFields && entry.payload[count].kind != 0)
            ++count;
        if (count == kMaxPayloadFields)
            return false;
        // Stops before the last field, so kinds 2 and 3 can stand only there. With a single field
        // the loop doesn't run and that field may be of any kind.
        for (int i = 0; i + 1 < count; ++i)
        {
            if (entry.payload[i].kind != 1)
                return false;
        }
        // An unhandled id may have an empty payload or a lone kind 3 field. Since kind 3 has to be
        // last, finding it first means it is the only one.
        if (!entry.handled && count != 0 && entry.payload[0].kind != 3)
            return false;
    }
    return true;
}
static_assert(CheckPayloads(), "payloads: at most 7 fields, a tail or unwritten marker only at the end");

constexpr int CountFields(const CommandEntry& entry)
{
    int count = 0;
    while (count < kMaxPayloadFields && entry.payload[count].kind != 0)
        ++count;
    return count;
}

// Every mark names a value inside a value field of the head; a command has
// marks exactly when its payload has a tail; a factor follows a size.
constexpr bool CheckMarks()
{
    for (const CommandEntry& entry : kCommands)
    {
        const int fields = CountFields(entry);
        const bool tail = fields > 0 && entry.payload[fields - 1].kind == 2;
        int count = 0;
        while (count < kMaxPayloadMarks && entry.marks[count].role != kGfxMarkEnd)
            ++count;
        // Tests both directions at once: a tail without marks could not be measured, and marks
        // without a tail would describe bytes the payload doesn't have.
        if (count == kMaxPayloadMarks || tail != (count > 0))
            return false;
        for (int i = 0; i < count; ++i)
        {
            const GfxPayloadMark& mark = entry.marks[i];
            // Width 0 is a mark without a value in the head, for example one whose count stands in
            // the tail. Its field and offset are then not checked, and reading its value gives 0.
            const bool namesValue = mark.width != 0;
            // The value has to end inside its field: in a 16-byte record a 4-byte value may start
            // at offset 12 but not at 13.
            if (namesValue &&
                (mark.field >= fields || entry.payload[mark.field].kind != 1 || mark.offset + mark.width > entry.payload[mark.field].size))
                return false;
            // Factors are picked up only as an unbroken run directly behind a size, so one
            // standing elsewhere would be left out of the product.
            if (mark.role == kGfxMarkFactor &&
                (i == 0 || (entry.marks[i - 1].role != kGfxMarkBlockSize && entry.marks[i - 1].role != kGfxMarkStreamedSize &&
                            entry.marks[i - 1].role != kGfxMarkFactor)))
                return false;
            // A group holds counted arrays and tail values, and ends.
            if (mark.role == kGfxMarkGroupCount)
            {
                // The scan accepts just the two roles the group loop of GetGfxCommandBytes can
                // measure. A second group count inside stops it too, so groups cannot nest.
                int j = i + 1;
                while (j < count && (entry.marks[j].role == kGfxMarkCountedArray || entry.marks[j].role == kGfxMarkTailValue))
                    ++j;
                if (j == count || entry.marks[j].role != kGfxMarkGroupEnd)
                    return false;
            }
        }
    }
    return true;
}
static_assert(CheckMarks(), "marks: at most 7, inside a head field, exactly for the payloads with a tail, groups closed");

// The id is not range-checked here. In the static assertions that use it, a bad id or index fails
// to compile.
constexpr const GfxPayloadMark& MarkOf(uint32_t id, int index)
{
    return kCommands[id - kGfxFirstCommand].marks[index];
}

constexpr const GfxPayloadField& FieldOf(uint32_t id, int index)
{
    return kCommands[id - kGfxFirstCommand].payload[index];
}

// The marks stand where the records the client and the worker share keep
// their counts, sizes and flags, and arrays count elements of their types.
#define VELTO_MARK_IN(command, index, record, member)                                                                                      \
    static_assert(MarkOf(kGfxCommand##command, index).offset == offsetof(record, member) &&                                                \
                      MarkOf(kGfxCommand##command, index).width == sizeof(record::member) &&                                               \
                      FieldOf(kGfxCommand##command, MarkOf(kGfxCommand##command, index).field).size == sizeof(record),                     \
                  #command " mark " #index " stands at " #record "::" #member)
// Tail arrays are aligned to 4 or 8 only: a type aligned to 1 or 2 is expected at 4, one aligned
// to 16 at 8.
#define VELTO_MARK_ELEMENT(command, index, type)                                                                                           \
    static_assert(MarkOf(kGfxCommand##command, index).elementSize == sizeof(type) &&                                                       \
                      MarkOf(kGfxCommand##command, index).elementAlignment == (alignof(type) >= 8 ? 8 : 4),                                \
                  #command " mark " #index " counts " #type)
VELTO_MARK_ELEMENT(SetTextures, 0, GfxTextureParam);
VELTO_MARK_ELEMENT(SetTextureSamplers, 0, GfxSamplerParam);
VELTO_MARK_IN(UpdateConstantBuffer, 0, ConstantBufferUpdateRecord, size);
VELTO_MARK_IN(UpdateConstantBuffers, 0, ConstantBuffersUpdateRecord, count);
VELTO_MARK_IN(DrawBuffersFromGeometryJob, 0, DrawBuffersFromGeometryJobRecord, rangeCount);
VELTO_MARK_ELEMENT(DrawBuffersFromGeometryJob, 0, DrawBuffersRange);
VELTO_MARK_IN(ScheduleGeometryJobs, 0, ScheduleGeometryJobsRecord, count);
VELTO_MARK_ELEMENT(ScheduleGeometryJobs, 0, GeometryJobEntry);
VELTO_MARK_IN(SkinWithTransformFeedback, 0, SkinWithTransformFeedbackRecord, streamCount);
VELTO_MARK_ELEMENT(SkinWithTransformFeedback, 0, SkinInputStream);
VELTO_MARK_IN(UploadTexture2D, 0, UploadTexture2DRecord, uploadFlags);
VELTO_MARK_IN(UploadTexture2D, 1, UploadTexture2DRecord, dataSize);
VELTO_MARK_IN(UploadTextureSubData2D, 0, UploadTextureSubData2DRecord, uploadFlags);
VELTO_MARK_IN(UploadTextureSubData2D, 1, UploadTextureSubData2DRecord, dataSize);
VELTO_MARK_IN(UploadTextureCube, 0, UploadTextureCubeRecord, uploadFlags);
VELTO_MARK_IN(UploadTextureCube, 1, UploadTextureCubeRecord, dataSize);
VELTO_MARK_IN(UploadTexture3D, 0, UploadTexture3DRecord, uploadFlags);
VELTO_MARK_IN(UploadTexture3D, 1, UploadTexture3DRecord, dataSize);
VELTO_MARK_IN(UploadTexture2DArray, 0, UploadTexture2DArrayRecord, uploadFlags);
VELTO_MARK_IN(UploadTexture2DArray, 1, UploadTexture2DArrayRecord, elementSize);
VELTO_MARK_IN(UploadTexture2DArray, 2, UploadTexture2DArrayRecord, elementCount);
VELTO_MARK_IN(UploadTextureCubeArray, 0, UploadTextureCubeArrayRecord, uploadFlags);
VELTO_MARK_IN(UploadTextureCubeArray, 1, UploadTextureCubeArrayRecord, faceDataSize);
VELTO_MARK_IN(UploadTextureCubeArray, 2, UploadTextureCubeArrayRecord, cubeCount);
VELTO_MARK_IN(UploadSparseTextureTile, 0, UploadSparseTextureTileRecord, dataSize);
VELTO_MARK_IN(UploadBuffer, 0, UploadBufferRecord, flags);
VELTO_MARK_IN(UploadBuffer, 1, UploadBufferRecord, hasData);
VELTO_MARK_IN(UploadBuffer, 2, UploadBufferRecord, buffer);
VELTO_MARK_IN(EndBufferWrite, 0, BufferWriteRecord, size);
VELTO_MARK_IN(UpdateBufferRanges, 0, UpdateBufferRangesRecord, flags);
VELTO_MARK_IN(UpdateBufferRanges, 1, UpdateBufferRangesRecord, count);
VELTO_MARK_IN(DrawBuffers, 0, DrawBuffersRecord, streamCount);
VELTO_MARK_ELEMENT(DrawBuffers, 0, VertexStreamSource);
VELTO_MARK_IN(DrawBuffers, 1, DrawBuffersRecord, rangeCount);
VELTO_MARK_ELEMENT(DrawBuffers, 1, DrawBuffersRange);
VELTO_MARK_IN(DrawBuffersIndirect, 0, DrawBuffersIndirectRecord, streamCount);
VELTO_MARK_ELEMENT(DrawBuffersIndirect, 0, VertexStreamSource);
VELTO_MARK_IN(DynamicVBOChunk, 0, DynamicVBOChunkRecord, vertexCount);
VELTO_MARK_IN(DynamicVBOChunk, 1, DynamicVBOChunkRecord, vertexStride);
VELTO_MARK_IN(DynamicVBOChunk, 2, DynamicVBOChunkRecord, indexCount);
VELTO_MARK_IN(DynamicVBOChunk, 3, DynamicVBOChunkRecord, indexStride);
VELTO_MARK_IN(SetComputeBufferData, 0, ComputeBufferRangeRecord, size);
VELTO_MARK_IN(CreateComputeProgram, 0, CreateComputeProgramRecord, nameLength);
VELTO_MARK_IN(CreateComputeProgram, 1, CreateComputeProgramRecord, codeSize);
VELTO_MARK_IN(SetRenderSurfaceName, 0, ObjectNameRecord, length);
VELTO_MARK_IN(SetBufferName, 0, ObjectNameRecord, length);
VELTO_MARK_IN(SetGpuProgramName, 0, ObjectNameRecord, length);
// Here elementSize is compared with a number of stages, not with the size of a type.
static_assert(FieldOf(kGfxCommandSetShadersThreadable, 0).size == sizeof(ShaderStagesRecord) &&
              MarkOf(kGfxCommandSetShadersThreadable, 0).offset == offsetof(ShaderStagesRecord, programs) &&
              MarkOf(kGfxCommandSetShadersThreadable, 0).elementSize == kGfxShaderStageCount);
// The offsets are written as numbers, so moving either chunk inside the record stops the build
// until this place is looked at again.
static_assert(FieldOf(kGfxCommandScheduleDynamicVBOGeometryJobs, 0).size == sizeof(ScheduleDynamicVBOGeometryJobsRecord) &&
              offsetof(ScheduleDynamicVBOGeometryJobsRecord, vertexChunk) == 48 &&
              offsetof(ScheduleDynamicVBOGeometryJobsRecord, indexChunk) == 80);
#undef VELTO_MARK_IN
#undef VELTO_MARK_ELEMENT

// The range test comes before the subtraction, because an unsigned id below the first would
// otherwise wrap to a huge index.
const CommandEntry* Find(uint32_t id)
{
    if (id < kGfxFirstCommand || id > kGfxLastCommand)
        return nullptr;
    return &kCommands[id - kGfxFirstCommand];
}
} // namespace

const char* GetGfxCommandName(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr ? entry->name : nullptr;
}

// False both for an id outside the range and for a listed one that is marked unhandled.
bool IsGfxCommandHandled(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr && entry->handled;
}

// The result points into the constant table, so it stays valid for the whole run. Walk it until
// kind 0; it is null for an id outside the range.
const GfxPayloadField* GetGfxCommandPayload(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr ? entry->payload : nullptr;
}

// An empty payload counts as fixed, while an id outside the range does not. One tail or unwritten
// marker is enough to make it false.
bool IsGfxCommandPayloadFixed(uint32_t id)
{
    const GfxPayloadField* field = GetGfxCommandPayload(id);
    if (field == nullptr)
        return false;
    for (; field->kind != 0; ++field)
    {
        if (field->kind != 1)
            return false;
    }
    return true;
}

// Counts the id, the padding and the fields, but nothing the marks describe. With one 8-byte field
// aligned to 8, a command at 0 takes 16 bytes (4, padded to 8, plus 8), while one at 4 takes 12,
// as its field starts at 8 without padding. 0 means an unknown id or an unwritten payload.
uint32_t GetGfxCommandPayloadBytes(uint32_t id, uint64_t start)
{
    const GfxPayloadField* field = GetGfxCommandPayload(id);
    if (field == nullptr)
        return 0;
    uint64_t position = start + 4;
    for (; field->kind != 0; ++field)
    {
        if (field->kind == 3)
            return 0;
        // Works for powers of two only. The mask is widened before it is inverted, since an
        // inverted 32-bit unsigned mask would clear the upper half of the position.
        position = (position + field->alignment - 1) & ~uint64_t(field->alignment - 1);
        position += field->size;
    }
    return static_cast<uint32_t>(position - start);
}

const GfxPayloadMark* GetGfxCommandMarks(uint32_t id)
{
    const CommandEntry* entry = Find(id);
    return entry != nullptr ? entry->marks : nullptr;
}

namespace
{
// The alignment must be a power of two: 13 aligned to 8 gives 16, and 16 stays 16.
uint64_t AlignUp(uint64_t position, uint64_t alignment)
{
    return (position + alignment - 1) & ~(alignment - 1);
}

// The stream position of each field of the head for a command whose id
// stands at start; the position after the head is returned.
uint64_t LayOutHead(const CommandEntry& entry, uint64_t start, uint64_t* positions)
{
    // The same steps as in GetGfxCommandPayloadBytes; the two have to change together or their
    // sizes drift apart.
    uint64_t position = start + 4;
    for (int i = 0; i < kMaxPayloadFields && entry.payload[i].kind != 0; ++i)
    {
        position = AlignUp(position, entry.payload[i].alignment);
        // These are stream positions, so callers subtract start before indexing the command's
        // bytes.
        positions[i] = position;
        position += entry.payload[i].size;
    }
    return position;
}

// Widths other than 1 and 4 read eight bytes. The copies avoid relying on the alignment of the
// address.
uint64_t ReadWidth(const uint8_t* at, uint32_t width)
{
    if (width == 1)
        return at[0];
    if (width == 4)
    {
        uint32_t value = 0;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }
    uint64_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}
} // namespace

// The command pointer addresses the id and start is that id's stream position; both are needed,
// because start decides the padding. With start 4 and a first field aligned to 8, the field stands
// at 8, so a value at offset 4 is read from byte 8 of the command. Gives 0 for an unknown id or a
// mark of width 0.
uint64_t ReadGfxCommandMarkValue(const GfxPayloadMark& mark, uint32_t id, const void* command, uint64_t start)
{
    const CommandEntry* entry = Find(id);
    if (entry == nullptr || mark.width == 0)
        return 0;
    uint64_t positions[kMaxPayloadFields] = {};
    LayOutHead(*entry, start, positions);
    return ReadWidth(static_cast<const uint8_t*>(command) + (positions[mark.field] - start) + mark.offset, mark.width);
}

// Follows the tail mark by mark, so the marks must stand in the order the tail is written, and the
// blockLimit must be the one the writer used. Lengths found in the tail are read from the command
// itself, which therefore has to be written already. Returns 0 where no size can be given: an
// unknown id, an unwritten payload or counts kept in the tail.
uint64_t GetGfxCommandBytes(uint32_t id, const void* command, uint64_t start, uint64_t blockLimit)
{
    const CommandEntry* entry = Find(id);
    if (entry == nullptr)
        return 0;
    for (int i = 0; i < kMaxPayloadFields && entry->payload[i].kind != 0; ++i)
    {
        if (entry->payload[i].kind == 3)
            return 0;
    }
    uint64_t positions[kMaxPayloadFields] = {};
    uint64_t position = LayOutHead(*entry, start, positions);
    const uint8_t* bytes = static_cast<const uint8_t*>(command);
    auto value = [&](const GfxPayloadMark& mark) { return ReadGfxCommandMarkValue(mark, id, command, start); };
    auto tailValue = [&](uint64_t at, uint32_t width) { return ReadWidth(bytes + (at - start), width); };

    bool pointerForm = false;
    bool hasData = true;
    // The flags are collected in a pass of their own, because they change how the blocks are
    // measured wherever their marks stand. Without such marks a block is in place and present.
    for (const GfxPayloadMark* mark = entry->marks; mark->role != kGfxMarkEnd; ++mark)
    {
        if (mark->role == kGfxMarkPointerFlag)
            pointerForm = (value(*mark) & 1) != 0;
        else if (mark->role == kGfxMarkDataFlag)
            hasData = value(*mark) != 0;
    }
    // A data block: a pointer in the pointer form, streamed past the limit
    // (a 32-bit length, then the bytes), else in place.
    auto block = [&](uint64_t size)
    {
        // From position 20 with 10 bytes: the pointer form ends at 32 (24 plus 8), the streamed
        // form at 36 (4 for the length, 12 for the padded bytes), and the form in place at 32.
        if (pointerForm)
            position = AlignUp(position, 8) + 8;
        else if (size > blockLimit)
            position = AlignUp(position, 4) + 4 + AlignUp(size, 4);
        else
            position = AlignUp(position, 4) + AlignUp(size, 4);
    };
    // The 64-bit size stands in the tail ahead of the block and is passed over even when the block
    // itself is only a pointer.
    auto sizedBlock = [&]()
    {
        position = AlignUp(position, 8);
        const uint64_t size = tailValue(position, 8);
        position += 8;
        block(size);
    };
    auto withFactors = [&](const GfxPayloadMark* mark, uint64_t size)
    {
        // Each factor contributes its value times its elementSize: a size of 100 followed by a
        // factor of value 6 and elementSize 1 gives 600. The run ends at the first mark of another
        // role.
        for (const GfxPayloadMark* factor = mark + 1; factor->role == kGfxMarkFactor; ++factor)
            size *= value(*factor) * factor->elementSize;
        return size;
    };
    auto countedArray = [&](const GfxPayloadMark& mark)
    {
        position = AlignUp(position, 8);
        const uint64_t count = tailValue(position, 8);
        // From position 20, three elements of 12 bytes aligned to 4: the count stands at 24, the
        // elements run from 32 to 68.
        position = AlignUp(position + 8, mark.elementAlignment) + AlignUp(count * mark.elementSize, 4);
    };
    for (const GfxPayloadMark* mark = entry->marks; mark->role != kGfxMarkEnd; ++mark)
    {
        switch (mark->role)
        {
        case kGfxMarkGroupCount:
        {
            // Each group holds counted arrays and tail values only.
            const GfxPayloadMark* first = mark + 1;
            const GfxPayloadMark* end = first;
            // Also stops at the end of the marks, so an unclosed group could not carry the scan
            // past the array.
            while (end->role != kGfxMarkGroupEnd && end->role != kGfxMarkEnd)
                ++end;
            const uint64_t groups = value(*mark);
            for (uint64_t group = 0; group < groups; ++group)
            {
                // The inner marks are replayed for every group, since each group has its own
                // counts and its own padding.
                for (const GfxPayloadMark* inner = first; inner != end; ++inner)
                {
                    if (inner->role == kGfxMarkCountedArray)
                        countedArray(*inner);
                    else if (inner->role == kGfxMarkTailValue)
                        position = AlignUp(position, inner->elementAlignment) + inner->elementSize;
                }
            }
            // The outer loop steps once more, past the group's end. For an unclosed group,
            // stepping back one lets it land on the terminator instead of beyond it. Zero groups
            // skip the inner marks as well.
            mark = end->role == kGfxMarkGroupEnd ? end : end - 1;
            break;
        }
        case kGfxMarkCountedArray:
            countedArray(*mark);
            break;
        case kGfxMarkArrayCount:
            // The count comes from the head, so unlike a counted array there is no count in the
            // tail.
            position = AlignUp(position, mark->elementAlignment) + AlignUp(value(*mark) * mark->elementSize, 4);
            break;
        case kGfxMarkBlockSize:
            if (hasData)
                block(withFactors(mark, value(*mark)));
            break;
        case kGfxMarkBufferSize:
            if (hasData)
            {
                // No buffer, no block.
                const GfxBuffer* buffer = reinterpret_cast<const GfxBuffer*>(static_cast<uintptr_t>(value(*mark)));
                // The size is asked of the buffer object itself, so the buffer must still exist
                // when the command is measured.
                if (buffer != nullptr)
                    block(buffer->GetBufferSize());
            }
            break;
        case kGfxMarkSizedBlock:
            sizedBlock();
            break;
        case kGfxMarkTailValue:
            position = AlignUp(position, mark->elementAlignment) + mark->elementSize;
            break;
        case kGfxMarkRangeCount:
            if (value(*mark) == 0)
                break;
            // In the pointer form the size passed is ignored and just the aligned pointer is
            // added, with no size ahead of it.
            if (pointerForm)
                block(0);
            else
                sizedBlock();
            break;
        case kGfxMarkStageBytes:
        {
            const uint8_t* programs = bytes + (positions[mark->field] - start) + mark->offset;
            for (uint32_t stage = 0; stage < mark->elementSize; ++stage)
            {
                // A stage with an empty 8-byte slot in the head wrote nothing to the tail, so
                // reading a length for it would take the next stage's bytes.
                if (ReadWidth(programs + stage * 8, 8) == 0)
                    continue;
                position = AlignUp(position, 4);
                const uint64_t size = tailValue(position, 4);
                position += 4 + AlignUp(size, 4);
            }
            break;
        }
        case kGfxMarkBytesOrPointer:
        {
            const uint64_t size = value(*mark);
            // A size of 0 doesn't mean nothing follows: an 8-byte pointer stands there instead.
            position = size != 0 ? AlignUp(position, 4) + AlignUp(size, 4) : AlignUp(position, 8) + 8;
            break;
        }
        case kGfxMarkStreamedSize:
        {
            const uint64_t size = withFactors(mark, value(*mark));
            // An elementAlignment of 0 serves as a switch here: such a mark has its 4-byte length
            // in the stream even for an empty block, while otherwise size 0 adds nothing. The
            // block limit plays no part.
            if (size != 0 || mark->elementAlignment == 0)
                position = AlignUp(position, 4) + 4 + AlignUp(size, 4);
            break;
        }
        case kGfxMarkCountsInTail:
            // The marks can't tell the length in this case, so the position reached so far is
            // dropped.
            return 0;
        // Flags and factors land here; they were used above and take no room in the tail.
        default:
            break;
        }
    }
    return position - start;
}
