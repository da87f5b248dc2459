#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "Host/iOS/Clock.h"
#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/EAGL.h"
#include "Host/iOS/FrameSink.h"
#include "Host/iOS/GLPlatform.h"
#include "Host/iOS/RunLoop.h"

// The platform stand-in's per-frame costs, each beside its baseline in the
// same run: a display-link tick against calling the target directly and
// against the same tick's work in a plain loop, and the frame sink's readback
// against glReadPixels alone.

namespace
{

__attribute__((noinline)) void EmptyDisplayLinkTarget(ios::DisplayLink* link)
{
    benchmark::DoNotOptimize(link);
}

void BM_DisplayLinkTarget_BareCall(benchmark::State& state)
{
    void (*volatile target)(ios::DisplayLink*) = &EmptyDisplayLinkTarget;
    for (auto _ : state)
        target(nullptr);
}
BENCHMARK(BM_DisplayLinkTarget_BareCall);

// One run-loop pass per iteration: virtual time moves on one tick and the link fires once.
void BM_DisplayLinkTick_VirtualClock(benchmark::State& state)
{
    ios::RunLoop& runLoop = ios::RunLoop::Main();
    runLoop.Reset();
    ios::Clock::Main().SetTickRate(60.0);
    ios::Clock::Main().UseVirtualTime();
    int64_t fired = 0;
    ios::Ref<ios::DisplayLink> link = ios::MakeRef<ios::DisplayLink>([&fired](ios::DisplayLink& l) {
        EmptyDisplayLinkTarget(&l);
        ++fired;
    });
    link->AddToRunLoop(runLoop, ios::kCommonRunLoopModes);
    for (auto _ : state)
        runLoop.RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
    link->Invalidate();
    runLoop.Reset();
    if (fired != state.iterations())
        state.SkipWithError("the link did not fire once per tick");
}
BENCHMARK(BM_DisplayLinkTick_VirtualClock);

// Baseline doing a tick's own work in a plain loop: the bare call above does
// none of it. As the run loop's once-through does: a pass (the dispatch queue
// looked at under its lock, the link's next fire time against the clock),
// virtual time moved on to the next tick, and a second pass firing the link
// through its std::function target, which takes the tick's time and the next
// tick's index.
void BM_DisplayLinkTick_PlainPassLoopBaseline(benchmark::State& state)
{
    std::mutex queueLock;
    std::deque<std::function<void()>> queue;
    const double rate = 60.0;
    double now = 0.0;
    int64_t nextTick = 1;
    double timestamp = 0.0;
    int64_t fired = 0;
    std::function<void(double)> target = [&fired](double)
    {
        EmptyDisplayLinkTarget(nullptr);
        ++fired;
    };
    auto pass = [&]
    {
        bool didWork;
        {
            const std::lock_guard<std::mutex> guard(queueLock);
            didWork = !queue.empty();
        }
        const int64_t tick = static_cast<int64_t>(std::floor(now * rate + 1e-6));
        if (static_cast<double>(nextTick) / rate <= now + 1e-6 && tick >= nextTick)
        {
            timestamp = static_cast<double>(tick) / rate;
            nextTick = tick + 1;
            target(timestamp);
            didWork = true;
        }
        return didWork;
    };
    for (auto _ : state)
    {
        if (!pass())
        {
            now = static_cast<double>(static_cast<int64_t>(std::floor(now * rate + 1e-6)) + 1) / rate;
            pass();
        }
        benchmark::DoNotOptimize(timestamp);
    }
    if (fired != state.iterations())
        state.SkipWithError("the plain loop did not fire once per tick");
}
BENCHMARK(BM_DisplayLinkTick_PlainPassLoopBaseline);

constexpr int kFrameWidth = 750;
constexpr int kFrameHeight = 1334;

// A 750×1334 layer's renderbuffer, cleared, bound to a framebuffer of a
// current ES 3 context.
class ReadbackFixture
{
public:
    ReadbackFixture() : m_Previous(ios::EAGLContext::Current())
    {
        m_Context = ios::EAGLContext::Create(ios::kEAGLRenderingAPIOpenGLES3);
        if (!m_Context || !ios::EAGLContext::SetCurrent(m_Context.Get()))
            return;
        m_Layer = ios::MakeRef<ios::EAGLLayer>();
        m_Layer->SetBounds(ios::Rect(0, 0, 375, 667));
        m_Layer->SetContentsScale(2.0);
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, m_Layer.Get());
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        m_Ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~ReadbackFixture()
    {
        if (m_Context)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_Framebuffer);
            glDeleteRenderbuffers(1, &m_Renderbuffer);
        }
        // The context current before (the program's GL device's, once a GL
        // benchmark made it) is current again: the GL benchmarks after
        // this one draw on it.
        ios::EAGLContext::SetCurrent(m_Previous);
    }
    bool Ready() const { return m_Ready; }
    GLuint Renderbuffer() const { return m_Renderbuffer; }

private:
    ios::EAGLContext* m_Previous;
    ios::Ref<ios::EAGLContext> m_Context;
    ios::Ref<ios::EAGLLayer> m_Layer;
    GLuint m_Renderbuffer = 0;
    GLuint m_Framebuffer = 0;
    bool m_Ready = false;
};

void BM_Readback750x1334_GlReadPixels(benchmark::State& state)
{
    ReadbackFixture fixture;
    if (!fixture.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    for (auto _ : state)
    {
        glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_Readback750x1334_GlReadPixels)->Unit(benchmark::kMillisecond);

void BM_Readback750x1334_FrameSink(benchmark::State& state)
{
    ReadbackFixture fixture;
    if (!fixture.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    ios::FrameImage image;
    for (auto _ : state)
    {
        ios::FrameSink::ReadRenderbuffer(fixture.Renderbuffer(), kFrameWidth, kFrameHeight, &image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.pixels.size()));
}
BENCHMARK(BM_Readback750x1334_FrameSink)->Unit(benchmark::kMillisecond);

} // namespace
