/*
 * Creates a software Metal device and its objects, runs committed command buffers either inline or
 * on one GPU thread, and collects validation errors and leaks. Factory methods on the device
 * validate a descriptor, then report the problem or write it to an error string and return null,
 * or hand the new object a share of the core. The core's queue mutex guards the pending buffers
 * and the run flags, and its registry mutex guards the object list and errors. A third mutex
 * guards the process-wide lists, and no two of the three are held together here.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Host/Metal/MetalFormatInfo.h"
#include "Host/Metal/MetalInternal.h"

// The device, its resources and the process-wide reports. Objects register
// with their device's shared core (not with the device object, which may go
// first), so the leak report at the device's destruction lists exactly the
// objects still referenced.
namespace mtl
{
namespace
{
// Guards both lists below. They are process-wide, so they outlast the devices that fill them and
// hold lines from several devices until ClearReports or clearValidationErrors removes them.
std::mutex g_ReportMutex;
std::vector<std::string> g_Leaks;
std::vector<std::string> g_Errors;

bool CpuVisible(StorageMode mode)
{
    return mode == StorageMode::Shared || mode == StorageMode::Managed;
}

// Halves once per level and rounds down, but stops at 1: a width of 5 gives 5, 2, 1, 1. The clamp
// keeps the short side of an oblong texture valid in its last levels.
uint32_t LevelSize(uint32_t size, uint32_t level)
{
    return std::max<uint32_t>(1, size >> level);
}

// Counts the levels until the largest side reaches 1. A 256 by 64 texture has 9, from 256 down to
// 1. Depth counts only for 3D textures, since other types do not shrink in depth.
uint32_t FullMipCount(const TextureDescriptor& d)
{
    uint32_t largest = std::max({d.width, d.height, d.textureType == TextureType::Type3D ? d.depth : 1u});
    uint32_t count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}
} // namespace

// ---- core ----

DeviceCore::DeviceCore(const DeviceProfile& p, CompletionMode m) : profile(p), mode(m)
{
    // Only asynchronous mode starts a thread. In synchronous mode gpu stays unjoinable, which is
    // how shutdown knows there is nothing to stop.
    if (mode == CompletionMode::Asynchronous)
        gpu = std::thread([this] { run(); });
}

DeviceCore::~DeviceCore()
{
    shutdown();
}

// Prints the message, then stores it in the device's own list and in the process-wide one. The
// registry lock ends with the inner block, before the report lock is taken. Callers must hold
// neither mutex, because std::mutex cannot be locked again by its owner.
void DeviceCore::report(const std::string& message)
{
    std::fprintf(stderr, "Metal validation: %s\n", message.c_str());
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        errors.push_back(message);
    }
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    g_Errors.push_back(message);
}

// Serials come from a counter that only moves forward, so the number in a name such as Buffer#7 is
// not given to a later object of the same core. The map holds a plain pointer and no reference;
// otherwise registration itself would keep objects alive.
uint64_t DeviceCore::enlist(Object* object)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const uint64_t serial = nextSerial++;
    objects[serial] = object;
    return serial;
}

void DeviceCore::forget(uint64_t serial)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    objects.erase(serial);
}

std::vector<std::string> DeviceCore::live() const
{
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<std::string> lines;
    for (const auto& [serial, object] : objects)
    {
        // The device is still registered while its own destructor asks for this list, because
        // ~Object, which removes the entry, runs after ~Device. Without the skip it would report
        // itself as a leak.
        if (std::strcmp(object->kind(), "Device") == 0)
            continue;
        lines.push_back(object->name() + " (" + std::to_string(object->retainCount()) + " references)");
    }
    return lines;
}

// Queues the buffer with a reference of its own, so the caller may drop its reference right after
// the commit. Synchronous mode drains the queue on the calling thread; asynchronous mode leaves
// the buffer to run().
void DeviceCore::submit(CommandBuffer* buffer)
{
    if (mode == CompletionMode::Synchronous)
    {
        std::unique_lock<std::mutex> lock(queueMutex);
        pending.push_back(Ref<CommandBuffer>::Retain(buffer));
        // A submit made while another is draining only queues. If executing A commits B, the inner
        // call returns at once and the outer loop runs B after A, which keeps commit order and
        // avoids recursion. A second thread that submits meanwhile also returns before its buffer
        // has run.
        if (inlineExecuting)
            return; // the outer loop below runs it next
        inlineExecuting = true;
        while (!pending.empty())
        {
            Ref<CommandBuffer> next = std::move(pending.front());
            pending.pop_front();
            // The lock is dropped while the buffer executes and while its reference goes. Either
            // may lead back into submit, which takes the same mutex and would deadlock.
            lock.unlock();
            next->execute();
            next.reset();
            lock.lock();
        }
        inlineExecuting = false;
        queueChanged.notify_all();
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex);
    pending.push_back(Ref<CommandBuffer>::Retain(buffer));
    // The GPU thread and the callers of waitIdle wait on the same condition variable with
    // different predicates, so all are woken; waking just one could pick the wrong waiter.
    queueChanged.notify_all();
}

// The GPU thread's loop: takes buffers from the front one at a time, so they run in the order of
// submission. It sleeps while the queue is empty or paused, unless a stop was asked for.
void DeviceCore::run()
{
    std::unique_lock<std::mutex> lock(queueMutex);
    for (;;)
    {
        queueChanged.wait(lock, [this] { return stopping || (!paused && !pending.empty()); });
        if (pending.empty() || (paused && !stopping))
        {
            // A stop ends the loop only once the queue is empty. Buffers already submitted still
            // run, so their effects happen and their references are dropped.
            if (stopping)
                return;
            continue;
        }
        Ref<CommandBuffer> next = std::move(pending.front());
        pending.pop_front();
        // Set before the lock is released, because the buffer has already left pending. Without
        // the flag waitIdle could see an empty queue and return while the buffer is still
        // executing.
        executing = true;
        lock.unlock();
        next->execute();
        next.reset();
        lock.lock();
        executing = false;
        queueChanged.notify_all();
    }
}

// Takes effect between buffers: one that is already executing finishes. Only the GPU thread looks
// at the flag, so synchronous submits run regardless.
void DeviceCore::pause()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    paused = true;
}

void DeviceCore::resume()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    paused = false;
    queueChanged.notify_all();
}

// Blocks until nothing is queued or running in either mode. With a paused GPU thread and a buffer
// in the queue it does not return until resume or shutdown lets the queue drain.
void DeviceCore::waitIdle()
{
    std::unique_lock<std::mutex> lock(queueMutex);
    queueChanged.wait(lock, [this] { return pending.empty() && !executing && !inlineExecuting; });
}

// Runs from the device's destructor and again from the core's. The second call finds the thread
// joined or detached and returns at once.
void DeviceCore::shutdown()
{
    if (!gpu.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        stopping = true;
        // Clearing the pause lets buffers held back by it run before the thread ends.
        paused = false;
        queueChanged.notify_all();
    }
    // A thread cannot join itself; std::thread::join would throw here.
    if (gpu.get_id() == std::this_thread::get_id())
    {
        gpu.detach(); // the last reference went on the GPU thread itself
        return;
    }
    gpu.join();
}

// ---- object ----

Object::Object(std::shared_ptr<DeviceCore> core, const char* kind) : m_Core(std::move(core)), m_Kind(kind)
{
    m_Serial = m_Core->enlist(this);
}

Object::~Object()
{
    m_Core->forget(m_Serial);
}

// The label if one is set, otherwise kind and serial, such as Texture#12. Reports and leak lines
// use this name.
std::string Object::name() const
{
    if (!m_Label.empty())
        return m_Label;
    return std::string(m_Kind) + "#" + std::to_string(m_Serial);
}

void Object::retain()
{
    // fetch_add returns the count before the increment, so a value of 0 or less means that the
    // last reference had already gone. Relaxed order is enough because whoever retains already
    // holds a reference.
    if (m_References.fetch_add(1, std::memory_order_relaxed) <= 0)
        m_Core->report(name() + ": retained after its last release");
}

void Object::release()
{
    // The release half publishes this thread's writes to the object, and the acquire half makes
    // the thread that drops the last reference see them before it deletes.
    const int32_t before = m_References.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 0)
    {
        // Undoes the decrement, so a surplus release leaves the count as it was and does not lead
        // to a second delete.
        m_References.fetch_add(1, std::memory_order_relaxed);
        m_Core->report(name() + ": released more often than retained");
        return;
    }
    if (before == 1)
        delete this;
}

// ---- device ----

Device::Device(std::shared_ptr<DeviceCore> core) : Object(std::move(core), "Device") {}

Device::~Device()
{
    // The local share keeps the core alive through the whole destructor. Shutdown comes before the
    // listing because queued buffers hold references, and these would show up as leaks if they had
    // not run yet.
    std::shared_ptr<DeviceCore> keep = sharedCore();
    keep->shutdown();
    const std::vector<std::string> leaks = keep->live();
    if (leaks.empty())
        return;
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    for (const std::string& leak : leaks)
    {
        std::fprintf(stderr, "Metal leak: %s\n", leak.c_str());
        // The profile name in front tells devices apart in the shared list. An entry reads like
        // the profile name, a colon, then Buffer#7 (1 references).
        g_Leaks.push_back(profile().name + ": " + leak);
    }
}

Ref<Device> Device::Create(const DeviceProfile& profile, CompletionMode mode)
{
    return Ref<Device>::Adopt(new Device(std::make_shared<DeviceCore>(profile, mode)));
}

const std::string& Device::deviceName() const { return core().profile.name; }
const DeviceProfile& Device::profile() const { return core().profile; }

// Translates each feature set into the profile's flags. The first two sets of family 1 are the
// baseline that every profile has, and family 2 v3 needs two flags at once. A value outside the
// listed cases counts as unsupported.
bool Device::supportsFeatureSet(FeatureSet set) const
{
    const DeviceProfile& p = core().profile;
    switch (set)
    {
    case FeatureSet::iOS_GPUFamily1_v1: case FeatureSet::iOS_GPUFamily1_v2: return true;
    case FeatureSet::iOS_GPUFamily1_v3: return p.gpuFamily1v3;
    case FeatureSet::iOS_GPUFamily2_v1: case FeatureSet::iOS_GPUFamily2_v2: return p.gpuFamily2v1;
    case FeatureSet::iOS_GPUFamily2_v3: return p.gpuFamily2v1 && p.gpuFamily1v3;
    case FeatureSet::iOS_GPUFamily3_v1: return p.gpuFamily3v1;
    case FeatureSet::iOS_GPUFamily3_v2: return p.gpuFamily3v2;
    }
    return false;
}

bool Device::supportsTextureSampleCount(uint32_t count) const
{
    // The mask has one bit per count, at the position of the count itself: support for 1, 2 and 4
    // is 2 + 4 + 16 = 22. The test against 32 comes first because a 32-bit shift by 32 or more is
    // undefined.
    return count < 32 && (core().profile.sampleCounts & (1u << count)) != 0;
}

bool Device::supportsMemorylessStorage() const
{
    return core().profile.memoryless;
}

bool Device::supportsWideColor() const
{
    return core().profile.wideColor;
}

Ref<CommandQueue> Device::newCommandQueue()
{
    return Ref<CommandQueue>::Adopt(new CommandQueue(sharedCore()));
}

Ref<Buffer> Device::newBuffer(size_t length, ResourceOptions options)
{
    // The storage mode is a four-bit field packed into the options. The Buffer constructor unpacks
    // it the same way, so both places must change together.
    const StorageMode mode = static_cast<StorageMode>((options >> kResourceStorageModeShift) & 0xF);
    if (length == 0)
    {
        core().report("newBufferWithLength: a buffer of length 0");
        return nullptr;
    }
    if (mode == StorageMode::Memoryless)
    {
        core().report("newBufferWithLength: buffers cannot be memoryless");
        return nullptr;
    }
    return Ref<Buffer>::Adopt(new Buffer(sharedCore(), length, options, nullptr));
}

// Validation and its reports come from the other overload, and a null result is passed on. With
// null bytes the buffer stays zeroed. The copy goes through gpuBytes because contents() would
// report an error and return null for private storage.
Ref<Buffer> Device::newBuffer(const void* bytes, size_t length, ResourceOptions options)
{
    Ref<Buffer> buffer = newBuffer(length, options);
    if (buffer && bytes)
        std::memcpy(buffer->gpuBytes(), bytes, length);
    return buffer;
}

// Finds the first problem in the descriptor, reports it and returns null. The order matters: zero
// sizes and unknown formats are ruled out before the mip count is worked out and before the
// constructor computes image sizes.
Ref<Texture> Device::newTexture(const TextureDescriptor& d)
{
    const DeviceProfile& p = core().profile;
    std::string problem;
    const bool multisample = d.textureType == TextureType::Type2DMultisample;
    const bool cube = d.textureType == TextureType::TypeCube || d.textureType == TextureType::TypeCubeArray;
    if (d.width == 0 || d.height == 0 || d.depth == 0 || d.arrayLength == 0)
        problem = "a zero size";
    else if (LayoutOf(d.pixelFormat).bytesPerBlock == 0)
        problem = "pixel format " + std::to_string(static_cast<uint32_t>(d.pixelFormat)) + " is unknown";
    else if (d.mipmapLevelCount == 0 || d.mipmapLevelCount > FullMipCount(d))
        problem = "mipmapLevelCount " + std::to_string(d.mipmapLevelCount) + " is out of range";
    else if (!supportsTextureSampleCount(d.sampleCount))
        problem = "sample count " + std::to_string(d.sampleCount) + " is not supported";
    else if (multisample != (d.sampleCount > 1))
        problem = "a sample count above 1 needs the 2D multisample type, and it needs one";
    else if (multisample && d.mipmapLevelCount != 1)
        problem = "a multisample texture has one level";
    else if (cube && d.width != d.height)
        problem = "a cube texture is square";
    else if (d.storageMode == StorageMode::Memoryless && (!p.memoryless || (d.usage & kTextureUsageRenderTarget) == 0))
        problem = "memoryless storage needs device support and render-target usage";
    if (!problem.empty())
    {
        core().report("newTextureWithDescriptor: " + problem);
        return nullptr;
    }
    return Ref<Texture>::Adopt(new Texture(sharedCore(), d));
}

Ref<Heap> Device::newHeap(const HeapDescriptor& descriptor)
{
    // A profile without heaps gets null with no report, so callers can treat it as a missing
    // feature. A size of 0 is reported as a mistake.
    if (!core().profile.heaps)
        return nullptr;
    if (descriptor.size == 0)
    {
        core().report("newHeapWithDescriptor: a heap of size 0");
        return nullptr;
    }
    return Ref<Heap>::Adopt(new Heap(sharedCore(), descriptor));
}

Device::SizeAndAlign Device::heapBufferSizeAndAlign(size_t length, ResourceOptions) const
{
    // Rounds up to a multiple of 256: 300 becomes 512, and 512 stays 512. Heap::newBuffer and
    // ~Buffer use the same rounding, so the size told here is the size a heap charges and gets
    // back.
    return {(length + 255) & ~size_t(255), 256};
}

// Failures go to the caller's string, which may be null, and not to the validation errors. A
// missing fragment function is accepted; one of the wrong type is not.
Ref<RenderPipelineState> Device::newRenderPipelineState(const RenderPipelineDescriptor& d, std::string* error)
{
    std::string problem;
    if (!d.vertexFunction || d.vertexFunction->functionType() != FunctionType::Vertex)
        problem = "the pipeline needs a vertex function";
    else if (d.fragmentFunction && d.fragmentFunction->functionType() != FunctionType::Fragment)
        problem = "the fragment function is no fragment function";
    else if (!supportsTextureSampleCount(d.sampleCount))
        problem = "sample count " + std::to_string(d.sampleCount) + " is not supported";
    if (!problem.empty())
    {
        if (error)
            *error = problem;
        return nullptr;
    }
    Ref<RenderPipelineState> state = Ref<RenderPipelineState>::Adopt(new RenderPipelineState(sharedCore(), d));
    state->setLabel(d.label);
    return state;
}

Ref<ComputePipelineState> Device::newComputePipelineState(Function* function, std::string* error)
{
    if (!function || function->functionType() != FunctionType::Kernel)
    {
        if (error)
            *error = "a compute pipeline needs a kernel function";
        return nullptr;
    }
    ComputePipelineDescriptor descriptor;
    // The descriptor owns its function through a Ref, so the caller's plain pointer must be
    // retained here. Adopting it would consume a reference that belongs to the caller.
    descriptor.computeFunction = Ref<Function>::Retain(function);
    return Ref<ComputePipelineState>::Adopt(new ComputePipelineState(sharedCore(), descriptor));
}

Ref<ComputePipelineState> Device::newComputePipelineState(const ComputePipelineDescriptor& descriptor, std::string* error)
{
    if (!descriptor.computeFunction || descriptor.computeFunction->functionType() != FunctionType::Kernel)
    {
        if (error)
            *error = "a compute pipeline needs a kernel function";
        return nullptr;
    }
    return Ref<ComputePipelineState>::Adopt(new ComputePipelineState(sharedCore(), descriptor));
}

Ref<DepthStencilState> Device::newDepthStencilState(const DepthStencilDescriptor& descriptor)
{
    return Ref<DepthStencilState>::Adopt(new DepthStencilState(sharedCore(), descriptor));
}

Ref<SamplerState> Device::newSamplerState(const SamplerDescriptor& descriptor)
{
    if (descriptor.maxAnisotropy < 1 || descriptor.maxAnisotropy > 16)
    {
        core().report("newSamplerStateWithDescriptor: maxAnisotropy " + std::to_string(descriptor.maxAnisotropy) +
                      " is outside 1 to 16");
        return nullptr;
    }
    Ref<SamplerState> sampler = Ref<SamplerState>::Adopt(new SamplerState(sharedCore(), descriptor));
    sampler->setLabel(descriptor.label);
    return sampler;
}

// Builds the drawable around a private render-target texture. Sizes and format are checked by
// newTexture, which reports any problem; this method then returns null.
Ref<Drawable> Device::newDrawable(uint32_t width, uint32_t height, PixelFormat format, bool framebufferOnly)
{
    TextureDescriptor d;
    d.framebufferOnly = framebufferOnly;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    d.usage = kTextureUsageRenderTarget;
    d.storageMode = StorageMode::Private;
    Ref<Texture> texture = newTexture(d);
    if (!texture)
        return nullptr;
    return Ref<Drawable>::Adopt(new Drawable(sharedCore(), std::move(texture)));
}

void Device::setCommitObserver(std::function<void(CommandBuffer*)> observer)
{
    std::lock_guard<std::mutex> lock(core().registryMutex);
    core().commitObserver = std::move(observer);
}

std::vector<std::string> Device::validationErrors() const
{
    std::lock_guard<std::mutex> lock(core().registryMutex);
    return core().errors;
}

// Swaps the device's errors out under one lock and edits the shared list under the other, so the
// two are not nested.
void Device::clearValidationErrors()
{
    std::vector<std::string> taken;
    {
        std::lock_guard<std::mutex> lock(core().registryMutex);
        taken.swap(core().errors);
    }
    // Errors a test provoked on purpose leave the process-wide list too.
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    for (const std::string& error : taken)
    {
        // Removes one matching entry per error taken. If two devices reported the same text, the
        // shared list holds it twice, and clearing one device leaves the other's entry.
        auto it = std::find(g_Errors.begin(), g_Errors.end(), error);
        if (it != g_Errors.end())
            g_Errors.erase(it);
    }
}

std::vector<std::string> Device::liveObjects() const { return core().live(); }
void Device::pauseExecution() { core().pause(); }
void Device::resumeExecution() { core().resume(); }
void Device::waitUntilIdle() { core().waitIdle(); }

std::vector<std::string> LeakReport()
{
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    return g_Leaks;
}

std::vector<std::string> AllValidationErrors()
{
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    return g_Errors;
}

void ClearReports()
{
    std::lock_guard<std::mutex> lock(g_ReportMutex);
    g_Leaks.clear();
    g_Errors.clear();
}

// ---- resources ----

Buffer::Buffer(std::shared_ptr<DeviceCore> core, size_t length, ResourceOptions options, Heap* heap)
    : Object(std::move(core), "Buffer"),
      m_Bytes(std::make_shared<std::vector<uint8_t>>(length, 0)),
      m_Options(options),
      m_StorageMode(static_cast<StorageMode>((options >> kResourceStorageModeShift) & 0xF)),
      m_Heap(heap)
{
    // The heap is held as a plain pointer, so the reference is counted by hand: taken here and
    // dropped in the destructor. It keeps the heap alive as long as a buffer lies in it.
    if (m_Heap)
        m_Heap->retain();
}

Buffer::~Buffer()
{
    if (m_Heap)
    {
        // Returns the rounded size that Heap::newBuffer charged: a 300-byte buffer gives back 512.
        // This must come before the release, which may delete the heap.
        m_Heap->giveBack((length() + 255) & ~size_t(255));
        m_Heap->release();
    }
}

// Null, with a report, unless the storage is shared or managed. Callers have to check the result
// before they write through it.
void* Buffer::contents()
{
    if (!CpuVisible(m_StorageMode))
    {
        core().report(name() + ": contents of a buffer in private storage");
        return nullptr;
    }
    return m_Bytes->data();
}

void Buffer::didModifyRange(Range range)
{
    // The sum is made in size_t so that it is not cut to the width of the range's fields. A range
    // that ends exactly at the length is accepted.
    if (static_cast<size_t>(range.location) + range.length > length())
        core().report(name() + ": didModifyRange past the buffer's length");
}

// Allocates one zeroed image per slice and level, with all levels of a slice side by side. With 3
// levels, slice 2 level 1 is entry 2 * 3 + 1 = 7. Depth layers and samples lie within a single
// image. image() depends on this order.
Texture::Texture(std::shared_ptr<DeviceCore> core, const TextureDescriptor& descriptor)
    : Object(std::move(core), "Texture"), m_Descriptor(descriptor),
      m_Images(std::make_shared<std::vector<std::vector<uint8_t>>>())
{
    m_Images->resize(static_cast<size_t>(sliceCount()) * m_Descriptor.mipmapLevelCount);
    for (uint32_t slice = 0; slice < sliceCount(); ++slice)
        for (uint32_t level = 0; level < m_Descriptor.mipmapLevelCount; ++level)
            (*m_Images)[slice * m_Descriptor.mipmapLevelCount + level].assign(
                BytesPerImage(m_Descriptor.pixelFormat, levelWidth(level), levelHeight(level)) * levelDepth(level) *
                    m_Descriptor.sampleCount,
                0);
}

Texture::~Texture() = default;

PurgeableState Texture::setPurgeableState(PurgeableState state)
{
    // KeepCurrent only asks for the state. Any other value replaces it in one atomic step and
    // returns the state before the change.
    if (state == PurgeableState::KeepCurrent)
        return m_Purgeable.load();
    return m_Purgeable.exchange(state);
}

// Counts each cube face as a slice: a cube has 6, and a cube array of length 3 has 18. arrayLength
// is ignored for types that are not arrays.
uint32_t Texture::sliceCount() const
{
    const bool cube =
        m_Descriptor.textureType == TextureType::TypeCube || m_Descriptor.textureType == TextureType::TypeCubeArray;
    const bool array = m_Descriptor.textureType == TextureType::Type1DArray ||
                       m_Descriptor.textureType == TextureType::Type2DArray ||
                       m_Descriptor.textureType == TextureType::TypeCubeArray;
    return (array ? m_Descriptor.arrayLength : 1) * (cube ? 6 : 1);
}

uint32_t Texture::levelWidth(uint32_t level) const { return LevelSize(m_Descriptor.width, level); }
uint32_t Texture::levelHeight(uint32_t level) const { return LevelSize(m_Descriptor.height, level); }
uint32_t Texture::levelDepth(uint32_t level) const
{
    return m_Descriptor.textureType == TextureType::Type3D ? LevelSize(m_Descriptor.depth, level) : 1;
}

bool Texture::validSubresource(uint32_t slice, uint32_t level) const
{
    return slice < sliceCount() && level < m_Descriptor.mipmapLevelCount;
}

// Finds the image for a slice and level counted from this texture's own start. For a view, the
// bases shift into the parent's images, and the stride is the level count of the texture that
// allocated them, not the view's own. Zero stored levels means that the texture's own count
// applies. No bounds are checked here, so callers validate first.
std::vector<uint8_t>& Texture::image(uint32_t slice, uint32_t level)
{
    const uint32_t stored = m_StoredLevels ? m_StoredLevels : m_Descriptor.mipmapLevelCount;
    return (*m_Images)[(m_SliceBase + slice) * stored + m_LevelBase + level];
}

// Shared gate for CPU copies: reports the first problem under the given selector and returns
// false. The subresource is tested before the region because the level's size means nothing for a
// level that does not exist. On a 16 wide level, x 8 with width 8 fits, while x 12 with width 8
// does not.
bool Texture::checkRegion(const char* selector, Region r, uint32_t level, uint32_t slice) const
{
    std::string problem;
    if (!CpuVisible(m_Descriptor.storageMode))
        problem = "CPU access to a texture in private or memoryless storage";
    else if (!validSubresource(slice, level))
        problem = "slice " + std::to_string(slice) + " level " + std::to_string(level) + " does not exist";
    else if (r.origin.x + r.size.width > levelWidth(level) || r.origin.y + r.size.height > levelHeight(level) ||
             r.origin.z + r.size.depth > levelDepth(level))
        problem = "the region lies outside the level";
    else if (m_Descriptor.sampleCount > 1)
        problem = "CPU access to a multisample texture";
    if (problem.empty())
        return true;
    core().report(name() + ": " + selector + ": " + problem);
    return false;
}

namespace
{
// Copies a block-aligned region between a texture image and linear memory.
template <class Copy>
void ForEachRow(PixelFormat format, uint32_t levelWidth, uint32_t levelHeight, Region r, Copy copy)
{
    const FormatLayout layout = LayoutOf(format);
    const size_t imageRow = BytesPerRow(format, levelWidth);
    const size_t imageBytes = BytesPerImage(format, levelWidth, levelHeight);
    const uint32_t bx = r.origin.x / layout.blockWidth;
    const uint32_t by = r.origin.y / layout.blockHeight;
    const size_t rowBytes = BytesPerRow(format, r.size.width);
    // Dividing the region's image size by its row size gives the number of block rows, including
    // whatever minimum size the format's layout functions apply.
    const uint32_t rows = static_cast<uint32_t>(BytesPerImage(format, r.size.width, r.size.height) / rowBytes);
    for (uint32_t z = 0; z < r.size.depth; ++z)
        for (uint32_t row = 0; row < rows; ++row)
        {
            const size_t at = (r.origin.z + z) * imageBytes + (by + row) * imageRow + bx * size_t(layout.bytesPerBlock);
            // Skips a row that would run past the end of its own depth layer, so it cannot spill
            // into the next layer or beyond the image.
            if (at + rowBytes > imageBytes * (r.origin.z + z + 1))
                continue;
            copy(at, z, row, rowBytes);
        }
}
} // namespace

// Copies rows from the caller's memory into one image. The caller must supply enough bytes for the
// strides it passes.
void Texture::replaceRegion(Region region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                            size_t bytesPerImage)
{
    if (!checkRegion("replaceRegion", region, level, slice))
        return;
    std::vector<uint8_t>& target = image(slice, level);
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    // PVRTC data is given whole: row and image sizes 0 mean packed.
    const size_t imageBytes = BytesPerImage(pixelFormat(), region.size.width, region.size.height);
    ForEachRow(pixelFormat(), levelWidth(level), levelHeight(level), region,
               [&](size_t at, uint32_t z, uint32_t row, size_t rowBytes)
               {
                   const size_t rowStride = bytesPerRow != 0 ? bytesPerRow : rowBytes;
                   const size_t imageStride = bytesPerImage != 0 ? bytesPerImage : imageBytes;
                   std::memcpy(target.data() + at, source + z * imageStride + row * rowStride, rowBytes);
               });
}

// The reverse of replaceRegion, with the strides used exactly as passed: 0 is not taken to mean
// packed here. A region with several rows or layers needs real strides, or its rows land on one
// another.
void Texture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, Region region, uint32_t level,
                       uint32_t slice)
{
    if (!checkRegion("getBytes", region, level, slice))
        return;
    const std::vector<uint8_t>& source = image(slice, level);
    uint8_t* target = static_cast<uint8_t*>(bytes);
    ForEachRow(pixelFormat(), levelWidth(level), levelHeight(level), region,
               [&](size_t at, uint32_t z, uint32_t row, size_t rowBytes)
               { std::memcpy(target + z * bytesPerImage + row * bytesPerRow, source.data() + at, rowBytes); });
}

// Makes a view of the whole texture in another format. Bytes per block and block shape must match,
// because the view reads the same memory with its own format's layout.
Ref<Texture> Texture::newTextureView(PixelFormat format)
{
    if (!core().profile.textureViews)
        return nullptr;
    const FormatLayout from = LayoutOf(pixelFormat());
    const FormatLayout to = LayoutOf(format);
    if (to.bytesPerBlock != from.bytesPerBlock || to.blockWidth != from.blockWidth || to.blockHeight != from.blockHeight)
    {
        core().report(name() + ": newTextureViewWithPixelFormat: format " +
                      std::to_string(static_cast<uint32_t>(format)) + " has another pixel size");
        return nullptr;
    }
    TextureDescriptor d = m_Descriptor;
    d.pixelFormat = format;
    Texture* view = new Texture(sharedCore(), d);
    // Drops the images the constructor made and shares the parent's, so writes through either are
    // seen in both. The parent is also retained, and the bases are copied so that a view of a view
    // starts at the same place.
    view->m_Images = m_Images;
    view->m_Parent = Ref<Texture>::Retain(this);
    view->m_LevelBase = m_LevelBase;
    view->m_StoredLevels = m_StoredLevels;
    view->m_SliceBase = m_SliceBase;
    return Ref<Texture>::Adopt(view);
}

// Makes a view of a run of levels, whose level 0 is the given level. For a 64 wide texture with 7
// levels, levels 2+3 give a 16 wide view with 3 levels.
Ref<Texture> Texture::newTextureView(PixelFormat format, uint32_t level, uint32_t levelCount)
{
    if (!core().profile.textureViews)
        return nullptr;
    if (levelCount == 0 || level + levelCount > m_Descriptor.mipmapLevelCount ||
        LayoutOf(format).bytesPerBlock != LayoutOf(pixelFormat()).bytesPerBlock)
    {
        core().report(name() + ": newTextureViewWithPixelFormat:textureType:levels:slices: levels " + std::to_string(level) +
                      "+" + std::to_string(levelCount) + " or the format do not fit");
        return nullptr;
    }
    TextureDescriptor d = m_Descriptor;
    d.pixelFormat = format;
    d.width = levelWidth(level);
    d.height = levelHeight(level);
    d.depth = levelDepth(level);
    d.mipmapLevelCount = levelCount;
    Texture* view = new Texture(sharedCore(), d);
    view->m_Images = m_Images;
    view->m_Parent = Ref<Texture>::Retain(this);
    // Bases add up and the stored count is inherited, so nested views still index the original
    // images. In the example above, level 1 of the view is entry 2 + 1 = 3; a view taken from that
    // level has base 3 and still steps by 7 per slice.
    view->m_LevelBase = m_LevelBase + level;
    view->m_StoredLevels = m_StoredLevels ? m_StoredLevels : m_Descriptor.mipmapLevelCount;
    view->m_SliceBase = m_SliceBase;
    return Ref<Texture>::Adopt(view);
}

// Makes a plain 2D view of one slice at one level. For cubes the slice counts faces, so face 2 of
// cube 1 in a cube array is slice 8. 3D and multisample textures are refused with a report.
Ref<Texture> Texture::newTextureView2D(PixelFormat format, uint32_t level, uint32_t slice)
{
    if (!core().profile.textureViews)
        return nullptr;
    const TextureType type = m_Descriptor.textureType;
    if (level >= m_Descriptor.mipmapLevelCount || slice >= sliceCount() ||
        LayoutOf(format).bytesPerBlock != LayoutOf(pixelFormat()).bytesPerBlock ||
        (type != TextureType::Type2D && type != TextureType::Type2DArray && type != TextureType::TypeCube &&
         type != TextureType::TypeCubeArray))
    {
        core().report(name() + ": newTextureViewWithPixelFormat:textureType:levels:slices: level " + std::to_string(level) +
                      " slice " + std::to_string(slice) + ", the format or the type do not fit a 2D view");
        return nullptr;
    }
    TextureDescriptor d = m_Descriptor;
    d.pixelFormat = format;
    d.textureType = TextureType::Type2D;
    d.width = levelWidth(level);
    d.height = levelHeight(level);
    d.depth = 1;
    d.arrayLength = 1;
    d.mipmapLevelCount = 1;
    Texture* view = new Texture(sharedCore(), d);
    view->m_Images = m_Images;
    view->m_Parent = Ref<Texture>::Retain(this);
    view->m_LevelBase = m_LevelBase + level;
    view->m_StoredLevels = m_StoredLevels ? m_StoredLevels : m_Descriptor.mipmapLevelCount;
    // With the base moved, slice 0 of the view is the chosen slice. For slice 2, level 1 of a
    // texture with 3 levels, image(0, 0) reads entry 2 * 3 + 1 = 7.
    view->m_SliceBase = m_SliceBase + slice;
    return Ref<Texture>::Adopt(view);
}

Heap::Heap(std::shared_ptr<DeviceCore> core, const HeapDescriptor& descriptor)
    : Object(std::move(core), "Heap"), m_Size(descriptor.size), m_StorageMode(descriptor.storageMode)
{
}

// Rounds the free space down to the alignment: 1000 free bytes at 256 give 768. An alignment of 0
// returns the free space unrounded. Another thread may allocate meanwhile, so the result is no
// promise.
size_t Heap::maxAvailableSize(size_t alignment) const
{
    const size_t free = m_Size - m_Used.load();
    return alignment ? free / alignment * alignment : free;
}

// Charges the rounded length to the heap and returns null without a report when it does not fit.
// The heap only keeps count; each buffer has memory of its own.
Ref<Buffer> Heap::newBuffer(size_t length, ResourceOptions options)
{
    const size_t aligned = (length + 255) & ~size_t(255);
    if (length == 0)
    {
        core().report(name() + ": newBufferWithLength: a buffer of length 0");
        return nullptr;
    }
    size_t used = m_Used.load();
    do
    {
        if (used + aligned > m_Size)
            return nullptr;
    } while (!m_Used.compare_exchange_weak(used, used + aligned));
    // The heap's storage mode replaces the one in the caller's options, and the other option bits
    // stay as passed.
    const ResourceOptions heapOptions =
        (options & ~(0xFu << kResourceStorageModeShift)) | ResourceOptionsFor(m_StorageMode);
    return Ref<Buffer>::Adopt(new Buffer(sharedCore(), length, heapOptions, this));
}

Function::Function(std::shared_ptr<DeviceCore> core, std::string name, FunctionType type, std::vector<uint32_t> written)
    : Object(std::move(core), "Function"), m_Name(std::move(name)), m_Type(type), m_WrittenTextures(std::move(written))
{
}

RenderPipelineState::RenderPipelineState(std::shared_ptr<DeviceCore> core, const RenderPipelineDescriptor& descriptor)
    : Object(std::move(core), "RenderPipelineState"), m_Descriptor(descriptor)
{
}

ComputePipelineState::ComputePipelineState(std::shared_ptr<DeviceCore> core, const ComputePipelineDescriptor& descriptor)
    : Object(std::move(core), "ComputePipelineState"), m_Descriptor(descriptor)
{
    if (!m_Descriptor.label.empty())
        setLabel(m_Descriptor.label);
}

DepthStencilState::DepthStencilState(std::shared_ptr<DeviceCore> core, const DepthStencilDescriptor& descriptor)
    : Object(std::move(core), "DepthStencilState"), m_Descriptor(descriptor)
{
}

SamplerState::SamplerState(std::shared_ptr<DeviceCore> core, const SamplerDescriptor& descriptor)
    : Object(std::move(core), "SamplerState"), m_Descriptor(descriptor)
{
}

Drawable::Drawable(std::shared_ptr<DeviceCore> core, Ref<Texture> texture)
    : Object(std::move(core), "Drawable"), m_Texture(std::move(texture))
{
}

CommandQueue::CommandQueue(std::shared_ptr<DeviceCore> core) : Object(std::move(core), "CommandQueue") {}

uint32_t ComputePipelineState::maxTotalThreadsPerThreadgroup() const
{
    return core().profile.maxTotalThreadsPerThreadgroup;
}
} // namespace mtl
