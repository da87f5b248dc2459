#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDeviceOperations.h"

// One field of a command's payload: its size in the stream and its alignment.
// kTail marks the end of the fixed part: what follows (counts, arrays, data
// blocks) the command's handler reads by the values before it. kUnwritten
// marks a command whose writer the client does not have yet.
struct GfxPayloadField
{
    uint32_t size = 0;
    uint32_t alignment = 0;
    uint8_t kind = 0; // 0 end of the list, 1 value, 2 tail, 3 unwritten
};

namespace gfxpayload
{
constexpr GfxPayloadField kI32{4, 4, 1};
constexpr GfxPayloadField kU32{4, 4, 1};
constexpr GfxPayloadField kF32{4, 4, 1};
// A 32-bit flag, nonzero is true.
constexpr GfxPayloadField kB32{4, 4, 1};
// A 32-bit slot of which only the low byte is used.
constexpr GfxPayloadField kB8{4, 4, 1};
constexpr GfxPayloadField kPtr{8, 8, 1};
constexpr GfxPayloadField kU64{8, 8, 1};
constexpr GfxPayloadField kTail{0, 4, 2};
constexpr GfxPayloadField kUnwritten{0, 4, 3};
// A record of 32-bit values (padded to a multiple of 4) at 4-byte alignment.
constexpr GfxPayloadField kRec(uint32_t size)
{
    return GfxPayloadField{(size + 3u) & ~3u, 4, 1};
}
// A record with 64-bit fields at 8-byte alignment.
constexpr GfxPayloadField kRec8(uint32_t size)
{
    return GfxPayloadField{size, 8, 1};
}
} // namespace gfxpayload

// Where a count, size or flag of the command stands and what it says of the
// bytes after the head. A mark names a value of the head by the payload field
// holding it and its byte offset inside that field (width 1, 4 or 8 bytes; a
// b8 is read by its low byte). The marks that describe bytes of the tail
// stand in the order of those bytes.
enum GfxPayloadMarkRole : uint8_t
{
    kGfxMarkEnd = 0,
    // A count: value x elementSize bytes follow at elementAlignment (the
    // array padded to a multiple of 4).
    kGfxMarkArrayCount,
    // A size: a data block of the value's bytes (times the factors that
    // follow the mark) follows: in place, streamed when longer than the
    // stream's block limit, or an 8-byte pointer in the pointer form.
    kGfxMarkBlockSize,
    // Multiplies the size before it by the value and by elementSize.
    kGfxMarkFactor,
    // Bit 0 selects the pointer form of the command's data block.
    kGfxMarkPointerFlag,
    // The command's data block is there only when the value is not 0.
    kGfxMarkDataFlag,
    // A buffer: its byte size is the size of the command's data block, which
    // a command without a buffer does not carry.
    kGfxMarkBufferSize,
    // A 64-bit size in the tail, then a data block of that size.
    kGfxMarkSizedBlock,
    // A value of elementSize bytes at elementAlignment in the tail.
    kGfxMarkTailValue,
    // A count of buffer ranges: none, no tail; in the pointer form a pointer
    // to the ranges; else a sized block of the ranges' pairs and bytes.
    kGfxMarkRangeCount,
    // elementSize program pointers: for each one not null a 32-bit length
    // and that many bytes (padded to 4) follow.
    kGfxMarkStageBytes,
    // A size: that many bytes follow (padded to 4), or a pointer when 0.
    kGfxMarkBytesOrPointer,
    // A size streamed in chunks (a 32-bit length, then the bytes), times the
    // factors that follow; elementAlignment 1 leaves it out when it is 0.
    kGfxMarkStreamedSize,
    // The tail carries counts of its own, which only its handler reads.
    kGfxMarkCountsInTail,
    // A count: the marks up to the next kGfxMarkGroupEnd describe one group
    // of the tail, which follows that many times.
    kGfxMarkGroupCount,
    kGfxMarkGroupEnd,
    // An array counted in the tail: a u64 count, then that many elements of
    // elementSize bytes at elementAlignment (padded to a multiple of 4).
    kGfxMarkCountedArray,
};

struct GfxPayloadMark
{
    uint8_t role = kGfxMarkEnd;
    uint8_t field = 0;
    uint8_t offset = 0;
    uint8_t width = 0;
    uint16_t elementSize = 0;
    uint8_t elementAlignment = 0;
};

namespace gfxpayload
{
constexpr GfxPayloadMark kCountAt(uint8_t field, uint8_t offset, uint8_t width, uint16_t elementSize, uint8_t elementAlignment)
{
    return GfxPayloadMark{kGfxMarkArrayCount, field, offset, width, elementSize, elementAlignment};
}
// A length of bytes(n): n bytes padded to a multiple of 4.
constexpr GfxPayloadMark kBytesAt(uint8_t field, uint8_t offset, uint8_t width)
{
    return kCountAt(field, offset, width, 1, 4);
}
constexpr GfxPayloadMark kBlockSizeAt(uint8_t field, uint8_t offset, uint8_t width)
{
    return GfxPayloadMark{kGfxMarkBlockSize, field, offset, width, 0, 0};
}
constexpr GfxPayloadMark kTimesAt(uint8_t field, uint8_t offset, uint8_t width, uint16_t factor = 1)
{
    return GfxPayloadMark{kGfxMarkFactor, field, offset, width, factor, 0};
}
constexpr GfxPayloadMark kPointerFlagAt(uint8_t field, uint8_t offset)
{
    return GfxPayloadMark{kGfxMarkPointerFlag, field, offset, 4, 0, 0};
}
constexpr GfxPayloadMark kDataFlagAt(uint8_t field, uint8_t offset, uint8_t width)
{
    return GfxPayloadMark{kGfxMarkDataFlag, field, offset, width, 0, 0};
}
constexpr GfxPayloadMark kBufferSizeOf(uint8_t field, uint8_t offset)
{
    return GfxPayloadMark{kGfxMarkBufferSize, field, offset, 8, 0, 0};
}
constexpr GfxPayloadMark kSizedBlock{kGfxMarkSizedBlock, 0, 0, 0, 0, 0};
constexpr GfxPayloadMark kTailValue(uint16_t size, uint8_t alignment)
{
    return GfxPayloadMark{kGfxMarkTailValue, 0, 0, 0, size, alignment};
}
constexpr GfxPayloadMark kRangeCountAt(uint8_t field, uint8_t offset)
{
    return GfxPayloadMark{kGfxMarkRangeCount, field, offset, 4, 0, 0};
}
constexpr GfxPayloadMark kStageBytesOf(uint8_t field, uint8_t offset, uint16_t count)
{
    return GfxPayloadMark{kGfxMarkStageBytes, field, offset, 8, count, 0};
}
constexpr GfxPayloadMark kBytesOrPointerAt(uint8_t field, uint8_t offset, uint8_t width)
{
    return GfxPayloadMark{kGfxMarkBytesOrPointer, field, offset, width, 0, 0};
}
constexpr GfxPayloadMark kStreamedSizeAt(uint8_t field, uint8_t offset, uint8_t width, bool onlyWhenAny)
{
    return GfxPayloadMark{kGfxMarkStreamedSize, field, offset, width, 0, static_cast<uint8_t>(onlyWhenAny ? 1 : 0)};
}
constexpr GfxPayloadMark kCountsInTail{kGfxMarkCountsInTail, 0, 0, 0, 0, 0};
constexpr GfxPayloadMark kGroupsAt(uint8_t field, uint8_t offset, uint8_t width)
{
    return GfxPayloadMark{kGfxMarkGroupCount, field, offset, width, 0, 0};
}
constexpr GfxPayloadMark kGroupEnd{kGfxMarkGroupEnd, 0, 0, 0, 0, 0};
constexpr GfxPayloadMark kCountedArray(uint16_t elementSize, uint8_t elementAlignment)
{
    return GfxPayloadMark{kGfxMarkCountedArray, 0, 0, 0, elementSize, elementAlignment};
}
} // namespace gfxpayload

// The commands of the device client's stream that the client writes by hand,
// each listed once in id order: X(id, name, handled, payload, marks). The
// others are the device operations whose row has a threaded command
// (GfxDeviceOperations.h): their id is the row's, their name the operation's,
// their payload the parameters in order, each as GfxThreadedPayloadField
// gives it; no marks. Commands are named after the back-end
// operation the worker performs; BeginThreadAccess and EndThreadAccess after
// what the worker does (the client writes EndThreadAccess from its own
// BeginThreadAccess and the reverse). Ids with handled 0 have no handler and
// reach GfxDeviceWorker::ReportUnhandledCommand, as does any id outside the
// list. The payload lists the fields after the id in stream order (names of
// gfxpayload); the marks say where its counts, sizes and flags stand and
// which bytes they give the tail (every command with a tail has them). The
// enumeration below, GetGfxCommandName and the payload layouts
// (GetGfxCommandPayload, GetGfxCommandPayloadBytes, GetGfxCommandMarks,
// GetGfxCommandBytes) are generated from both lists.

// clang-format off
#define VELTO_GFX_COMMANDS(X) \
    X(10003, Clear, 1, (kRec(28)), ()) \
    X(10006, SetInvertProjectionMatrix, 1, (kB32), ()) \
    X(10008, CreateBlendState, 1, (kPtr), ()) \
    X(10009, CreateDepthState, 1, (kPtr), ()) \
    X(10010, CreateStencilState, 1, (kPtr), ()) \
    X(10011, CreateRasterState, 1, (kPtr), ()) \
    X(10012, SetBlendState, 1, (kPtr), ()) \
    X(10013, SetDepthState, 1, (kPtr), ()) \
    X(10014, SetStencilState, 1, (kPtr, kU32), ()) \
    X(10015, SetRasterState, 1, (kPtr), ()) \
    X(10023, SetStereoEyeMask, 1, (kI32), ()) \
    X(10032, SetTextures, 1, (kI32, kI32, kTail), (kCountAt(1, 0, 4, 16, 4))) \
    X(10033, SetTextureSamplers, 1, (kI32, kI32, kTail), (kCountAt(1, 0, 4, 8, 4))) \
    X(10035, ApplyShaderProperties, 1, (kU64, kTail), (kBytesAt(0, 0, 8))) \
    X(10036, SetShaderProperties, 1, (kUnwritten), ()) \
    X(10037, SetShadersThreadable, 1, (kRec8(96), kTail), (kStageBytesOf(0, 0, 6))) \
    X(10038, DestroyGpuProgramParameters, 1, (kPtr), ()) \
    X(10039, UpdateConstantBuffer, 1, (kRec8(16), kTail), (kBlockSizeAt(0, 8, 8))) \
    X(10040, SetConstantBuffers, 1, (kU64, kTail), (kCountAt(0, 0, 8, 8, 8), kCountAt(0, 0, 8, 8, 8), kTailValue(4, 4))) \
    X(10041, UpdateConstantBuffers, 1, (kRec8(24), kTail), (kCountAt(0, 16, 8, 8, 8), kCountAt(0, 16, 8, 8, 8), kCountAt(0, 16, 8, 8, 8))) \
    X(10042, LinkObjectsByID, 1, (kRec8(24)), ()) \
    X(10044, WaitForPendingJobs, 1, (), ()) \
    X(10045, WaitGeometryJob, 1, (kI32), ()) \
    X(10046, AcquireGeometryMemory, 1, (kRec8(24)), ()) \
    X(10047, DrawBuffersFromGeometryJob, 1, (kRec8(104), kTail), (kCountAt(0, 88, 8, 32, 4))) \
    X(10048, ScheduleGeometryJobs, 1, (kRec8(16), kTail), (kCountAt(0, 8, 4, 48, 8))) \
    X(10049, ScheduleDynamicVBOGeometryJobs, 1, (kRec8(112)), ()) \
    X(10050, Unhandled10050, 0, (), ()) \
    X(10051, BeginDynamicBatching, 1, (kRec8(48)), ()) \
    X(10052, DynamicBatchMesh, 1, (kRec8(112)), ()) \
    X(10061, SkinWithTransformFeedback, 1, (kRec8(48), kTail), (kCountAt(0, 0, 4, 16, 8))) \
    X(10063, CreateColorSurfaceResources, 1, (kRec8(16), kRec8(40)), ()) \
    X(10064, CreateDepthSurfaceResources, 1, (kRec8(16), kRec8(40)), ()) \
    X(10070, SetRenderSurfaceTextureID, 1, (kPtr, kU32, kRec8(40)), ()) \
    X(10073, DiscardSurfaceContents, 1, (kPtr), ()) \
    X(10074, SetRenderTargets, 1, (kRec8(112)), ()) \
    X(10077, SetBackBufferSurfaces, 1, (kPtr, kPtr, kPtr, kPtr), ()) \
    X(10078, SetRenderSurfaceFlags, 1, (kRec8(16)), ()) \
    X(10080, RegisterNativeTexture, 1, (kRec8(24)), ()) \
    X(10082, UploadTexture2D, 1, (kRec(36), kTail), (kPointerFlagAt(0, 28), kBlockSizeAt(0, 8, 4))) \
    X(10083, UploadTextureSubData2D, 1, (kRec(36), kTail), (kPointerFlagAt(0, 32), kBlockSizeAt(0, 4, 4))) \
    X(10084, UploadTextureCube, 1, (kRec(28), kTail), (kPointerFlagAt(0, 24), kBlockSizeAt(0, 4, 4))) \
    X(10085, UploadTexture3D, 1, (kRec(32), kTail), (kPointerFlagAt(0, 28), kBlockSizeAt(0, 4, 4))) \
    X(10086, UploadTexture2DArray, 1, (kRec8(40), kTail), (kPointerFlagAt(0, 36), kBlockSizeAt(0, 8, 8), kTimesAt(0, 24, 4))) \
    X(10087, UploadTextureCubeArray, 1, (kRec8(40), kTail), (kPointerFlagAt(0, 32), kBlockSizeAt(0, 8, 8), kTimesAt(0, 20, 4, 6))) \
    X(10088, DeleteTexture, 1, (kU32), ()) \
    X(10089, CreateSparseTexture, 1, (kRec8(32)), ()) \
    X(10090, UploadSparseTextureTile, 1, (kRec(24), kTail), (kBlockSizeAt(0, 16, 4))) \
    X(10092, CopyTextureElement, 1, (kRec(24)), ()) \
    X(10093, CopyTextureRegion, 1, (kRec(48)), ()) \
    X(10095, BeginFrame, 1, (), ()) \
    X(10096, EndFrame, 1, (), ()) \
    X(10097, ExecuteOnRenderThread, 1, (kPtr), ()) \
    X(10098, FinishRenderingFrame, 1, (kRec(12)), ()) \
    X(10099, RunFrameCallbacks, 1, (kU64, kTail), (kCountAt(0, 0, 8, 8, 8))) \
    X(10100, RecoverUnusableDevice, 1, (kPtr), ()) \
    X(10101, FlushCommands, 1, (), ()) \
    X(10102, FinishCommands, 1, (), ()) \
    X(10103, InsertCPUFence, 1, (), ()) \
    X(10111, ReadbackImage, 1, (kRec8(32)), ()) \
    X(10112, ReadPixels, 1, (kRec8(40)), ()) \
    X(10113, GrabIntoRenderTexture, 1, (kRec8(32)), ()) \
    X(10114, OnBackBufferSurfacesChanged, 1, (kPtr, kPtr, kPtr), ()) \
    X(10116, BeginFrameStatsTimer, 1, (), ()) \
    X(10117, EndFrameStatsTimer, 1, (), ()) \
    X(10120, SynchronizeFrameStats, 1, (), ()) \
    X(10123, Quit, 1, (), ()) \
    X(10124, UpdateBuffer, 1, (kPtr, kB8, kU32, kTail), (kDataFlagAt(1, 0, 1), kPointerFlagAt(2, 0), kBufferSizeOf(0, 0))) \
    X(10125, DeleteBuffer, 1, (kPtr), ()) \
    X(10126, UploadBuffer, 1, (kRec8(16), kTail), (kPointerFlagAt(0, 8), kDataFlagAt(0, 12, 4), kBufferSizeOf(0, 0))) \
    X(10127, EndBufferWrite, 1, (kRec8(24), kTail), (kBlockSizeAt(0, 16, 8))) \
    X(10128, UpdateBufferRanges, 1, (kRec8(32), kTail), (kPointerFlagAt(0, 8), kRangeCountAt(0, 12))) \
    X(10130, Unhandled10130, 0, (), ()) \
    X(10131, DrawBuffers, 1, (kRec8(32), kTail), (kCountAt(0, 12, 4, 16, 8), kCountAt(0, 16, 4, 32, 4))) \
    X(10132, DrawBuffersIndirect, 1, (kRec8(40), kTail), (kCountAt(0, 8, 4, 16, 8))) \
    X(10133, DynamicVBOChunk, 1, (kRec8(32), kTail), (kStreamedSizeAt(0, 8, 4, false), kTimesAt(0, 0, 4), kStreamedSizeAt(0, 12, 4, true), kTimesAt(0, 4, 4))) \
    X(10134, DynamicVBODrawChunk, 1, (kPtr), ()) \
    X(10135, DynamicVBOReleaseQueuedBuffers, 1, (), ()) \
    X(10136, CallDisplayList, 1, (kPtr, kTail), (kCountsInTail)) \
    X(10137, EndDisplayList, 1, (), ()) \
    X(10138, Unhandled10138, 0, (), ()) \
    X(10139, Unhandled10139, 0, (), ()) \
    X(10140, Unhandled10140, 0, (), ()) \
    X(10141, Unhandled10141, 0, (), ()) \
    X(10142, Unhandled10142, 0, (), ()) \
    X(10143, Unhandled10143, 0, (), ()) \
    X(10144, Unhandled10144, 0, (), ()) \
    X(10145, Unhandled10145, 0, (), ()) \
    X(10146, Unhandled10146, 0, (), ()) \
    X(10147, AllocRenderSurface, 1, (kPtr, kB8), ()) \
    X(10148, CopyRenderSurfaceRecord, 1, (kPtr, kPtr), ()) \
    X(10149, DeallocRenderSurface, 1, (kPtr), ()) \
    X(10150, BeginThreadAccess, 1, (), ()) \
    X(10151, EndThreadAccess, 1, (), ()) \
    X(10152, Unhandled10152, 0, (), ()) \
    X(10153, Unhandled10153, 0, (), ()) \
    X(10154, Unhandled10154, 0, (), ()) \
    X(10155, Unhandled10155, 0, (), ()) \
    X(10156, Unhandled10156, 0, (), ()) \
    X(10157, Unhandled10157, 0, (), ()) \
    X(10158, Unhandled10158, 0, (), ()) \
    X(10159, Unhandled10159, 0, (), ()) \
    X(10160, Unhandled10160, 0, (), ()) \
    X(10161, Unhandled10161, 0, (), ()) \
    X(10163, IssuePluginCustomTextureUpdate, 1, (kPtr, kRec8(48)), ()) \
    X(10164, IssuePluginDataEvent, 1, (kPtr, kRec8(32)), ()) \
    X(10165, IssuePluginEventAndData, 1, (kPtr, kI32, kU64, kTail), (kBytesOrPointerAt(2, 0, 8))) \
    X(10167, SetComputeBufferData, 1, (kRec8(24), kTail), (kBlockSizeAt(0, 8, 8))) \
    X(10168, GetComputeBufferData, 1, (kRec8(24), kPtr), ()) \
    X(10172, CreateAsyncReadbackData, 1, (kPtr), ()) \
    X(10173, DeleteAsyncReadbackData, 1, (kPtr), ()) \
    X(10174, RequestAsyncReadback, 1, (kPtr, kRec8(56), kI32), ()) \
    X(10175, UpdateAsyncReadbackData, 1, (kPtr, kB8, kI32), ()) \
    X(10179, CreateComputeProgram, 1, (kRec8(24), kTail), (kBytesAt(0, 8, 8), kBlockSizeAt(0, 16, 8))) \
    X(10180, DestroyComputeProgram, 1, (kPtr), ()) \
    X(10181, ResolveComputeProgramResources, 1, (kRec8(40)), ()) \
    X(10182, CreateComputeConstantBuffers, 1, (kU32, kTail), (kCountAt(0, 0, 4, 8, 8))) \
    X(10183, DestroyComputeConstantBuffers, 1, (kU32, kTail), (kCountAt(0, 0, 4, 8, 8))) \
    X(10184, UpdateComputeConstantBuffers, 1, (kU32, kU32, kTail), (kCountAt(0, 0, 4, 24, 8), kSizedBlock)) \
    X(10185, SetComputeProgram, 1, (kPtr), ()) \
    X(10186, UpdateComputeResources, 1, (kU32, kTail), (kCountsInTail)) \
    X(10187, DispatchComputeProgram, 1, (kPtr, kU32, kU32, kU32), ()) \
    X(10188, DispatchComputeProgramIndirect, 1, (kPtr, kU32, kU32), ()) \
    X(10193, Unhandled10193, 0, (), ()) \
    X(10194, DestroyGpuProgram, 1, (kPtr), ()) \
    X(10197, SetSinglePassStereo, 1, (kU32), ()) \
    X(10199, BeginRenderPass, 1, (kU64, kTail), (kGroupsAt(0, 0, 8), kCountedArray(4, 4), kCountedArray(4, 4), kTailValue(4, 4), kGroupEnd, kCountedArray(40, 8), kTailValue(4, 4))) \
    X(10200, NextSubPass, 1, (), ()) \
    X(10201, EndRenderPass, 1, (), ()) \
    X(10202, ExecuteAsyncCommands, 0, (kUnwritten), ()) \
    X(10203, ExecuteStream, 1, (kPtr), ()) \
    X(10204, Stop, 1, (), ()) \
    X(10205, CreateQueuedGpuPrograms, 1, (), ()) \
    X(10206, SetTextureName, 1, (kU32, kU32, kTail), (kBytesAt(1, 0, 4))) \
    X(10207, SetRenderSurfaceName, 1, (kRec8(16), kTail), (kBytesAt(0, 8, 4))) \
    X(10208, SetBufferName, 1, (kRec8(16), kTail), (kBytesAt(0, 8, 4))) \
    X(10209, SetGpuProgramName, 1, (kRec8(16), kTail), (kBytesAt(0, 8, 4))) \
    X(10210, QueryBackBufferState, 1, (kI32, kPtr, kPtr), ()) \
    X(10212, AsyncResourceUpload, 1, (kRec8(16), kRec(8)), ()) \
    X(10214, WaitOnGPUFence, 1, (kPtr, kI32), ()) \
    X(10215, InsertGPUFence, 1, (kPtr, kI32), ())
// clang-format on

enum GfxCommand : uint32_t
{
#define VELTO_GFX_COMMAND_ENUM(id, name, handled, payload, marks) kGfxCommand##name = id,
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_ENUM)
#undef VELTO_GFX_COMMAND_ENUM
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters) kGfxCommand##name = id,
        VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND
};

// Every id of both lists.
constexpr uint32_t kGfxCommandIds[] = {
#define VELTO_GFX_COMMAND_ID(id, name, handled, payload, marks) id,
    VELTO_GFX_COMMANDS(VELTO_GFX_COMMAND_ID)
#undef VELTO_GFX_COMMAND_ID
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters) id,
        VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND
};

constexpr uint32_t GfxLastCommandId()
{
    uint32_t last = 0;
    for (uint32_t id : kGfxCommandIds)
        last = id > last ? id : last;
    return last;
}

constexpr uint32_t kGfxFirstCommand = 10001;
constexpr uint32_t kGfxLastCommand = GfxLastCommandId();

// A threaded command's payload field for a parameter of type P: a bool as a
// 32-bit flag, numbers, enumerations and ids by their size, pointers as
// 8-byte values, records (passed by const reference) by their size and
// alignment.
template <class P> constexpr GfxPayloadField GfxThreadedPayloadField()
{
    using T = std::remove_cv_t<std::remove_reference_t<P>>;
    static_assert(!std::is_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>, "a threaded command's parameters are inputs");
    if constexpr (std::is_same_v<T, bool>)
        return gfxpayload::kB32;
    else if constexpr (std::is_pointer_v<T>)
        return gfxpayload::kPtr;
    else if constexpr (std::is_floating_point_v<T>)
    {
        static_assert(sizeof(T) == 4);
        return gfxpayload::kF32;
    }
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        return sizeof(T) == 8 ? gfxpayload::kU64 : gfxpayload::kU32;
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8 && sizeof(T) % 4 == 0);
        return alignof(T) >= 8 ? gfxpayload::kRec8(sizeof(T)) : gfxpayload::kRec(sizeof(T));
    }
}

// The command's name ("SetViewport"), or null for an id outside the list.
const char* GetGfxCommandName(uint32_t id);
// Whether the worker has a handler for the id.
bool IsGfxCommandHandled(uint32_t id);

// The command's payload fields, ending with a field of kind 0 (at most 7
// fields); null for an id outside the list.
const GfxPayloadField* GetGfxCommandPayload(uint32_t id);
// Whether the payload is fully described by its fields (no kTail, no
// kUnwritten).
bool IsGfxCommandPayloadFixed(uint32_t id);
// The bytes the command takes in the stream, id included, when its id is
// written at the 4-byte aligned position start: up to its tail for a payload
// with one, 0 for an unwritten one. The alignment of a field depends on where
// the command starts, so the same command may take 4 bytes more or less.
uint32_t GetGfxCommandPayloadBytes(uint32_t id, uint64_t start);

// The command's marks, ending with a mark of role kGfxMarkEnd (at most 7
// marks); null for an id outside the list.
const GfxPayloadMark* GetGfxCommandMarks(uint32_t id);
// The value a mark names, read from the command written at `command` (the
// address of its id, its bytes contiguous) from the 4-byte aligned stream
// position start; a b8 or a width of 1 reads the low byte.
uint64_t ReadGfxCommandMarkValue(const GfxPayloadMark& mark, uint32_t id, const void* command, uint64_t start);
// The bytes the whole command takes in the stream, id, head and tail, as its
// marks give them, for the command written at `command` from the position
// start with blocks longer than blockLimit streamed; 0 for a command without
// a writer or whose tail carries counts of its own. The command's bytes must
// not cross the ring's end.
uint64_t GetGfxCommandBytes(uint32_t id, const void* command, uint64_t start, uint64_t blockLimit);
