/*
 * Simulates Metal command recording in ordinary memory: draws and dispatches leave a line of text,
 * while clears, resolves, blits and mipmap generation also change bytes when the buffer runs. A
 * command buffer hands out one encoder at a time; the encoder passes its calls back to the buffer
 * and gives up its place in endEncoding(). commit() submits the buffer through the device core,
 * and execute() takes it from Scheduled to Completed and wakes the waiters. The last part scans
 * shader source text into a Library, whose functions supply the written textures and patch types
 * that dispatch and patch draws check.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "Host/Metal/MetalFormatInfo.h"
#include "Host/Metal/MetalInternal.h"

// Command buffers and encoders. An encoder call is checked at once (the
// platform's validation), logged, and its effect on memory is queued on the
// command buffer; execute() runs the effects in order when the buffer
// executes, then the handlers.
namespace mtl
{
// State shared by the thread that encodes and the one that runs execute(). The mutex covers the
// status, the calls, the handlers and the times. `open` and `encoders` are used without it, so the
// calls that create or end encoders on one buffer must come from one thread at a time.
struct CommandBuffer::State
{
    // The text outlives execution so that log() can still return it, while execute() moves the
    // effect out. An empty effect marks a call that changes no memory.
    struct Call
    {
        std::string text;
        std::function<void()> effect;
    };
    // Mutable because const readers such as log(), status() and committed() lock it too.
    mutable std::mutex mutex;
    // Notified twice by execute(), once for Scheduled and once for Completed. The waiters test the
    // status under the mutex, so a wake-up for the other state does no harm.
    std::condition_variable changed;
    std::vector<Call> calls;
    // References that keep objects alive until the buffer completes. The queued effects capture
    // raw pointers, so without these a texture released after encoding would be gone when its
    // effect runs.
    std::vector<Ref<Object>> resources;
    // Owning references. The creation methods return raw pointers, so an encoder stays valid for
    // its caller as long as this command buffer lives, even after endEncoding().
    std::vector<Ref<CommandEncoder>> encoders;
    // The encoder that has not ended yet, not owned here because `encoders` holds it. Null means
    // that a new encoder may start.
    CommandEncoder* open = nullptr;
    std::vector<Handler> scheduled, completed;
    // Kept apart from `resources` because execute() has to raise the presented count of each
    // drawable, not just keep it alive.
    std::vector<Ref<Drawable>> drawables;
    CommandBufferStatus status = CommandBufferStatus::NotEnqueued;
    // Seconds on the steady clock, both 0.0 until execute() has run the effects.
    double gpuStart = 0.0, gpuEnd = 0.0;
};

namespace
{
// Gives "nil" for a null pointer, so that log and error texts can name an empty binding without a
// test at the call site.
std::string Name(const Object* object)
{
    return object ? object->name() : std::string("nil");
}

std::string U(uint64_t value)
{
    return std::to_string(value);
}

// The parameter type is deduced, so one helper serves the different enum classes, which have no
// implicit conversion to a number. Log lines and error texts therefore show enum values as plain
// numbers.
uint32_t E(auto value)
{
    return static_cast<uint32_t>(value);
}
} // namespace

CommandBuffer::CommandBuffer(std::shared_ptr<DeviceCore> core)
    : Object(std::move(core), "CommandBuffer"), m_State(std::make_unique<State>())
{
}

CommandBuffer::~CommandBuffer() = default;

// Adopt is used throughout for an object that has just been built with new, and Retain for a
// pointer that somebody else already holds. Keep to that split when adding creation methods, or
// the reference count will not balance.
Ref<CommandBuffer> CommandQueue::commandBuffer()
{
    return Ref<CommandBuffer>::Adopt(new CommandBuffer(sharedCore()));
}

void CommandBuffer::reportError(const std::string& message) const
{
    core().report(name() + ": " + message);
}

// An enqueued buffer still counts as not committed, so encoding may go on after enqueue(). The
// method takes the mutex itself, and std::mutex is not recursive, so a caller must not hold it
// already.
bool CommandBuffer::committed() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->status != CommandBufferStatus::NotEnqueued && m_State->status != CommandBufferStatus::Enqueued;
}

// Gate for the three encoder creation methods, which return nullptr when it fails. With a blit
// encoder still open, asking for a compute encoder reports the blit encoder by name and returns
// false; after its endEncoding() the same request succeeds.
bool CommandBuffer::canEncode(const char* what)
{
    if (committed())
    {
        reportError(std::string(what) + " after commit");
        return false;
    }
    if (m_State->open)
    {
        reportError(std::string(what) + " while " + m_State->open->name() + " has not ended its encoding");
        return false;
    }
    return true;
}

// Appends one call and takes over its references under a single lock, so text, effect and
// resources stay in step. Empty references are dropped, which lets the setters pass the reference
// of a nil binding without testing it first.
void CommandBuffer::record(std::string call, std::function<void()> effect, std::vector<Ref<Object>> resources)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->calls.push_back({std::move(call), std::move(effect)});
    for (Ref<Object>& resource : resources)
        if (resource)
            m_State->resources.push_back(std::move(resource));
}

// Returns copies in call order. The result is the same before and after execution, since execute()
// takes the effects and leaves the texts.
std::vector<std::string> CommandBuffer::log() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    std::vector<std::string> lines;
    lines.reserve(m_State->calls.size());
    for (const State::Call& call : m_State->calls)
        lines.push_back(call.text);
    return lines;
}

// Unlike the compute and blit versions, this one records nothing itself: the encoder's constructor
// logs the pass and queues its clears through the buffer pointer it is given. Attachment problems
// found there are reported, but the encoder is still returned.
RenderCommandEncoder* CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& descriptor)
{
    if (!canEncode("renderCommandEncoderWithDescriptor:"))
        return nullptr;
    Ref<RenderCommandEncoder> encoder =
        Ref<RenderCommandEncoder>::Adopt(new RenderCommandEncoder(sharedCore(), this, descriptor));
    m_State->open = encoder.get();
    m_State->encoders.push_back(encoder);
    return encoder.get();
}

ComputeCommandEncoder* CommandBuffer::computeCommandEncoder()
{
    if (!canEncode("computeCommandEncoder"))
        return nullptr;
    Ref<ComputeCommandEncoder> encoder = Ref<ComputeCommandEncoder>::Adopt(new ComputeCommandEncoder(sharedCore(), this));
    // Logged here because the compute encoder's constructor records nothing. The line has no
    // effect attached and marks where the encoder starts in the log.
    record("computeCommandEncoder");
    m_State->open = encoder.get();
    m_State->encoders.push_back(encoder);
    return encoder.get();
}

BlitCommandEncoder* CommandBuffer::blitCommandEncoder()
{
    if (!canEncode("blitCommandEncoder"))
        return nullptr;
    Ref<BlitCommandEncoder> encoder = Ref<BlitCommandEncoder>::Adopt(new BlitCommandEncoder(sharedCore(), this));
    record("blitCommandEncoder");
    m_State->open = encoder.get();
    m_State->encoders.push_back(encoder);
    return encoder.get();
}

// The comparison makes sure that an encoder can free only its own place, not that of another
// encoder that is open.
void CommandBuffer::encoderEnded(CommandEncoder* encoder)
{
    if (m_State->open == encoder)
        m_State->open = nullptr;
}

// m_ScheduledOn acts as a claim on the drawable. It is set on the first accepted call, so a second
// present, on this buffer or another, finds it set and is reported instead of being counted twice.
void CommandBuffer::presentDrawable(Drawable* drawable)
{
    if (committed())
    {
        reportError("presentDrawable: after commit");
        return;
    }
    if (!drawable)
    {
        reportError("presentDrawable: nil");
        return;
    }
    if (drawable->m_ScheduledOn)
    {
        reportError("presentDrawable: " + drawable->name() + " is presented a second time");
        return;
    }
    drawable->m_ScheduledOn = this;
    // Must come before the lock below, because record() locks the same non-recursive mutex and
    // would otherwise deadlock.
    record("presentDrawable: " + drawable->name());
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->drawables.push_back(Ref<Drawable>::Retain(drawable));
}

// Changes the status and nothing else; the queue is not told. Calling it twice has the same result
// as calling it once. From here on the wait methods block until the buffer runs, where before they
// would report an error and return.
void CommandBuffer::enqueue()
{
    if (committed())
    {
        reportError("enqueue after commit");
        return;
    }
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->status = CommandBufferStatus::Enqueued;
}

// Scheduled handlers run in execute() in the order they were added, after the status has become
// Scheduled and before the first effect touches memory.
void CommandBuffer::addScheduledHandler(Handler handler)
{
    if (committed())
    {
        reportError("addScheduledHandler: after commit");
        return;
    }
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->scheduled.push_back(std::move(handler));
}

// Completed handlers run after the effects and after the drawables are counted as presented, but
// before the status becomes Completed. Such a handler must not call waitUntilCompleted() on its
// own buffer, as that wait ends only after the handler has returned.
void CommandBuffer::addCompletedHandler(Handler handler)
{
    if (committed())
    {
        reportError("addCompletedHandler: after commit");
        return;
    }
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->completed.push_back(std::move(handler));
}

// Closes the buffer for encoding, shows it to the observer and submits it. An encoder that is
// still open is reported, but the commit goes ahead. The status changes first, so that the
// observer already sees a committed buffer and later calls on it are refused.
void CommandBuffer::commit()
{
    if (committed())
    {
        reportError("commit after commit");
        return;
    }
    if (m_State->open)
        reportError("commit while " + m_State->open->name() + " has not ended its encoding");
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->status = CommandBufferStatus::Committed;
    }
    std::function<void(CommandBuffer*)> observer;
    {
        // The observer is copied under the registry lock and called after its release. It may
        // therefore call methods that take registryMutex themselves, such as compiledLibraries().
        std::lock_guard<std::mutex> lock(core().registryMutex);
        observer = core().commitObserver;
    }
    // Runs before submit(), so the observer can read the full log before the buffer is handed over
    // for execution.
    if (observer)
        observer(this);
    core().submit(this);
}

// Moves handlers and effects into local lists under the lock and runs them without it. That is
// what allows a handler to call status(), log() or GPUStartTime(), which lock the same mutex.
void CommandBuffer::execute()
{
    std::vector<Handler> scheduled, completed;
    std::vector<State::Call> calls;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->status = CommandBufferStatus::Scheduled;
        scheduled.swap(m_State->scheduled);
        completed.swap(m_State->completed);
        // Calls without an effect are left out. A log of "blitCommandEncoder", one fillBuffer and
        // "endEncoding" has three entries but gives one element here, and the three texts stay
        // where they are for log().
        for (State::Call& call : m_State->calls)
            if (call.effect)
                calls.push_back({std::string(), std::move(call.effect)});
    }
    m_State->changed.notify_all();
    const auto seconds = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    // Taken before the scheduled handlers, so a measured GPU time covers them as well as the
    // effects.
    const double start = seconds();
    for (Handler& handler : scheduled)
        handler(this);
    for (State::Call& call : calls)
        call.effect();
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->gpuStart = start;
        // A positive value in the device profile replaces the measured duration, which makes
        // timings repeatable. With a start of 100.0 and a given 0.004 the end is 100.004, however
        // long the effects took; with 0 the clock is read instead.
        const double given = core().profile.commandBufferGPUSeconds;
        m_State->gpuEnd = given > 0.0 ? start + given : seconds();
    }
    // Done ahead of the completed handlers, so that a handler that looks at the drawable finds it
    // already presented.
    for (const Ref<Drawable>& drawable : m_State->drawables)
        drawable->m_Presented.fetch_add(1);
    for (Handler& handler : completed)
        handler(this);
    // The references are swapped into locals and released when these go out of scope at the end of
    // the function. Destructors thus run after the mutex is free and the waiters have been woken.
    std::vector<Ref<Object>> resources;
    std::vector<Ref<Drawable>> drawables;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->status = CommandBufferStatus::Completed;
        resources.swap(m_State->resources);
        drawables.swap(m_State->drawables);
    }
    m_State->changed.notify_all();
}

// Returns 0.0 until the effects have run. Completed handlers already see the final value, since
// both times are stored before they are called.
double CommandBuffer::GPUStartTime() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->gpuStart;
}

double CommandBuffer::GPUEndTime() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->gpuEnd;
}

// Reports an error instead of blocking when the buffer is NotEnqueued, because nothing has
// promised that it will ever run.
void CommandBuffer::waitUntilScheduled()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    if (m_State->status == CommandBufferStatus::NotEnqueued)
    {
        // The lock is given up before reporting, so that the device core's report code does not
        // run with this buffer's mutex held.
        lock.unlock();
        reportError("waitUntilScheduled before commit");
        return;
    }
    // The comparison is >= so that a caller who arrives late and finds the buffer Completed
    // returns at once. It relies on the status values being declared in the order in which a
    // buffer passes through them.
    m_State->changed.wait(lock, [this] { return m_State->status >= CommandBufferStatus::Scheduled; });
}

// Returns once the effects and the completed handlers have finished, because execute() sets
// Completed after the last handler. Results in buffers and textures can be read from then on.
void CommandBuffer::waitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    if (m_State->status == CommandBufferStatus::NotEnqueued)
    {
        lock.unlock();
        reportError("waitUntilCompleted before commit");
        return;
    }
    m_State->changed.wait(lock, [this] { return m_State->status == CommandBufferStatus::Completed; });
}

CommandBufferStatus CommandBuffer::status() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->status;
}

// ---- encoders ----

CommandEncoder::CommandEncoder(std::shared_ptr<DeviceCore> core, const char* kind, CommandBuffer* buffer)
    : Object(std::move(core), kind), m_Buffer(buffer)
{
}

// The order matters. onEnd() comes first because it may still record resolves, and these must
// stand before the "endEncoding" line. Then m_Ended stops further calls, and last the command
// buffer is told that another encoder may start.
void CommandEncoder::endEncoding()
{
    if (!usable("endEncoding"))
        return;
    onEnd();
    record("endEncoding");
    m_Ended = true;
    m_Buffer->encoderEnded(this);
}

// First test of the public encoder calls. After endEncoding() it reports the selector and returns
// false, and the caller then returns without logging or changing a binding.
bool CommandEncoder::usable(const char* selector)
{
    if (!m_Ended)
        return true;
    error(std::string(selector) + " after endEncoding");
    return false;
}

// Encoders keep no list of their own. Their calls go into the command buffer's single list, so
// work from successive encoders runs in the order in which it was encoded.
void CommandEncoder::record(std::string call, std::function<void()> effect, std::vector<Ref<Object>> resources)
{
    m_Buffer->record(std::move(call), std::move(effect), std::move(resources));
}

// Reports and returns; it neither throws nor ends the encoder. Each caller decides whether to drop
// the call or carry on.
void CommandEncoder::error(const std::string& message) const
{
    core().report(name() + ": " + message);
}

namespace
{
// Builds the log line of a pass. Attachments without a texture are left out, so a pass with
// nothing but a depth texture shows just its depth part, and the load and store actions appear as
// numbers.
std::string PassText(const RenderPassDescriptor& pass)
{
    std::ostringstream text;
    text << "renderCommandEncoderWithDescriptor:";
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPassColorAttachment& a = pass.colorAttachments[i];
        if (!a.texture)
            continue;
        text << " color" << i << "=" << Name(a.texture.get()) << " load=" << E(a.loadAction)
             << " store=" << E(a.storeAction);
        if (a.resolveTexture)
            text << " resolve=" << Name(a.resolveTexture.get());
    }
    if (pass.depthAttachment.texture)
        text << " depth=" << Name(pass.depthAttachment.texture.get()) << " load=" << E(pass.depthAttachment.loadAction)
             << " store=" << E(pass.depthAttachment.storeAction);
    if (pass.stencilAttachment.texture)
        text << " stencil=" << Name(pass.stencilAttachment.texture.get())
             << " load=" << E(pass.stencilAttachment.loadAction) << " store=" << E(pass.stencilAttachment.storeAction);
    return text.str();
}

// The bytes of one depth plane of an attachment's image (all of it for 2D).
void FillAttachment(Texture* texture, uint32_t slice, uint32_t level, uint32_t plane, const uint8_t* pixel,
                    size_t pixelBytes)
{
    // The image stores one complete set of depth planes per sample, one sample after another.
    std::vector<uint8_t>& image = texture->image(slice, level);
    // Bytes of one plane of one sample. A 4 x 4 level with 4 bytes per pixel, depth 1 and 4
    // samples has 256 bytes, and 256 / 1 / 4 gives 64.
    const size_t planeBytes = image.size() / texture->levelDepth(level) / texture->sampleCount();
    for (uint32_t sample = 0; sample < texture->sampleCount(); ++sample)
    {
        // Start of the wanted plane within this sample's set. With the 64-byte planes of a
        // 4-sample 2D image, sample 2 and plane 0 give (2 * 1 + 0) * 64 = 128. Each sample is
        // filled, so a multisampled attachment is cleared completely.
        uint8_t* at = image.data() + (sample * texture->levelDepth(level) + plane) * planeBytes;
        // The condition stops before a pixel that would not fit completely, so the fill does not
        // write past the plane.
        for (size_t offset = 0; offset + pixelBytes <= planeBytes; offset += pixelBytes)
            std::memcpy(at + offset, pixel, pixelBytes);
    }
}

// Writes one pixel in the format's memory layout and returns its size in bytes. `out` must have
// room for 8 bytes, the largest case. A format that is not listed returns 0, which callers take as
// a sign not to fill.
size_t PackDepthStencil(PixelFormat format, double depth, uint32_t stencil, bool writeDepth, uint8_t* out)
{
    // Clamped first, so that the scaled values below fit their integer types whatever clear depth
    // was given.
    const float d = static_cast<float>(std::clamp(depth, 0.0, 1.0));
    switch (format)
    {
    case PixelFormat::Depth16Unorm:
    {
        // Rounded to the nearest step: a depth of 0.5 gives 32767.5 and is stored as 32768.
        const uint16_t v = static_cast<uint16_t>(std::lround(d * 65535.0));
        std::memcpy(out, &v, 2);
        return 2;
    }
    case PixelFormat::Depth32Float: std::memcpy(out, &d, 4); return 4;
    case PixelFormat::Stencil8: out[0] = static_cast<uint8_t>(stencil); return 1;
    case PixelFormat::Depth24Unorm_Stencil8:
    {
        // Depth takes the low 24 bits and stencil the top 8. Depth 1.0 with stencil 0x80 gives
        // 0x80FFFFFF, and depth 0.5 with stencil 1 gives 0x01800000. Without writeDepth the low
        // bits are zero.
        const uint32_t v = (writeDepth ? static_cast<uint32_t>(std::lround(d * 16777215.0)) : 0) | (stencil << 24);
        std::memcpy(out, &v, 4);
        return 4;
    }
    case PixelFormat::Depth32Float_Stencil8:
        // Depth fills bytes 0 to 3 and stencil byte 4. Zeroing first gives the three bytes after
        // the stencil a fixed value, since the whole 8-byte pixel is copied into the image.
        std::memset(out, 0, 8);
        std::memcpy(out, &d, 4);
        out[4] = static_cast<uint8_t>(stencil);
        return 8;
    default:
        return 0;
    }
}
} // namespace

// Checks the attachments, takes the pass size from the first one present and queues the clears. A
// problem is reported but does not stop the construction, so the caller still gets an encoder and
// its later calls are checked as well.
RenderCommandEncoder::RenderCommandEncoder(std::shared_ptr<DeviceCore> core, CommandBuffer* buffer,
                                           const RenderPassDescriptor& pass)
    : CommandEncoder(std::move(core), "RenderCommandEncoder", buffer), m_Pass(pass)
{
    std::vector<Ref<Object>> resources;
    bool sized = false;
    // Run for colour, depth and stencil attachments in turn; an empty slot is skipped. The
    // reference is taken before the checks, so even a texture that is reported stays alive for the
    // effects that capture it.
    auto attach = [&](Texture* texture, uint32_t level, uint32_t slice, const char* what, bool needsRenderTarget)
    {
        if (!texture)
            return;
        resources.push_back(Ref<Object>::Retain(texture));
        if (needsRenderTarget && (texture->usage() & kTextureUsageRenderTarget) == 0)
            error(std::string(what) + " " + texture->name() + " lacks render-target usage");
        if (!texture->validSubresource(slice, level))
            error(std::string(what) + " " + texture->name() + " has no slice " + U(slice) + " level " + U(level));
        const uint32_t w = texture->levelWidth(level), h = texture->levelHeight(level);
        // The first attachment present fixes m_Width and m_Height, measured at the mip level it is
        // bound with and not at the base level. The others are compared with it, and
        // setScissorRect() and the resolve check use the same size later.
        if (!sized)
        {
            m_Width = w;
            m_Height = h;
            sized = true;
        }
        else if (w != m_Width || h != m_Height)
            error(std::string(what) + " " + texture->name() + " differs in size from the other attachments");
    };
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPassColorAttachment& a = m_Pass.colorAttachments[i];
        attach(a.texture.get(), a.level, a.slice, "colour attachment", true);
        // Just kept alive here. Whether the resolve texture fits is decided in onEnd(), because
        // the store action that asks for a resolve may be set after the encoder has been created.
        if (a.resolveTexture)
            resources.push_back(Ref<Object>::Retain(a.resolveTexture.get()));
    }
    attach(m_Pass.depthAttachment.texture.get(), m_Pass.depthAttachment.level, m_Pass.depthAttachment.slice,
           "depth attachment", true);
    attach(m_Pass.stencilAttachment.texture.get(), m_Pass.stencilAttachment.level, m_Pass.stencilAttachment.slice,
           "stencil attachment", true);

    // The clear load actions, as the pass's first effect.
    RenderPassDescriptor p = m_Pass;
    // Captures its own copy of the descriptor. Store actions set later on m_Pass do not reach it,
    // and the effect does not depend on the encoder's state.
    auto clear = [p]()
    {
        for (const RenderPassColorAttachment& a : p.colorAttachments)
        {
            // Sixteen bytes hold the widest plain pixel, four 32-bit channels as in RGBA32Float.
            uint8_t pixel[16];
            // The slice and level are tested again because the constructor only reported a bad one
            // and went on. PackClearColor has to succeed too; when it returns false the image
            // keeps its contents.
            if (a.texture && a.loadAction == LoadAction::Clear && a.texture->validSubresource(a.slice, a.level) &&
                PackClearColor(a.texture->pixelFormat(), a.clearColor, pixel))
                FillAttachment(a.texture.get(), a.slice, a.level, a.depthPlane, pixel,
                               LayoutOf(a.texture->pixelFormat()).bytesPerBlock);
        }
        const RenderPassDepthStencilAttachment& d = p.depthAttachment;
        const RenderPassDepthStencilAttachment& s = p.stencilAttachment;
        const bool clearDepth = d.texture && d.loadAction == LoadAction::Clear && d.texture->validSubresource(d.slice, d.level);
        const bool clearStencil = s.texture && s.loadAction == LoadAction::Clear && s.texture->validSubresource(s.slice, s.level);
        uint8_t pixel[8];
        // One texture serves as both depth and stencil attachment. FillAttachment writes whole
        // pixels, so two separate fills would overwrite each other; depth and stencil are packed
        // into one pixel and written once, and nothing is left to do afterwards.
        if (clearDepth && clearStencil && d.texture.get() == s.texture.get())
        {
            const size_t bytes = PackDepthStencil(d.texture->pixelFormat(), d.clearDepth, s.clearStencil, true, pixel);
            if (bytes)
                FillAttachment(d.texture.get(), d.slice, d.level, 0, pixel, bytes);
            return;
        }
        if (clearDepth)
        {
            const size_t bytes = PackDepthStencil(d.texture->pixelFormat(), d.clearDepth, 0, true, pixel);
            if (bytes)
                FillAttachment(d.texture.get(), d.slice, d.level, 0, pixel, bytes);
        }
        if (clearStencil && s.texture->pixelFormat() == PixelFormat::Stencil8)
        {
            const size_t bytes = PackDepthStencil(PixelFormat::Stencil8, 0, s.clearStencil, false, pixel);
            FillAttachment(s.texture.get(), s.slice, s.level, 0, pixel, bytes);
        }
    };
    record(PassText(m_Pass), clear, std::move(resources));
}

// StoreAction::Unknown marks a choice that was put off when the pass was described. It can be
// settled once: with index 0 Unknown, a first call is recorded, and a second is reported because
// the slot now holds a real action.
void RenderCommandEncoder::setColorStoreAction(StoreAction action, uint32_t index)
{
    if (!usable("setColorStoreAction:atIndex:"))
        return;
    // The index test comes first, so that the array is not read outside its bounds.
    if (index >= kMaxColorAttachments || m_Pass.colorAttachments[index].storeAction != StoreAction::Unknown)
    {
        error("setColorStoreAction:atIndex: " + U(index) + " was not deferred");
        return;
    }
    m_Pass.colorAttachments[index].storeAction = action;
    record("setColorStoreAction:atIndex: " + U(E(action)) + " " + U(index));
}

// Follows the same rule of one late choice. onEnd() reports a depth attachment whose action is
// still Unknown when the encoder ends.
void RenderCommandEncoder::setDepthStoreAction(StoreAction action)
{
    if (!usable("setDepthStoreAction:"))
        return;
    if (m_Pass.depthAttachment.storeAction != StoreAction::Unknown)
    {
        error("setDepthStoreAction: the depth store action was not deferred");
        return;
    }
    m_Pass.depthAttachment.storeAction = action;
    record("setDepthStoreAction: " + U(E(action)));
}

// Tracked apart from the depth action even when both attachments use the same texture, so if both
// were put off, both have to be set before endEncoding().
void RenderCommandEncoder::setStencilStoreAction(StoreAction action)
{
    if (!usable("setStencilStoreAction:"))
        return;
    if (m_Pass.stencilAttachment.storeAction != StoreAction::Unknown)
    {
        error("setStencilStoreAction: the stencil store action was not deferred");
        return;
    }
    m_Pass.stencilAttachment.storeAction = action;
    record("setStencilStoreAction: " + U(E(action)));
}

// Called by endEncoding() while the encoder can still record. Store actions are final at this
// point, so this is where missing ones are reported and where resolves are queued, after the
// effects that the encoder has recorded so far.
void RenderCommandEncoder::onEnd()
{
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const RenderPassColorAttachment& a = m_Pass.colorAttachments[i];
        if (!a.texture)
            continue;
        if (a.storeAction == StoreAction::Unknown)
            error("colour attachment " + U(i) + " ends with its store action unknown");
        // Both of these actions ask for a resolve; a plain Store leaves the resolve texture alone.
        const bool resolves =
            a.storeAction == StoreAction::MultisampleResolve || a.storeAction == StoreAction::StoreAndMultisampleResolve;
        if (!resolves)
            continue;
        Texture* target = a.resolveTexture.get();
        if (!target)
        {
            error("colour attachment " + U(i) + " resolves without a resolve texture");
            continue;
        }
        // The target must have the same format, a single sample and exactly the size of the pass
        // at the chosen level. The slice and level are tested before the level's size is asked
        // for. A target that fails is reported and skipped, and the next attachment is still
        // handled.
        if (target->pixelFormat() != a.texture->pixelFormat() || target->sampleCount() != 1 ||
            !target->validSubresource(a.resolveSlice, a.resolveLevel) ||
            target->levelWidth(a.resolveLevel) != m_Width || target->levelHeight(a.resolveLevel) != m_Height)
        {
            error("colour attachment " + U(i) + ": the resolve texture " + target->name() + " does not match");
            continue;
        }
        Texture* source = a.texture.get();
        // Plain copies for the lambda, so that the effect holds just the values it needs. The two
        // texture pointers stay valid through the references that the constructor gave to the
        // command buffer.
        const uint32_t slice = a.slice, level = a.level, rslice = a.resolveSlice, rlevel = a.resolveLevel;
        record("resolve: color" + U(i) + " " + Name(source) + " -> " + Name(target),
               [=]
               {
                   std::vector<uint8_t>& from = source->image(slice, level);
                   std::vector<uint8_t>& to = target->image(rslice, rlevel);
                   // Samples are stored one after another, so the front of the source is sample 0.
                   // With 4 samples of 64 bytes the source has 256 bytes and the target 64, and
                   // the smaller size copies exactly sample 0; nothing is averaged.
                   std::memcpy(to.data(), from.data(), std::min(to.size(), from.size()));
               });
    }
    if (m_Pass.depthAttachment.texture && m_Pass.depthAttachment.storeAction == StoreAction::Unknown)
        error("the depth attachment ends with its store action unknown");
    if (m_Pass.stencilAttachment.texture && m_Pass.stencilAttachment.storeAction == StoreAction::Unknown)
        error("the stencil attachment ends with its store action unknown");
    // Drops the encoder's own references. The encoder object lives as long as the command buffer
    // and would otherwise hold these objects after completion, while the buffer's list still
    // covers them until the effects have run.
    m_Pipeline.reset();
    for (auto& stage : m_Buffers)
        for (Ref<Buffer>& buffer : stage)
            buffer.reset();
}

// Binds the pipeline if its formats and sample count agree with the pass. On a mismatch the first
// problem found is reported and m_Pipeline stays as it was, so an earlier valid pipeline remains
// in use and without one the next draw is refused.
void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* state)
{
    if (!usable("setRenderPipelineState:"))
        return;
    if (!state)
    {
        error("setRenderPipelineState: nil");
        return;
    }
    const RenderPipelineDescriptor& d = state->descriptor();
    std::string problem;
    uint32_t samples = 0;
    for (int i = 0; i < kMaxColorAttachments && problem.empty(); ++i)
    {
        const Texture* texture = m_Pass.colorAttachments[i].texture.get();
        // An empty slot counts as PixelFormat::Invalid, so the pipeline must also declare Invalid
        // there. A pipeline that expects colour in a slot the pass leaves empty is a mismatch.
        const PixelFormat pass = texture ? texture->pixelFormat() : PixelFormat::Invalid;
        if (pass != d.colorAttachments[i].pixelFormat)
            problem = "colour attachment " + U(i) + " is format " + U(E(pass)) + ", the pipeline's " +
                      U(E(d.colorAttachments[i].pixelFormat));
        // The sample count comes from the first colour texture, since the pass's attachments are
        // expected to agree.
        if (texture && !samples)
            samples = texture->sampleCount();
    }
    const Texture* depth = m_Pass.depthAttachment.texture.get();
    const Texture* stencil = m_Pass.stencilAttachment.texture.get();
    if (problem.empty() && (depth ? depth->pixelFormat() : PixelFormat::Invalid) != d.depthAttachmentPixelFormat)
        problem = "the depth format differs from the pipeline's";
    if (problem.empty() && (stencil ? stencil->pixelFormat() : PixelFormat::Invalid) != d.stencilAttachmentPixelFormat)
        problem = "the stencil format differs from the pipeline's";
    // Depth supplies the sample count when the pass has no colour texture.
    if (!samples && depth)
        samples = depth->sampleCount();
    // A count of 0 means that neither a colour nor a depth texture was found, and then there is
    // nothing to compare.
    if (problem.empty() && samples && samples != d.sampleCount)
        problem = "the pass has " + U(samples) + " samples, the pipeline " + U(d.sampleCount);
    if (!problem.empty())
    {
        error("setRenderPipelineState: " + state->name() + ": " + problem);
        return;
    }
    m_Pipeline = Ref<RenderPipelineState>::Retain(state);
    // A second reference goes to the command buffer, because m_Pipeline is replaced by the next
    // call or cleared in onEnd().
    record("setRenderPipelineState: " + Name(state), {}, {Ref<Object>::Retain(state)});
}

// A null state is accepted and logged as "nil". The encoder keeps no copy, since the draw checks
// do not depend on it.
void RenderCommandEncoder::setDepthStencilState(DepthStencilState* state)
{
    if (!usable("setDepthStencilState:"))
        return;
    record("setDepthStencilState: " + Name(state), {}, {Ref<Object>::Retain(state)});
}

// Like the other plain state setters, this keeps nothing in the encoder. Draws are not rasterised
// here, so the log line is the whole result of the call.
void RenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    if (usable("setStencilReferenceValue:"))
        record("setStencilReferenceValue: " + U(value));
}

void RenderCommandEncoder::setCullMode(CullMode mode)
{
    if (usable("setCullMode:"))
        record("setCullMode: " + U(E(mode)));
}

void RenderCommandEncoder::setFrontFacingWinding(Winding winding)
{
    if (usable("setFrontFacingWinding:"))
        record("setFrontFacingWinding: " + U(E(winding)));
}

void RenderCommandEncoder::setTriangleFillMode(TriangleFillMode mode)
{
    if (usable("setTriangleFillMode:"))
        record("setTriangleFillMode: " + U(E(mode)));
}

void RenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    if (!usable("setDepthBias:slopeScale:clamp:"))
        return;
    // A stream is used because U() takes whole numbers. Default stream formatting keeps six
    // significant digits, so 0.1234567 is logged as 0.123457.
    std::ostringstream text;
    text << "setDepthBias:slopeScale:clamp: " << bias << " " << slopeScale << " " << clamp;
    record(text.str());
}

void RenderCommandEncoder::setBlendColor(float red, float green, float blue, float alpha)
{
    if (!usable("setBlendColorRed:green:blue:alpha:"))
        return;
    std::ostringstream text;
    text << "setBlendColorRed:green:blue:alpha: " << red << " " << green << " " << blue << " " << alpha;
    record(text.str());
}

// Not compared with the attachment size, in contrast to the scissor rectangle; any six values are
// logged as given.
void RenderCommandEncoder::setViewport(const Viewport& v)
{
    if (!usable("setViewport:"))
        return;
    std::ostringstream text;
    text << "setViewport: " << v.originX << " " << v.originY << " " << v.width << " " << v.height << " " << v.znear
         << " " << v.zfar;
    record(text.str());
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    if (!usable("setScissorRect:"))
        return;
    // The sums are made in 64 bits, so that a large origin plus a width cannot wrap round to a
    // small number. In an 800 x 600 pass, x 700 with width 100 reaches 800 and is accepted, while
    // width 101 is reported.
    if (uint64_t(r.x) + r.width > m_Width || uint64_t(r.y) + r.height > m_Height)
    {
        error("setScissorRect: (" + U(r.x) + ", " + U(r.y) + ", " + U(r.width) + ", " + U(r.height) +
              ") lies outside the " + U(m_Width) + " x " + U(m_Height) + " attachment");
        return;
    }
    record("setScissorRect: " + U(r.x) + " " + U(r.y) + " " + U(r.width) + " " + U(r.height));
}

// Shared test for buffer bindings; it reports the problem itself, so callers just return. A null
// buffer is allowed at any valid index and means unbinding, and its offset is not looked at.
bool RenderCommandEncoder::checkBuffer(const char* selector, const Buffer* buffer, size_t offset, uint32_t index)
{
    if (index >= kMaxBufferArguments)
    {
        error(std::string(selector) + " index " + U(index) + " is not below " + U(kMaxBufferArguments));
        return false;
    }
    // The offset must lie strictly inside: with a 256-byte buffer 255 passes and 256 does not.
    if (buffer && offset >= buffer->length())
    {
        error(std::string(selector) + " offset " + U(offset) + " is not below " + buffer->name() + "'s length " +
              U(buffer->length()));
        return false;
    }
    return true;
}

// `stage` selects the row of m_Buffers, 0 for vertex and 1 for fragment. The slot is remembered so
// that setBufferOffsetAt() can check a later offset against the bound buffer. A refused call
// leaves the old binding in place.
void RenderCommandEncoder::setBufferAt(int stage, const char* selector, Buffer* buffer, size_t offset, uint32_t index)
{
    if (!usable(selector) || !checkBuffer(selector, buffer, offset, index))
        return;
    m_Buffers[stage][index] = Ref<Buffer>::Retain(buffer);
    record(std::string(selector) + " " + Name(buffer) + " " + U(offset) + " " + U(index), {},
           {Ref<Object>::Retain(buffer)});
}

// Changes the offset of a buffer that is already bound, on devices whose profile has the feature.
// The new offset goes into the log and is not stored, while the slot keeps its buffer.
void RenderCommandEncoder::setBufferOffsetAt(int stage, const char* selector, size_t offset, uint32_t index)
{
    if (!usable(selector))
        return;
    if (!core().profile.hasSetBufferOffset)
    {
        error(std::string(selector) + " is not available on this device");
        return;
    }
    // The index is tested before the table is read, and an empty slot is refused because there is
    // no length to check the offset against.
    if (index >= kMaxBufferArguments || !m_Buffers[stage][index])
    {
        error(std::string(selector) + " index " + U(index) + " has no buffer bound");
        return;
    }
    if (!checkBuffer(selector, m_Buffers[stage][index].get(), offset, index))
        return;
    record(std::string(selector) + " " + U(offset) + " " + U(index));
}

// Works in two passes: the first checks the entries and builds the text, the second binds. If the
// third of four entries has a bad offset, no slot has changed and nothing is logged.
void RenderCommandEncoder::setBuffersAt(int stage, const char* selector, const Buffer* const* buffers,
                                        const size_t* offsets, Range range)
{
    if (!usable(selector))
        return;
    // An empty range is refused, and the end is computed in 64 bits so that a huge location cannot
    // wrap into range.
    if (range.length == 0 || uint64_t(range.location) + range.length > kMaxBufferArguments)
    {
        error(std::string(selector) + " range " + U(range.location) + "+" + U(range.length) + " is outside 0 to 30");
        return;
    }
    std::string text = std::string(selector) + " " + U(range.location) + " " + U(range.length);
    std::vector<Ref<Object>> resources;
    for (uint32_t i = 0; i < range.length; ++i)
    {
        if (!checkBuffer(selector, buffers[i], offsets[i], range.location + i))
            return;
        // Each entry becomes name@offset. A range of location 2 and length 2 produces "2 2"
        // followed by the entries for slots 2 and 3.
        text.append(" ").append(Name(buffers[i])).append("@").append(U(offsets[i]));
    }
    for (uint32_t i = 0; i < range.length; ++i)
    {
        // The interface takes pointers to const buffers, but the reference type used for the slots
        // needs a non-const one. The buffer's contents are not changed here.
        Buffer* buffer = const_cast<Buffer*>(buffers[i]);
        m_Buffers[stage][range.location + i] = Ref<Buffer>::Retain(buffer);
        resources.push_back(Ref<Object>::Retain(buffer));
    }
    record(text, {}, std::move(resources));
}

// The bytes are not kept; the log has just their length and index, so the caller may reuse the
// memory at once. A null pointer is accepted if the length is 0.
void RenderCommandEncoder::setBytesAt(const char* selector, const void* bytes, size_t length, uint32_t index)
{
    if (!usable(selector))
        return;
    if (index >= kMaxBufferArguments || length > 4096 || (length && !bytes))
    {
        error(std::string(selector) + " takes up to 4096 bytes at an index below 31");
        return;
    }
    record(std::string(selector) + " " + U(length) + " " + U(index));
}

// There is no stage parameter and no table of bound textures: the selector text alone tells vertex
// from fragment in the log. A null entry is logged as "nil", and the other textures are kept alive
// by the command buffer.
void RenderCommandEncoder::setTexturesAt(const char* selector, Texture* const* textures, Range range)
{
    if (!usable(selector))
        return;
    if (range.length == 0 || uint64_t(range.location) + range.length > kMaxTextureArguments)
    {
        error(std::string(selector) + " range " + U(range.location) + "+" + U(range.length) + " is outside 0 to 30");
        return;
    }
    std::string text = std::string(selector) + " " + U(range.location) + " " + U(range.length);
    std::vector<Ref<Object>> resources;
    for (uint32_t i = 0; i < range.length; ++i)
    {
        text += ' ';
        text += Name(textures[i]);
        resources.push_back(Ref<Object>::Retain(textures[i]));
    }
    record(text, {}, std::move(resources));
}

// Same scheme as for textures with a smaller table, whose last index is 15 by the error text.
void RenderCommandEncoder::setSamplersAt(const char* selector, SamplerState* const* samplers, Range range)
{
    if (!usable(selector))
        return;
    if (range.length == 0 || uint64_t(range.location) + range.length > kMaxSamplerArguments)
    {
        error(std::string(selector) + " range " + U(range.location) + "+" + U(range.length) + " is outside 0 to 15");
        return;
    }
    std::string text = std::string(selector) + " " + U(range.location) + " " + U(range.length);
    std::vector<Ref<Object>> resources;
    for (uint32_t i = 0; i < range.length; ++i)
    {
        text += ' ';
        text += Name(samplers[i]);
        resources.push_back(Ref<Object>::Retain(samplers[i]));
    }
    record(text, {}, std::move(resources));
}

// This group of methods maps the public calls to the shared helpers. The number 0 is the vertex
// row of m_Buffers and 1 the fragment row, and the selector string is what the log and error texts
// show, so the two must agree.
void RenderCommandEncoder::setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    setBufferAt(0, "setVertexBuffer:offset:atIndex:", buffer, offset, index);
}

void RenderCommandEncoder::setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    setBufferAt(1, "setFragmentBuffer:offset:atIndex:", buffer, offset, index);
}

void RenderCommandEncoder::setVertexBufferOffset(size_t offset, uint32_t index)
{
    setBufferOffsetAt(0, "setVertexBufferOffset:atIndex:", offset, index);
}

void RenderCommandEncoder::setFragmentBufferOffset(size_t offset, uint32_t index)
{
    setBufferOffsetAt(1, "setFragmentBufferOffset:atIndex:", offset, index);
}

void RenderCommandEncoder::setVertexBuffers(const Buffer* const* buffers, const size_t* offsets, Range range)
{
    setBuffersAt(0, "setVertexBuffers:offsets:withRange:", buffers, offsets, range);
}

void RenderCommandEncoder::setFragmentBuffers(const Buffer* const* buffers, const size_t* offsets, Range range)
{
    setBuffersAt(1, "setFragmentBuffers:offsets:withRange:", buffers, offsets, range);
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index)
{
    setBytesAt("setVertexBytes:length:atIndex:", bytes, length, index);
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index)
{
    setBytesAt("setFragmentBytes:length:atIndex:", bytes, length, index);
}

void RenderCommandEncoder::setVertexTexture(Texture* texture, uint32_t index)
{
    // The address of the parameter serves as an array of one element, which is enough because the
    // helper reads it before returning. The log line has the form of a range: index 3 is written
    // as "3 1" and then the texture's name.
    setTexturesAt("setVertexTexture:atIndex:", &texture, {index, 1});
}

void RenderCommandEncoder::setFragmentTexture(Texture* texture, uint32_t index)
{
    setTexturesAt("setFragmentTexture:atIndex:", &texture, {index, 1});
}

void RenderCommandEncoder::setVertexTextures(Texture* const* textures, Range range)
{
    setTexturesAt("setVertexTextures:withRange:", textures, range);
}

void RenderCommandEncoder::setFragmentTextures(Texture* const* textures, Range range)
{
    setTexturesAt("setFragmentTextures:withRange:", textures, range);
}

void RenderCommandEncoder::setVertexSamplerState(SamplerState* sampler, uint32_t index)
{
    setSamplersAt("setVertexSamplerState:atIndex:", &sampler, {index, 1});
}

void RenderCommandEncoder::setFragmentSamplerState(SamplerState* sampler, uint32_t index)
{
    setSamplersAt("setFragmentSamplerState:atIndex:", &sampler, {index, 1});
}

void RenderCommandEncoder::setVertexSamplerStates(SamplerState* const* samplers, Range range)
{
    setSamplersAt("setVertexSamplerStates:withRange:", samplers, range);
}

void RenderCommandEncoder::setFragmentSamplerStates(SamplerState* const* samplers, Range range)
{
    setSamplersAt("setFragmentSamplerStates:withRange:", samplers, range);
}

// Gate for the draw calls. A pipeline that setRenderPipelineState() refused was not stored, so a
// draw after such a failure also ends here unless an earlier pipeline is still bound.
bool RenderCommandEncoder::readyToDraw(const char* selector)
{
    if (!usable(selector))
        return false;
    if (!m_Pipeline)
    {
        error(std::string(selector) + " without a render pipeline state");
        return false;
    }
    return true;
}

// Start and counts are logged without a check, since a draw without an index buffer has no range
// in a buffer to test.
void RenderCommandEncoder::drawPrimitives(PrimitiveType type, uint32_t vertexStart, uint32_t vertexCount,
                                          uint32_t instanceCount)
{
    if (!readyToDraw("drawPrimitives:vertexStart:vertexCount:instanceCount:"))
        return;
    record("drawPrimitives:vertexStart:vertexCount:instanceCount: " + U(E(type)) + " " + U(vertexStart) + " " +
           U(vertexCount) + " " + U(instanceCount));
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, uint32_t indexCount, IndexType indexType,
                                                 Buffer* indexBuffer, size_t indexBufferOffset, uint32_t instanceCount)
{
    const char* selector = "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:";
    if (!readyToDraw(selector))
        return;
    const size_t indexSize = indexType == IndexType::UInt16 ? 2 : 4;
    // The null test comes first, then the alignment to the index size, then the end of the range.
    // Six UInt16 indices at offset 4 need 4 + 6 * 2 = 16 bytes; offset 3 is refused as misaligned.
    // The count is widened before multiplying, so the product is made in size_t.
    if (!indexBuffer || indexBufferOffset % indexSize != 0 ||
        indexBufferOffset + size_t(indexCount) * indexSize > indexBuffer->length())
    {
        error(std::string(selector) + " the indices lie outside " + Name(indexBuffer) + " or are misaligned");
        return;
    }
    record(std::string(selector) + " " + U(E(type)) + " " + U(indexCount) + " " + U(E(indexType)) + " " +
               Name(indexBuffer) + " " + U(indexBufferOffset) + " " + U(instanceCount),
           {}, {Ref<Object>::Retain(indexBuffer)});
}

void RenderCommandEncoder::drawPrimitivesIndirect(PrimitiveType type, Buffer* indirectBuffer, size_t indirectBufferOffset)
{
    const char* selector = "drawPrimitives:indirectBuffer:indirectBufferOffset:";
    if (!readyToDraw(selector))
        return;
    // Metal's arguments for this draw are four 32-bit values, hence 16 bytes at a multiple of 4.
    // In a 64-byte buffer 48 is the last offset that fits. The contents are not read here.
    if (!indirectBuffer || indirectBufferOffset % 4 != 0 || indirectBufferOffset + 16 > indirectBuffer->length())
    {
        error(std::string(selector) + " the arguments lie outside " + Name(indirectBuffer) + " or are misaligned");
        return;
    }
    record(std::string(selector) + " " + U(E(type)) + " " + Name(indirectBuffer) + " " + U(indirectBufferOffset), {},
           {Ref<Object>::Retain(indirectBuffer)});
}

void RenderCommandEncoder::drawIndexedPrimitivesIndirect(PrimitiveType type, IndexType indexType, Buffer* indexBuffer, size_t indexBufferOffset,
                                                 Buffer* indirectBuffer, size_t indirectBufferOffset)
{
    const char* selector = "drawIndexedPrimitives:indexType:indexBuffer:indexBufferOffset:indirectBuffer:indirectBufferOffset:";
    if (!readyToDraw(selector))
        return;
    const size_t indexSize = indexType == IndexType::UInt16 ? 2 : 4;
    // Indexed indirect arguments are five 32-bit values, 20 bytes. The index count stands in the
    // indirect buffer, which is not read, so for the index buffer just the alignment and the start
    // offset can be checked.
    if (!indexBuffer || indexBufferOffset % indexSize != 0 || indexBufferOffset > indexBuffer->length() || !indirectBuffer ||
        indirectBufferOffset % 4 != 0 || indirectBufferOffset + 20 > indirectBuffer->length())
    {
        error(std::string(selector) + " the indices or the arguments lie outside their buffers or are misaligned");
        return;
    }
    record(std::string(selector) + " " + U(E(type)) + " " + U(E(indexType)) + " " + Name(indexBuffer) + " " + U(indexBufferOffset) + " " +
               Name(indirectBuffer) + " " + U(indirectBufferOffset),
           {}, {Ref<Object>::Retain(indexBuffer), Ref<Object>::Retain(indirectBuffer)});
}

// Remembers buffer, offset and stride for drawPatches(), which checks them once the patch count is
// known. A null buffer is accepted here and reported by the draw.
void RenderCommandEncoder::setTessellationFactorBuffer(Buffer* buffer, size_t offset, size_t instanceStride)
{
    if (!usable("setTessellationFactorBuffer:offset:instanceStride:"))
        return;
    m_FactorBuffer = Ref<Buffer>::Retain(buffer);
    m_FactorOffset = offset;
    m_FactorInstanceStride = instanceStride;
    record("setTessellationFactorBuffer:offset:instanceStride: " + Name(buffer) + " " + U(offset) + " " + U(instanceStride), {},
           {Ref<Object>::Retain(buffer)});
}

void RenderCommandEncoder::setTessellationFactorScale(float scale)
{
    if (!usable("setTessellationFactorScale:"))
        return;
    std::ostringstream text;
    text << "setTessellationFactorScale: " << scale;
    record(text.str());
}

// Beyond the usual draw checks, this needs a vertex function declared with a patch attribute and a
// factor buffer that covers the requested patches. setTessellationFactorBuffer() therefore has to
// come before it.
void RenderCommandEncoder::drawPatches(uint32_t controlPoints, uint32_t patchStart, uint32_t patchCount, Buffer* patchIndexBuffer,
                                       size_t patchIndexBufferOffset, uint32_t instanceCount, uint32_t baseInstance)
{
    const char* selector = "drawPatches:patchStart:patchCount:patchIndexBuffer:patchIndexBufferOffset:instanceCount:baseInstance:";
    if (!readyToDraw(selector))
        return;
    const Function* vertex = m_Pipeline->descriptor().vertexFunction.get();
    if (vertex == nullptr || vertex->patchType() == PatchType::None)
    {
        error(std::string(selector) + " the pipeline has no post-tessellation vertex function");
        return;
    }
    // Metal stores factors as 16-bit halves: a quad has four edge and two inside factors, 12
    // bytes, and a triangle three edge and one inside factor, 8 bytes.
    const size_t perPatch = vertex->patchType() == PatchType::Quad ? 12 : 8;
    // Number of strides in front of the last instance's factors. A stride of 0 means that the
    // instances share one set, and an instance count of 0 is kept from wrapping when 1 is
    // subtracted.
    const size_t instances = instanceCount == 0 ? 0 : (m_FactorInstanceStride != 0 ? instanceCount - 1 : 0);
    // End of the last factor read. Quads with patchStart 2 and patchCount 3 need (2 + 3) * 12 = 60
    // bytes; with 4 instances and a stride of 64 that becomes 3 * 64 + 60 = 252, plus the offset.
    const size_t needed = m_FactorOffset + instances * m_FactorInstanceStride + (size_t(patchStart) + patchCount) * perPatch;
    if (!m_FactorBuffer || needed > m_FactorBuffer->length())
    {
        error(std::string(selector) + " the tessellation factors of " + U(patchCount) + " patches (" + U(perPatch) +
              " bytes each) lie outside " + Name(m_FactorBuffer.get()));
        return;
    }
    record(std::string(selector) + " " + U(controlPoints) + " " + U(patchStart) + " " + U(patchCount) + " " + Name(patchIndexBuffer) +
               " " + U(patchIndexBufferOffset) + " " + U(instanceCount) + " " + U(baseInstance),
           {}, {Ref<Object>::Retain(m_FactorBuffer.get())});
}

// ---- compute ----

ComputeCommandEncoder::ComputeCommandEncoder(std::shared_ptr<DeviceCore> core, CommandBuffer* buffer)
    : CommandEncoder(std::move(core), "ComputeCommandEncoder", buffer)
{
}

// A null state is accepted and clears the binding; the next dispatch then reports the lack of a
// pipeline.
void ComputeCommandEncoder::setComputePipelineState(ComputePipelineState* state)
{
    if (!usable("setComputePipelineState:"))
        return;
    m_Pipeline = Ref<ComputePipelineState>::Retain(state);
    record("setComputePipelineState: " + Name(state), {}, {Ref<Object>::Retain(state)});
}

// Compute has a single stage, so the table has one row. A null buffer empties the slot, and its
// offset is not checked.
void ComputeCommandEncoder::setBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    if (!usable("setBuffer:offset:atIndex:"))
        return;
    if (index >= kMaxBufferArguments || (buffer && offset >= buffer->length()))
    {
        error("setBuffer:offset:atIndex: index " + U(index) + " or offset " + U(offset) + " is out of range");
        return;
    }
    m_Buffers[index] = Ref<Buffer>::Retain(buffer);
    record("setBuffer:offset:atIndex: " + Name(buffer) + " " + U(offset) + " " + U(index), {},
           {Ref<Object>::Retain(buffer)});
}

void ComputeCommandEncoder::setBufferOffset(size_t offset, uint32_t index)
{
    if (!usable("setBufferOffset:atIndex:"))
        return;
    // The order of the tests matters: the index is checked before the table is read, and the slot
    // is known to hold a buffer before its length is asked for. The four causes share one error
    // text.
    if (!core().profile.hasSetBufferOffset || index >= kMaxBufferArguments || !m_Buffers[index] ||
        offset >= m_Buffers[index]->length())
    {
        error("setBufferOffset:atIndex: " + U(offset) + " " + U(index) + " is not possible");
        return;
    }
    record("setBufferOffset:atIndex: " + U(offset) + " " + U(index));
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, uint32_t index)
{
    if (!usable("setBytes:length:atIndex:"))
        return;
    if (index >= kMaxBufferArguments || length > 4096 || (length && !bytes))
    {
        error("setBytes:length:atIndex: takes up to 4096 bytes at an index below 31");
        return;
    }
    record("setBytes:length:atIndex: " + U(length) + " " + U(index));
}

// Unlike the render encoder, this one remembers its textures, because readyToDispatch() looks up
// the usage of those that the kernel writes.
void ComputeCommandEncoder::setTexture(Texture* texture, uint32_t index)
{
    if (!usable("setTexture:atIndex:"))
        return;
    if (index >= kMaxTextureArguments)
    {
        error("setTexture:atIndex: index " + U(index) + " is not below 31");
        return;
    }
    m_Textures[index] = Ref<Texture>::Retain(texture);
    record("setTexture:atIndex: " + Name(texture) + " " + U(index), {}, {Ref<Object>::Retain(texture)});
}

void ComputeCommandEncoder::setTextures(Texture* const* textures, Range range)
{
    if (!usable("setTextures:withRange:"))
        return;
    if (range.length == 0 || uint64_t(range.location) + range.length > kMaxTextureArguments)
    {
        error("setTextures:withRange: range " + U(range.location) + "+" + U(range.length) + " is outside 0 to 30");
        return;
    }
    std::string text = "setTextures:withRange: " + U(range.location) + " " + U(range.length);
    std::vector<Ref<Object>> resources;
    for (uint32_t i = 0; i < range.length; ++i)
    {
        // Slots can be filled while the text is built, since nothing in the loop can fail once the
        // range has been accepted.
        m_Textures[range.location + i] = Ref<Texture>::Retain(textures[i]);
        text += ' ';
        text += Name(textures[i]);
        resources.push_back(Ref<Object>::Retain(textures[i]));
    }
    record(text, {}, std::move(resources));
}

// Samplers are logged and kept alive but not stored in a table, as no dispatch check needs them.
void ComputeCommandEncoder::setSamplerStates(SamplerState* const* samplers, Range range)
{
    if (!usable("setSamplerStates:withRange:"))
        return;
    if (range.length == 0 || uint64_t(range.location) + range.length > kMaxSamplerArguments)
    {
        error("setSamplerStates:withRange: range " + U(range.location) + "+" + U(range.length) + " is outside 0 to 15");
        return;
    }
    std::string text = "setSamplerStates:withRange: " + U(range.location) + " " + U(range.length);
    std::vector<Ref<Object>> resources;
    for (uint32_t i = 0; i < range.length; ++i)
    {
        text += ' ';
        text += Name(samplers[i]);
        resources.push_back(Ref<Object>::Retain(samplers[i]));
    }
    record(text, {}, std::move(resources));
}

void ComputeCommandEncoder::setSamplerState(SamplerState* sampler, uint32_t index)
{
    if (!usable("setSamplerState:atIndex:"))
        return;
    if (index >= kMaxSamplerArguments)
    {
        error("setSamplerState:atIndex: index " + U(index) + " is not below 16");
        return;
    }
    record("setSamplerState:atIndex: " + Name(sampler) + " " + U(index), {}, {Ref<Object>::Retain(sampler)});
}

// Gate for both dispatch calls. It tests the encoder, the pipeline, the group size and then the
// usage of written textures, and stops at the first problem, so one faulty dispatch gives one
// report.
bool ComputeCommandEncoder::readyToDispatch(const char* selector, Size threads)
{
    if (!usable(selector))
        return false;
    if (!m_Pipeline)
    {
        error(std::string(selector) + " without a compute pipeline state");
        return false;
    }
    // The product is made in 64 bits so that large sizes do not wrap below the limit. A group of 8
    // x 8 x 1 is 64 threads and passes if the pipeline allows exactly 64.
    if (uint64_t(threads.width) * threads.height * threads.depth > m_Pipeline->maxTotalThreadsPerThreadgroup())
    {
        error(std::string(selector) + " more threads per group than the pipeline allows");
        return false;
    }
    // The indices come from the kernel's source text, found by WrittenTextures(), so they may lie
    // beyond the table. Such an index and an empty slot are both skipped; a bound texture must
    // have shader-write usage.
    for (uint32_t index : m_Pipeline->function()->writtenTextures())
    {
        const Texture* texture = index < kMaxTextureArguments ? m_Textures[index].get() : nullptr;
        if (texture && (texture->usage() & kTextureUsageShaderWrite) == 0)
        {
            error(std::string(selector) + " texture " + U(index) + " " + texture->name() +
                  " is written without shader-write usage");
            return false;
        }
    }
    return true;
}

void ComputeCommandEncoder::setStageInRegion(Region region)
{
    if (!usable("setStageInRegion:"))
        return;
    record("setStageInRegion: " + U(region.origin.x) + " " + U(region.origin.y) + " " + U(region.origin.z) + " " + U(region.size.width) + " " +
           U(region.size.height) + " " + U(region.size.depth));
}

// The group counts stay in the buffer and are not read here. The group size is passed directly, so
// it can be checked like that of a direct dispatch.
void ComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(Buffer* indirectBuffer, size_t offset, Size threads)
{
    const char* selector = "dispatchThreadgroupsWithIndirectBuffer:indirectBufferOffset:threadsPerThreadgroup:";
    if (!readyToDispatch(selector, threads))
        return;
    // Three 32-bit group counts take 12 bytes: in a 16-byte buffer offset 4 is the last that fits.
    if (!indirectBuffer || offset % 4 != 0 || offset + 12 > indirectBuffer->length())
    {
        error(std::string(selector) + " the arguments lie outside " + Name(indirectBuffer) + " or are misaligned");
        return;
    }
    record(std::string(selector) + " " + Name(indirectBuffer) + " " + U(offset) + " " + U(threads.width) + " " + U(threads.height) + " " +
               U(threads.depth),
           {}, {Ref<Object>::Retain(indirectBuffer)});
}

void ComputeCommandEncoder::dispatchThreadgroups(Size groups, Size threads)
{
    const char* selector = "dispatchThreadgroups:threadsPerThreadgroup:";
    if (!readyToDispatch(selector, threads))
        return;
    record(std::string(selector) + " " + U(groups.width) + " " + U(groups.height) + " " + U(groups.depth) + " " +
           U(threads.width) + " " + U(threads.height) + " " + U(threads.depth));
}

// ---- blit ----

BlitCommandEncoder::BlitCommandEncoder(std::shared_ptr<DeviceCore> core, CommandBuffer* buffer)
    : CommandEncoder(std::move(core), "BlitCommandEncoder", buffer)
{
}

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination,
                                        size_t destinationOffset, size_t size)
{
    const char* selector = "copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size:";
    if (!usable(selector))
        return;
    if (!source || !destination || sourceOffset + size > source->length() ||
        destinationOffset + size > destination->length())
    {
        error(std::string(selector) + " the range lies outside a buffer");
        return;
    }
    // The bytes are read when the buffer executes, so data written to the source after this call
    // but before execution is what gets copied. memmove allows source and destination ranges to
    // overlap within one buffer.
    record(std::string(selector) + " " + Name(source) + " " + U(sourceOffset) + " " + Name(destination) + " " +
               U(destinationOffset) + " " + U(size),
           [=] { std::memmove(destination->gpuBytes() + destinationOffset, source->gpuBytes() + sourceOffset, size); },
           {Ref<Object>::Retain(source), Ref<Object>::Retain(destination)});
}

namespace
{
// Short-circuit order protects the calls: null first, then the slice and level, then the level's
// size. On a level 64 wide, x 60 with width 4 fits and width 5 does not. An empty size passes, so
// callers that cannot handle one test for it themselves.
bool RegionInside(const Texture* texture, uint32_t slice, uint32_t level, Origin origin, Size size)
{
    return texture && texture->validSubresource(slice, level) &&
           uint64_t(origin.x) + size.width <= texture->levelWidth(level) &&
           uint64_t(origin.y) + size.height <= texture->levelHeight(level) &&
           uint64_t(origin.z) + size.depth <= texture->levelDepth(level);
}

// Bytes the linear layout of `size` takes with the given pitches.
size_t LinearBytes(PixelFormat format, Size size, size_t bytesPerRow, size_t bytesPerImage)
{
    // Counts rows of blocks, not of pixels, so compressed formats work too. Width and height must
    // not be 0, or this would divide by zero.
    const size_t rows = BytesPerImage(format, size.width, size.height) / BytesPerRow(format, size.width);
    // The last row and the last image count with the bytes they really use, not with their full
    // pitch. For 4 bytes per pixel, 10 x 3 x 1 and a row pitch of 64 this gives 0 + 2 * 64 + 40 =
    // 168. The depth must be at least 1.
    return (size.depth - 1) * bytesPerImage + (rows - 1) * bytesPerRow + BytesPerRow(format, size.width);
}
} // namespace

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, size_t sourceBytesPerRow,
                                        size_t sourceBytesPerImage, Size sourceSize, Texture* destination,
                                        uint32_t destinationSlice, uint32_t destinationLevel, Origin destinationOrigin)
{
    const char* selector = "copyFromBuffer:sourceOffset:sourceBytesPerRow:sourceBytesPerImage:sourceSize:toTexture:"
                           "destinationSlice:destinationLevel:destinationOrigin:";
    if (!usable(selector))
        return;
    // The size tests have to stand before LinearBytes(), which divides and subtracts, and
    // RegionInside() before sampleCount(), because it also rejects a null destination.
    if (!source || sourceSize.width == 0 || sourceSize.height == 0 || sourceSize.depth == 0 ||
        !RegionInside(destination, destinationSlice, destinationLevel, destinationOrigin, sourceSize) ||
        destination->sampleCount() > 1 ||
        sourceOffset + LinearBytes(destination->pixelFormat(), sourceSize, sourceBytesPerRow, sourceBytesPerImage) >
            source->length())
    {
        error(std::string(selector) + " the copy lies outside " + Name(source) + " or " + Name(destination));
        return;
    }
    const Region region{destinationOrigin, sourceSize};
    record(std::string(selector) + " " + Name(source) + " " + U(sourceOffset) + " " + Name(destination) + " " +
               U(destinationSlice) + " " + U(destinationLevel),
           [=]
           {
               std::vector<uint8_t>& image = destination->image(destinationSlice, destinationLevel);
               const uint8_t* from = source->gpuBytes() + sourceOffset;
               const FormatLayout layout = LayoutOf(destination->pixelFormat());
               // Two widths are in play: imageRow is the pitch of the whole level in the texture,
               // while rowBytes further down covers the copied region alone.
               const size_t imageRow = BytesPerRow(destination->pixelFormat(), destination->levelWidth(destinationLevel));
               const size_t imageBytes = BytesPerImage(destination->pixelFormat(), destination->levelWidth(destinationLevel),
                                                       destination->levelHeight(destinationLevel));
               const size_t rowBytes = BytesPerRow(destination->pixelFormat(), region.size.width);
               const size_t rows = BytesPerImage(destination->pixelFormat(), region.size.width, region.size.height) / rowBytes;
               for (uint32_t z = 0; z < region.size.depth; ++z)
                   for (size_t row = 0; row < rows; ++row)
                   {
                       // Position of this row in the image, with pixel origins turned into blocks.
                       // With 4 bytes per pixel, a level 16 x 16 and origin (4, 2, 0), row 1
                       // starts at (2 + 1) * 64 + 4 * 4 = 208. In a format with 4 x 4 blocks of 8
                       // bytes, x 8 adds 8 / 4 * 8 = 16.
                       const size_t at = (region.origin.z + z) * imageBytes +
                                         (region.origin.y / layout.blockHeight + row) * imageRow +
                                         region.origin.x / layout.blockWidth * size_t(layout.bytesPerBlock);
                       // A row that would run past the end of the image is skipped.
                       if (at + rowBytes <= image.size())
                           std::memcpy(image.data() + at, from + z * sourceBytesPerImage + row * sourceBytesPerRow,
                                       rowBytes);
                   }
           },
           {Ref<Object>::Retain(source), Ref<Object>::Retain(destination)});
}

// Mirror of the copy into a texture: the same position arithmetic applies to the source, and the
// caller's pitches to the destination. Bytes in the buffer between the end of a row and the next
// pitch are not touched.
void BlitCommandEncoder::copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, Buffer* destination,
                                         size_t destinationOffset, size_t destinationBytesPerRow,
                                         size_t destinationBytesPerImage)
{
    const char* selector = "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toBuffer:"
                           "destinationOffset:destinationBytesPerRow:destinationBytesPerImage:";
    if (!usable(selector))
        return;
    // The range test protects the destination here, as the effect writes into the buffer without
    // checking again.
    if (!destination || sourceSize.width == 0 || sourceSize.height == 0 || sourceSize.depth == 0 ||
        !RegionInside(source, sourceSlice, sourceLevel, sourceOrigin, sourceSize) || source->sampleCount() > 1 ||
        destinationOffset + LinearBytes(source->pixelFormat(), sourceSize, destinationBytesPerRow,
                                        destinationBytesPerImage) > destination->length())
    {
        error(std::string(selector) + " the copy lies outside " + Name(source) + " or " + Name(destination));
        return;
    }
    record(std::string(selector) + " " + Name(source) + " " + U(sourceSlice) + " " + U(sourceLevel) + " " +
               Name(destination) + " " + U(destinationOffset),
           [=]
           {
               const std::vector<uint8_t>& image = source->image(sourceSlice, sourceLevel);
               uint8_t* to = destination->gpuBytes() + destinationOffset;
               const FormatLayout layout = LayoutOf(source->pixelFormat());
               const size_t imageRow = BytesPerRow(source->pixelFormat(), source->levelWidth(sourceLevel));
               const size_t imageBytes = BytesPerImage(source->pixelFormat(), source->levelWidth(sourceLevel),
                                                       source->levelHeight(sourceLevel));
               const size_t rowBytes = BytesPerRow(source->pixelFormat(), sourceSize.width);
               const size_t rows = BytesPerImage(source->pixelFormat(), sourceSize.width, sourceSize.height) / rowBytes;
               for (uint32_t z = 0; z < sourceSize.depth; ++z)
                   for (size_t row = 0; row < rows; ++row)
                   {
                       const size_t at = (sourceOrigin.z + z) * imageBytes +
                                         (sourceOrigin.y / layout.blockHeight + row) * imageRow +
                                         sourceOrigin.x / layout.blockWidth * size_t(layout.bytesPerBlock);
                       if (at + rowBytes <= image.size())
                           std::memcpy(to + z * destinationBytesPerImage + row * destinationBytesPerRow,
                                       image.data() + at, rowBytes);
                   }
           },
           {Ref<Object>::Retain(source), Ref<Object>::Retain(destination)});
}

// Copies raw blocks without conversion. The formats may differ as long as their blocks have the
// same size, so RGBA8Unorm bytes can go into an RGBA8Unorm_sRGB texture and arrive unchanged.
void BlitCommandEncoder::copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, Texture* destination,
                                         uint32_t destinationSlice, uint32_t destinationLevel,
                                         Origin destinationOrigin)
{
    const char* selector = "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:"
                           "destinationSlice:destinationLevel:destinationOrigin:";
    if (!usable(selector))
        return;
    if (!RegionInside(source, sourceSlice, sourceLevel, sourceOrigin, sourceSize) ||
        !RegionInside(destination, destinationSlice, destinationLevel, destinationOrigin, sourceSize) ||
        LayoutOf(source->pixelFormat()).bytesPerBlock != LayoutOf(destination->pixelFormat()).bytesPerBlock ||
        source->sampleCount() != destination->sampleCount())
    {
        error(std::string(selector) + " " + Name(source) + " and " + Name(destination) +
              " do not match or the region lies outside one");
        return;
    }
    record(std::string(selector) + " " + Name(source) + " " + U(sourceSlice) + " " + U(sourceLevel) + " " +
               Name(destination) + " " + U(destinationSlice) + " " + U(destinationLevel),
           [=]
           {
               const PixelFormat format = source->pixelFormat();
               const FormatLayout layout = LayoutOf(format);
               const std::vector<uint8_t>& from = source->image(sourceSlice, sourceLevel);
               std::vector<uint8_t>& to = destination->image(destinationSlice, destinationLevel);
               // Source and destination have their own row and image pitches, because the two
               // levels can differ in size even though the region is the same.
               const size_t fromRow = BytesPerRow(format, source->levelWidth(sourceLevel));
               const size_t toRow = BytesPerRow(format, destination->levelWidth(destinationLevel));
               const size_t fromImage = BytesPerImage(format, source->levelWidth(sourceLevel), source->levelHeight(sourceLevel));
               const size_t toImage = BytesPerImage(format, destination->levelWidth(destinationLevel),
                                                    destination->levelHeight(destinationLevel));
               const size_t rowBytes = BytesPerRow(format, sourceSize.width);
               const size_t rows = BytesPerImage(format, sourceSize.width, sourceSize.height) / rowBytes;
               for (uint32_t z = 0; z < sourceSize.depth; ++z)
                   for (size_t row = 0; row < rows; ++row)
                   {
                       const size_t a = (sourceOrigin.z + z) * fromImage + (sourceOrigin.y / layout.blockHeight + row) * fromRow +
                                        sourceOrigin.x / layout.blockWidth * size_t(layout.bytesPerBlock);
                       const size_t b = (destinationOrigin.z + z) * toImage +
                                        (destinationOrigin.y / layout.blockHeight + row) * toRow +
                                        destinationOrigin.x / layout.blockWidth * size_t(layout.bytesPerBlock);
                       // Both ends are checked against their images before the row is copied, and
                       // a row that does not fit in one of them is left out.
                       if (a + rowBytes <= from.size() && b + rowBytes <= to.size())
                           std::memcpy(to.data() + b, from.data() + a, rowBytes);
                   }
           },
           {Ref<Object>::Retain(source), Ref<Object>::Retain(destination)});
}

// The fill happens at execution, in order with the other effects, so a copy recorded earlier still
// sees the old bytes. A length of 0 is accepted inside the buffer and changes nothing.
void BlitCommandEncoder::fillBuffer(Buffer* buffer, Range range, uint8_t value)
{
    if (!usable("fillBuffer:range:value:"))
        return;
    if (!buffer || uint64_t(range.location) + range.length > buffer->length())
    {
        error("fillBuffer:range:value: the range lies outside " + Name(buffer));
        return;
    }
    record("fillBuffer:range:value: " + Name(buffer) + " " + U(range.location) + " " + U(range.length) + " " + U(value),
           [=] { std::memset(buffer->gpuBytes() + range.location, value, range.length); },
           {Ref<Object>::Retain(buffer)});
}

namespace
{
// How Downsample() treats a pixel: as independent bytes, as 32-bit floats, or as a block that is
// copied and not averaged.
enum class Lanes { Bytes, Floats, Nearest };

// Channel order and count do not matter for the choice, since each byte or float is averaged with
// those at the same position. RGBA and BGRA can therefore share one case.
Lanes LanesOf(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::A8Unorm: case PixelFormat::R8Unorm: case PixelFormat::R8Unorm_sRGB:
    case PixelFormat::RG8Unorm: case PixelFormat::RG8Unorm_sRGB:
    case PixelFormat::RGBA8Unorm: case PixelFormat::RGBA8Unorm_sRGB:
    case PixelFormat::BGRA8Unorm: case PixelFormat::BGRA8Unorm_sRGB:
        return Lanes::Bytes;
    case PixelFormat::R32Float: case PixelFormat::RG32Float: case PixelFormat::RGBA32Float:
        return Lanes::Floats;
    default:
        return Lanes::Nearest;
    }
}

// One level from the one above it: each pixel the mean of its 2 x 2 (x 2 for
// 3D) source pixels, clamped at odd edges; formats other than 8-bit unorm
// and 32-bit float take the first source pixel.
void Downsample(Texture* t, uint32_t slice, uint32_t level)
{
    const PixelFormat format = t->pixelFormat();
    const size_t pixel = LayoutOf(format).bytesPerBlock;
    const Lanes lanes = LanesOf(format);
    // Reads level - 1, so `level` must be at least 1 and the level above must already hold its
    // final contents.
    const uint32_t sw = t->levelWidth(level - 1), sh = t->levelHeight(level - 1), sd = t->levelDepth(level - 1);
    const uint32_t w = t->levelWidth(level), h = t->levelHeight(level), d = t->levelDepth(level);
    const std::vector<uint8_t>& from = t->image(slice, level - 1);
    std::vector<uint8_t>& to = t->image(slice, level);
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                uint8_t* out = to.data() + ((size_t(z) * h + y) * w + x) * pixel;
                // The two source columns for x, limited to the last one. When the source is 1
                // wide, x 0 gives columns 0 and 0, so the same pixel counts twice and the mean
                // stays right. A source 5 wide has a target 2 wide, and x 1 reads columns 2 and 3.
                const uint32_t xs[2] = {std::min(2 * x, sw - 1), std::min(2 * x + 1, sw - 1)};
                const uint32_t ys[2] = {std::min(2 * y, sh - 1), std::min(2 * y + 1, sh - 1)};
                const uint32_t zs[2] = {std::min(2 * z, sd - 1), std::min(2 * z + 1, sd - 1)};
                // A source one plane deep is read once per pixel position and a deeper one twice,
                // which sets the divisor below to 4 or 8.
                const uint32_t depthTaps = sd > 1 ? 2 : 1;
                // Turns tap numbers of 0 or 1 into the address of a source pixel by way of the
                // clamped coordinates.
                auto at = [&](uint32_t i, uint32_t j, uint32_t k)
                { return from.data() + ((size_t(zs[k]) * sh + ys[j]) * sw + xs[i]) * pixel; };
                if (lanes == Lanes::Nearest)
                {
                    std::memcpy(out, at(0, 0, 0), pixel);
                    continue;
                }
                // Channels per pixel. RG32Float has 8 bytes and so 2 floats, while RGBA8Unorm has
                // 4 separate bytes.
                const size_t count = lanes == Lanes::Bytes ? pixel : pixel / 4;
                for (size_t lane = 0; lane < count; ++lane)
                {
                    double sum = 0;
                    for (uint32_t k = 0; k < depthTaps; ++k)
                        for (uint32_t j = 0; j < 2; ++j)
                            for (uint32_t i = 0; i < 2; ++i)
                            {
                                if (lanes == Lanes::Bytes)
                                    sum += at(i, j, k)[lane];
                                else
                                {
                                    float f;
                                    // Copied with memcpy because the image is an array of bytes,
                                    // and reading a float through a cast pointer would break the
                                    // aliasing rules.
                                    std::memcpy(&f, at(i, j, k) + lane * 4, 4);
                                    sum += f;
                                }
                            }
                    // Bytes 10, 20, 30 and 41 add up to 101, the mean is 25.25 and 25 is stored. A
                    // mean of bytes cannot exceed 255, so the conversion back to a byte fits.
                    const double mean = sum / (4 * depthTaps);
                    if (lanes == Lanes::Bytes)
                        out[lane] = static_cast<uint8_t>(std::lround(mean));
                    else
                    {
                        const float f = static_cast<float>(mean);
                        std::memcpy(out + lane * 4, &f, 4);
                    }
                }
            }
}
} // namespace

// Accepts single-sampled colour textures in formats that are not compressed. Formats that cannot
// be averaged here still pass and get their levels by picking a pixel.
void BlitCommandEncoder::generateMipmaps(Texture* texture)
{
    if (!usable("generateMipmapsForTexture:"))
        return;
    if (!texture || LayoutOf(texture->pixelFormat()).compressed || LayoutOf(texture->pixelFormat()).depth ||
        LayoutOf(texture->pixelFormat()).stencil || texture->sampleCount() > 1)
    {
        error("generateMipmapsForTexture: " + Name(texture) + " is no filterable colour texture");
        return;
    }
    record("generateMipmapsForTexture: " + Name(texture),
           [=]
           {
               // Levels are built upwards from 1 because each one is computed from the level
               // before it. Level 0 is not changed, and a texture with a single level is left as
               // it is.
               for (uint32_t slice = 0; slice < texture->sliceCount(); ++slice)
                   for (uint32_t level = 1; level < texture->mipmapLevelCount(); ++level)
                       Downsample(texture, slice, level);
           },
           {Ref<Object>::Retain(texture)});
}

// Adds a line to the log and has no effect on memory.
void BlitCommandEncoder::synchronizeResource(Object* resource)
{
    if (usable("synchronizeResource:"))
        record("synchronizeResource: " + Name(resource));
}

// ---- libraries ----

Library::Library(std::shared_ptr<DeviceCore> core, std::vector<Entry> entries)
    : Object(std::move(core), "Library"), m_Entries(std::move(entries))
{
}

// Each call builds a new Function from the first entry with this name and copies the parsed data
// into it. An unknown name gives a null reference without an error report, so callers have to test
// the result.
Ref<Function> Library::newFunction(const std::string& name)
{
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
        {
            Function* function = new Function(sharedCore(), entry.name, entry.type, entry.written);
            function->m_PatchType = entry.patchType;
            function->m_PatchControlPoints = entry.patchControlPoints;
            function->m_Attributes = entry.attributes;
            return Ref<Function>::Adopt(function);
        }
    return nullptr;
}

// Names come in the order of the source text, and a name that was declared twice appears twice.
std::vector<std::string> Library::functionNames() const
{
    std::vector<std::string> names;
    for (const Entry& entry : m_Entries)
        names.push_back(entry.name);
    return names;
}

namespace
{
bool IdentifierChar(char c)
{
    // The cast is needed because isalnum() is undefined for negative values, which a plain char
    // can have for bytes outside ASCII.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Returns the position after the identifier that starts at `at`, or `at` itself if none starts
// there. The first test refuses to begin in the middle of a word, so "vertex" inside "myvertex" is
// not found.
size_t ScanIdentifier(const std::string& text, size_t at)
{
    if (at > 0 && IdentifierChar(text[at - 1]))
        return at;
    if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) || !IdentifierChar(text[at]))
        return at;
    while (at < text.size() && IdentifierChar(text[at]))
        ++at;
    return at;
}

// Takes a type as one run of characters, such as "metal::float4" or "patch_control_point<In>". It
// stops at a space or a comma, so a type with spaces between its angle brackets is cut off there.
size_t ScanType(const std::string& text, size_t at)
{
    while (at < text.size() && (IdentifierChar(text[at]) || text[at] == ':' || text[at] == '<' || text[at] == '>'))
        ++at;
    return at;
}

// May return text.size(), so callers test the position before reading the character.
size_t SkipSpaces(const std::string& text, size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// The texture indices of a kernel's parameters declared with write or
// read-write access ("texture2d<half, access::write> t [[texture(1)]]"); the
// parameter list starts at the parenthesis `open`.
std::vector<std::string> Parameters(const std::string& text, size_t open)
{
    // Starts with one empty entry, so the result has at least one element even for an empty
    // parameter list.
    std::vector<std::string> parameters(1);
    // `parens` starts at 1 because the opening parenthesis has already been passed.
    int parens = 1, angles = 0;
    for (size_t at = open + 1; at < text.size() && parens > 0; ++at)
    {
        const char c = text[at];
        parens += c == '(' ? 1 : c == ')' ? -1 : 0;
        angles += c == '<' ? 1 : c == '>' ? -1 : 0;
        if (parens == 0)
            break;
        // A comma separates parameters only outside nested parentheses and angle brackets. In
        // "texture2d<half, access::write> t [[texture(1)]], uint2 p" the first comma belongs to
        // the type and the second splits, which gives two parameters.
        if (c == ',' && parens == 1 && angles == 0)
            parameters.emplace_back();
        else
            parameters.back() += c;
    }
    return parameters;
}

// Splits the parameter list and keeps the texture index of those parameters whose text names write
// or read-write access. The result feeds the usage check in readyToDispatch().
std::vector<uint32_t> WrittenTextures(const std::string& text, size_t open)
{
    const std::vector<std::string> parameters = Parameters(text, open);
    std::vector<uint32_t> written;
    for (const std::string& parameter : parameters)
    {
        if (parameter.find("access::write") == std::string::npos &&
            parameter.find("access::read_write") == std::string::npos)
            continue;
        const size_t attribute = parameter.find("[[");
        // The search starts at "[[", so that the "texture" in a type such as texture2d is not
        // taken for the attribute. A step that finds nothing passes npos on, and a single test at
        // the end covers the three searches.
        const size_t texture = attribute == std::string::npos ? attribute : parameter.find("texture", attribute);
        const size_t index = texture == std::string::npos ? texture : parameter.find('(', texture);
        if (index == std::string::npos)
            continue;
        const size_t digits = SkipSpaces(parameter, index + 1);
        // Literal numbers alone are understood. "[[texture(1)]]" gives 1, while an index written
        // as a named constant is skipped.
        if (digits < parameter.size() && std::isdigit(static_cast<unsigned char>(parameter[digits])))
            written.push_back(static_cast<uint32_t>(std::strtoul(parameter.c_str() + digits, nullptr, 10)));
    }
    return written;
}
// Maps a scalar or vector type name to a DataType. Names with more behind the scalar than one
// digit from 2 to 4 give None: "float4x4" leaves "4x4" and matches nothing.
DataType DataTypeOfName(const std::string& name)
{
    struct Scalar
    {
        const char* name;
        DataType first;
    };
    static const Scalar kScalars[] = {{"float", DataType::Float}, {"half", DataType::Half},     {"int", DataType::Int},
                                      {"uint", DataType::UInt},   {"short", DataType::Short},   {"ushort", DataType::UShort},
                                      {"char", DataType::Char},   {"uchar", DataType::UChar}};
    for (const Scalar& scalar : kScalars)
    {
        const size_t length = std::strlen(scalar.name);
        if (name.compare(0, length, scalar.name) != 0)
            continue;
        const std::string rest = name.substr(length);
        if (rest.empty())
            return scalar.first;
        // Relies on DataType listing a scalar and its vectors of 2, 3 and 4 in direct sequence.
        // For "float3" the offset is '3' - '1' = 2 from DataType::Float. Values put in between
        // would break this mapping.
        if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '4')
            return static_cast<DataType>(static_cast<uint32_t>(scalar.first) + static_cast<uint32_t>(rest[0] - '1'));
    }
    return DataType::None;
}

// The index N of an "[[attribute(N)]]" in `text`, or -1.
int64_t AttributeIndex(const std::string& text)
{
    // Looks for the bracket, the word and the parenthesis in turn, each from the last find.
    // "float3 p [[attribute(2)]]" gives 2, and a member with another attribute such as position
    // gives -1.
    const size_t open = text.find("[[");
    const size_t word = open == std::string::npos ? open : text.find("attribute", open);
    const size_t paren = word == std::string::npos ? word : text.find('(', word);
    if (paren == std::string::npos)
        return -1;
    const size_t digits = SkipSpaces(text, paren + 1);
    if (digits >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digits])))
        return -1;
    return std::strtoll(text.c_str() + digits, nullptr, 10);
}

// The members of "struct <name> { ... };" as "<type> <name> [[...]]" texts.
std::vector<std::string> StructMembers(const std::string& text, const std::string& name)
{
    for (size_t at = text.find("struct"); at != std::string::npos; at = text.find("struct", at + 6))
    {
        // Accepts "struct" as a whole word. In "structure" the scan runs further than 6
        // characters, and in "mystruct" it does not start, so neither is equal to at + 6.
        if (ScanIdentifier(text, at) != at + 6)
            continue;
        size_t cursor = SkipSpaces(text, at + 6);
        const size_t nameEnd = ScanIdentifier(text, cursor);
        // The lengths are compared as well as the characters, which makes the name an exact match.
        // "VertexIn" must not be found when "VertexInput" is asked for.
        if (text.compare(cursor, nameEnd - cursor, name) != 0 || nameEnd - cursor != name.size())
            continue;
        cursor = SkipSpaces(text, nameEnd);
        // Without a brace this is a use of the type or a forward declaration, and the search goes
        // on to the next "struct".
        if (cursor >= text.size() || text[cursor] != '{')
            continue;
        const size_t close = text.find('}', cursor);
        if (close == std::string::npos)
            return {};
        std::vector<std::string> members;
        std::istringstream body(text.substr(cursor + 1, close - cursor - 1));
        std::string member;
        // Splitting at semicolons leaves the white space after the last member as a piece of its
        // own, which is dropped. Leading white space is cut off because AddStructAttributes()
        // expects the type at position 0.
        while (std::getline(body, member, ';'))
            if (member.find_first_not_of(" \t\r\n") != std::string::npos)
                members.push_back(member.substr(member.find_first_not_of(" \t\r\n")));
        return members;
    }
    return {};
}

// The type in "patch_control_point<T>", or empty.
std::string ControlPointType(const std::string& type)
{
    const std::string prefix = "patch_control_point<";
    // An empty type fails the prefix comparison, so back() is not called on an empty string.
    if (type.compare(0, prefix.size(), prefix) != 0 || type.back() != '>')
        return {};
    return type.substr(prefix.size(), type.size() - prefix.size() - 1);
}

// Appends the numbered members of a struct in their order of declaration. A member of type
// patch_control_point<T> is not an attribute itself; the members of T are added in its place,
// marked as control-point data. If the struct is not in the text, nothing is added.
void AddStructAttributes(const std::string& text, const std::string& name, bool patchData, bool controlPointData,
                         std::vector<FunctionAttribute>& attributes, int depth)
{
    for (const std::string& member : StructMembers(text, name))
    {
        const size_t typeEnd = ScanType(member, 0);
        const std::string type = member.substr(0, typeEnd);
        const std::string controlPoints = ControlPointType(type);
        if (!controlPoints.empty())
        {
            // Goes down one level at most. The nested call runs at depth 1 and does not descend
            // again, so a struct that refers to itself this way cannot recurse without end.
            if (depth == 0)
                AddStructAttributes(text, controlPoints, false, true, attributes, depth + 1);
            continue;
        }
        const int64_t index = AttributeIndex(member);
        if (index < 0)
            continue;
        const size_t nameStart = SkipSpaces(member, typeEnd);
        FunctionAttribute attribute;
        // The name is the identifier after the type: in "float4 colour [[attribute(1)]]" the type
        // ends at 6 and the name runs from 7 to 13.
        attribute.name = member.substr(nameStart, ScanIdentifier(member, nameStart) - nameStart);
        attribute.attributeIndex = static_cast<uint32_t>(index);
        attribute.attributeType = DataTypeOfName(type);
        attribute.isPatchData = patchData;
        attribute.isPatchControlPointData = controlPointData;
        attributes.push_back(std::move(attribute));
    }
}

// The attributes of a vertex function's "[[stage_in]]" parameter, whose
// parameter list starts at the parenthesis `open`.
std::vector<FunctionAttribute> StageInputAttributes(const std::string& text, size_t open, bool postTessellation)
{
    // Handles the first parameter marked stage_in and then stops. The result stays empty when
    // there is none, as in a vertex function that reads its data from buffers.
    std::vector<FunctionAttribute> attributes;
    for (const std::string& parameter : Parameters(text, open))
    {
        const size_t attribute = parameter.find("[[");
        if (attribute == std::string::npos || parameter.find("stage_in", attribute) == std::string::npos)
            continue;
        const size_t start = SkipSpaces(parameter, 0);
        const std::string type = parameter.substr(start, ScanType(parameter, start) - start);
        const std::string controlPoints = ControlPointType(type);
        // With the control points as the parameter itself, the members of their struct are
        // control-point data. Otherwise the struct's members count as patch data if the function
        // is post-tessellation, and only then is depth 0 passed, which allows one step into a
        // nested control-point type.
        if (!controlPoints.empty())
            AddStructAttributes(text, controlPoints, false, true, attributes, 1);
        else
            AddStructAttributes(text, type, postTessellation, false, attributes, postTessellation ? 0 : 1);
        break;
    }
    return attributes;
}

// The "[[patch(quad, 4)]]" attribute ending just before `declaration`, if any.
void PatchAttribute(const std::string& text, size_t declaration, PatchType& type, int64_t& controlPoints)
{
    // Walks back over white space from the keyword, since the attribute stands in front of it.
    // Without a match both outputs keep the values they came in with, so the caller's defaults
    // mean "no patch".
    size_t end = declaration;
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (end < 2 || text.compare(end - 2, 2, "]]") != 0)
        return;
    // The nearest "[[" to the left belongs to this attribute; earlier ones belong to other
    // declarations.
    const size_t open = text.rfind("[[", end - 2);
    if (open == std::string::npos)
        return;
    const std::string attribute = text.substr(open + 2, end - 2 - (open + 2));
    size_t at = SkipSpaces(attribute, 0);
    if (attribute.compare(at, 5, "patch") != 0)
        return;
    at = SkipSpaces(attribute, at + 5);
    if (at >= attribute.size() || attribute[at] != '(')
        return;
    at = SkipSpaces(attribute, at + 1);
    // Reads the patch shape and moves past the word to the optional count. "[[patch(quad, 16)]]"
    // gives Quad and 16, "[[patch(triangle)]]" gives Triangle and leaves the count alone, and
    // another word leaves both outputs unchanged.
    if (attribute.compare(at, 4, "quad") == 0)
        type = PatchType::Quad, at += 4;
    else if (attribute.compare(at, 8, "triangle") == 0)
        type = PatchType::Triangle, at += 8;
    else
        return;
    at = SkipSpaces(attribute, at);
    if (at < attribute.size() && attribute[at] == ',')
        controlPoints = std::strtoll(attribute.c_str() + at + 1, nullptr, 10);
}
} // namespace

Ref<Library> Device::newLibrary(const std::string& source, std::string* error)
{
    // Goes through the other overload, so these compilations appear in compiledLibraries() too.
    return newLibrary(source, CompileOptions(), error);
}

// Returns a copy taken under the lock. Failed compilations are in the list as well, and
// `succeeded` is set to true only for those that got past the scan for #error.
std::vector<LibraryCompilation> Device::compiledLibraries() const
{
    std::lock_guard<std::mutex> lock(core().registryMutex);
    return core().compilations;
}

// Builds a library by scanning text; the shader code itself is not compiled. A first pass goes
// through the lines for #error and #warning, a second finds the entry points. On success `error`
// receives the warnings, so callers must judge by the returned reference and not by whether the
// text is empty.
Ref<Library> Device::newLibrary(const std::string& source, const CompileOptions& options, std::string* error)
{
    LibraryCompilation compilation;
    compilation.source = source;
    compilation.options = options;
    std::istringstream lines(source);
    std::string line;
    std::string warnings;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 6, "#error") == 0)
        {
            if (error)
                *error = "program_source:" + std::to_string(number) + ": error:" + line.substr(first + 6);
            // The failed attempt is stored before returning, which keeps a record of each source
            // that was submitted.
            std::lock_guard<std::mutex> lock(core().registryMutex);
            core().compilations.push_back(std::move(compilation));
            return nullptr;
        }
        if (first != std::string::npos && line.compare(first, 8, "#warning") == 0)
            warnings += (warnings.empty() ? "" : "\n") + ("program_source:" + std::to_string(number) + ": warning:" + line.substr(first + 8));
    }
    if (error)
        *error = warnings;
    compilation.succeeded = true;
    {
        // The inner scope releases the registry lock before the source is parsed, so other threads
        // need not wait for that.
        std::lock_guard<std::mutex> lock(core().registryMutex);
        core().compilations.push_back(std::move(compilation));
    }
    std::vector<Library::Entry> entries;
    for (size_t at = 0; at < source.size();)
    {
        const size_t word = ScanIdentifier(source, at);
        // No identifier starts here, so step one character. Inside a word this continues until the
        // word is over, because ScanIdentifier() does not begin in the middle of one.
        if (word == at)
        {
            ++at;
            continue;
        }
        const std::string kind = source.substr(at, word - at);
        // Set before the tests that follow, so a `continue` in them resumes right after this word.
        // It also fixes the position from which the start of the keyword is computed below.
        at = word;
        if (kind != "vertex" && kind != "fragment" && kind != "kernel")
            continue;
        // <kind> <type> <name> (
        size_t cursor = SkipSpaces(source, word);
        const size_t typeEnd = ScanType(source, cursor);
        if (typeEnd == cursor)
            continue;
        cursor = SkipSpaces(source, typeEnd);
        const size_t nameEnd = ScanIdentifier(source, cursor);
        if (nameEnd == cursor)
            continue;
        const size_t open = SkipSpaces(source, nameEnd);
        // Requires the shape of a function, as in "vertex VOut vmain(". The same words without a
        // parenthesis after the name are not an entry point.
        if (open >= source.size() || source[open] != '(')
            continue;
        Library::Entry entry;
        entry.name = source.substr(cursor, nameEnd - cursor);
        entry.type = kind == "vertex" ? FunctionType::Vertex : kind == "fragment" ? FunctionType::Fragment
                                                                                  : FunctionType::Kernel;
        if (entry.type == FunctionType::Kernel)
            entry.written = WrittenTextures(source, open);
        if (entry.type == FunctionType::Vertex)
        {
            // `at` stands just behind the keyword, so subtracting its length gives the keyword's
            // start, where the backward search for a patch attribute begins. This has to come
            // before the next line, which depends on the patch type found.
            PatchAttribute(source, at - kind.size(), entry.patchType, entry.patchControlPoints);
            entry.attributes = StageInputAttributes(source, open, entry.patchType != PatchType::None);
        }
        entries.push_back(std::move(entry));
        // Continues at the parameter list, past the function's name, so that the name is not
        // scanned as a keyword.
        at = open;
    }
    return Ref<Library>::Adopt(new Library(sharedCore(), std::move(entries)));
}
} // namespace mtl
