#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/AtomicNode.h"

class GfxDevice;
struct SharedTextureData;

// A texture's streamed pixels on their way to the device: the texture's
// request is copied into a pooled record, the upload manager reads the bytes,
// a decode job makes them uploadable where needed (crunch, cubemap mip skip,
// the stretched and padded copies of a size the device does not take), and
// the device's thread uploads them. A record is touched by one thread at a
// time: the queuing thread, the reader's thread, a job worker, the device's
// thread, in that order.

// Decode job kinds.
enum AsyncTextureDecodeKind : int32_t
{
    kAsyncTextureDecodeNone = 0,
    kAsyncTextureDecodeDerivedImages = 1,
    kAsyncTextureDecodeCrunch = 2,
    kAsyncTextureDecodeCubemapSkip = 3,
};

struct AsyncTextureUploadRecord : AtomicNode
{
    TextureUploadRequest request;
    // The bytes read (in the manager's ring buffer) or the decoded buffer.
    uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    uint64_t faceSize = 0;
    uint8_t* decoded = nullptr;
    uint8_t* readBuffer = nullptr;
    uint64_t mainSize = 0;
    uint64_t totalSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 0;
    TextureFormat format = kTexFormatNone;
    int32_t decodeKind = kAsyncTextureDecodeNone;
    int32_t globalMipSkip = 0;
    int32_t colorSpace = 0;
    // The derived-image form (a size the device does not take): the
    // stretched copy for the texture and the padded one for its unscaled id
    // (usage mode 6: the padded one for the texture). Each holds one
    // reference until the upload.
    SharedTextureData* derivedA = nullptr;
    SharedTextureData* derivedB = nullptr;
};

namespace AsyncTextureUpload
{
// Queues the request's stream data ("path", "offset", "dataSize" of the
// request). A range that runs past its file, a file that cannot be opened
// and a missing upload manager refuse the request (the first two with the
// read-failure message) before anything is allocated for it.
TextureUploadHandle Start(const StreamingInfo& streamData, const TextureUploadRequest& request);
bool IsDone(const TextureUploadHandle& handle);

// The upload manager's callbacks.
JobFence OnReadDone(bool success, uint8_t* data, uint64_t size, uint64_t extraSize, void* userData);
void Upload(GfxDevice& device, uint8_t* data, uint64_t size, void* userData);
// A request the manager drops at shut-down: its record goes back.
void Cancel(void* userData);

// The buffer layout: main bytes (size x image count), one pixel of guard,
// for a cubemap with a skip room for the six kept chains; rounded up to 4.
void ComputeLayout(AsyncTextureUploadRecord& record);
// Runs the record's decode job on the calling thread.
void RunDecodeJob(AsyncTextureUploadRecord& record);
// The top levels a crunched upload skips: the requested skip lowered until
// the top level is at least 8 x 8, capped at mipCount - 1, raised until the
// top level fits the device's largest texture (one level more is kept with
// keepOneMore).
int ComputeCrunchSkip(int requestedSkip, int width, int height, int mipCount, bool keepOneMore);

// Records: 32 are made by the texture module's start-up, more on demand.
AsyncTextureUploadRecord* TakeRecord();
void ReturnRecord(AsyncTextureUploadRecord* record);
int GetAllocatedRecordCount();
void CreateRecordPool();
void DestroyRecordPool();

// Installs the manager behind TextureServices and the device's upload
// operations (start-up), and takes it out again (clean-up).
void InstallServices();
void RemoveServices();
} // namespace AsyncTextureUpload
