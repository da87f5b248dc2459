/*
 * Prepares sprite render nodes on the main thread while a second thread reads them, for 150 frames
 * over eight sprites. One mutex-guarded pointer carries each frame's queue across: the main thread
 * sets it, the reader walks the nodes and sets it back to null, and the main thread waits for that
 * before it clears the queue. In between, sprites are edited and deleted, so the references held
 * by the node records must keep the data alive. Bad reads are counted and checked after the reader
 * has joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/Tests/SpriteRendererNodesTestSupport.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"

namespace
{
class SpriteRendererNodesStress : public SpriteTest
{
protected:
    // The caller has to delete the sprite, because it is not put in any list of the fixture here.
    Sprite* NewSprite(Texture2D& texture)
    {
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        sprite->Initialize(texture, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false, 1, -1,
                           nullptr, nullptr, false);
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return sprite;
    }
};

// Each frame the main thread prepares nodes and hands them to a render
// thread, then edits or destroys their sprites while the render thread reads
// what the draws read of every node; the records must keep whole meshes and
// the buffers of the upload they were taken from.
TEST_F(SpriteRendererNodesStress, RenderThreadReadsNodesWhileTheirSpritesAreEditedAndDestroyed)
{
    Seam<SpriteRendererSourceServices>::ScopedOverride spriteRendererSourceServicesSeam;
    spriteRendererSourceServicesSeam->lookup = &FindTestSpriteRenderer;
    TestBufferStore store(m_Device);
    Texture2D& texture = MakeTexture(8, 8, [](int, int) { return 255; });
    constexpr int kSprites = 8;
    constexpr int kFrames = 150;
    std::vector<Sprite*> sprites;
    std::vector<std::unique_ptr<TestSpriteRenderer>> renderers;
    for (int i = 0; i < kSprites; ++i)
    {
        sprites.push_back(NewSprite(texture));
        renderers.push_back(std::make_unique<TestSpriteRenderer>());
        renderers.back()->sprite = sprites.back();
    }

    std::mutex mutex;
    std::condition_variable wake;
    const RenderNodeQueue* pending = nullptr;
    int framesRead = 0;
    bool done = false;
    std::atomic<int> bad{0};

    std::thread renderThread([&] {
        for (;;)
        {
            const RenderNodeQueue* queue = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return done || pending != nullptr; });
                // A frame still pending is read even if done is set; with none left, the wake-up
                // can only mean done.
                if (pending == nullptr)
                    return;
                queue = pending;
            }
            for (uint32_t n = 0; n < queue->GetNodes().size(); ++n)
            {
                const SpriteNodeData& record = *static_cast<const SpriteNodeData*>(queue->GetNode(n).typeData);
                const SharedMeshData& mesh = *record.mesh;
                // Adding up every float makes the reader touch the whole vertex data, not just its
                // counts.
                float sum = 0.0f;
                const VertexData& data = mesh.m_VertexData;
                for (uint32_t b = 0; b < data.GetDataSize() / sizeof(float); ++b)
                    sum += reinterpret_cast<const float*>(data.GetData())[b];
                // A full-rect sprite has 4 vertices and 6 indices of 2 bytes each, hence 12 bytes.
                // The test sum != sum holds for NaN alone.
                if (data.GetVertexCount() != 4 || mesh.m_IndexBuffer.size() != 12 || mesh.m_SubMeshes.size() != 1 ||
                    record.buffers->m_IndexBuffer == nullptr || record.buffers->m_VertexStreams[0].buffer == nullptr || sum != sum)
                    ++bad;
            }
            {
                // The pointer is cleared after the last read of the queue, since the main thread
                // takes the raised count as leave to release the nodes.
                std::lock_guard<std::mutex> lock(mutex);
                pending = nullptr;
                ++framesRead;
            }
            wake.notify_all();
        }
    });

    for (int frame = 0; frame < kFrames; ++frame)
    {
        std::vector<SceneNode> sceneNodes(kSprites);
        std::vector<int32_t> indices;
        for (int i = 0; i < kSprites; ++i)
        {
            sceneNodes[static_cast<size_t>(i)].renderer = renderers[static_cast<size_t>(i)].get();
            indices.push_back(i);
        }
        RenderNodeQueue queue(kMemRenderer);
        queue.GetNodes().resize_uninitialized(kSprites);
        PrepareRenderNodesData data;
        PrepareRenderNodesContext context(queue, &data);
        context.indices = indices.data();
        context.end = kSprites;
        context.sceneNodes = sceneNodes.data();
        PrepareSpriteRenderNodes(context);
        // The reader goes by the size of the node list, which was set without initialising it, so
        // every slot must have been filled before the hand-over.
        ASSERT_EQ(kSprites, context.outputIndex);
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = &queue;
        }
        wake.notify_all();

        // Meanwhile: edit one sprite in place, re-upload another and destroy
        // and remake a third.
        Sprite& edited = *sprites[static_cast<size_t>(frame % kSprites)];
        // The node prepared above still refers to the old mesh and buffers; the sprite gets a mesh
        // of its own and then uploads into new buffers.
        edited.GetRenderData().UnshareMeshData();
        edited.GetRenderData().SetDirty();
        edited.PrepareRenderData(true);
        // An offset of 3 modulo 8 never meets the edited sprite: frame 6 edits sprite 6 and
        // replaces sprite 1.
        const size_t replaced = static_cast<size_t>((frame + 3) % kSprites);
        Object::DeleteInstance(sprites[replaced]);
        sprites[replaced] = NewSprite(texture);
        // The renderer holds a plain pointer, so it must be moved to the new sprite before the
        // next frame prepares it.
        renderers[replaced]->sprite = sprites[replaced];

        {
            // The queue and its scene nodes are locals of this iteration and have to outlive the
            // read.
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return framesRead == frame + 1; });
        }
        queue.Clear(false);
    }
    {
        // Changing done under the mutex keeps the reader from missing it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    wake.notify_all();
    renderThread.join();
    EXPECT_EQ(0, bad.load());
    for (Sprite* sprite : sprites)
        Object::DeleteInstance(sprite);
    EXPECT_TRUE(store.live.empty()) << "every buffer set went with its last holder";
}
} // namespace
