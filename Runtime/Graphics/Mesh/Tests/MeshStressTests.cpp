/*
 * Runs four threads that read and release shared mesh records while the main thread keeps
 * rewriting the mesh they came from. Each edit fills the positions with one value, and a reference
 * to the resulting record goes through a locked queue to whichever thread pops it. A record that a
 * holder still keeps must not change under it, so mixed values in one record mean an edit wrote
 * into shared data. Closing the queue ends the threads, and the totals are compared after they are
 * joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

namespace
{
constexpr uint32_t kStressVertexCount = 64;

// References handed from the main thread (where draw records are made) to
// the holders that read and release them.
class SharedRecordQueue
{
public:
    // The caller's reference travels with the pointer: the queue neither adds nor releases one, so
    // whoever pops the record has to release it.
    void Push(SharedMeshData* record)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Records.push_back(record);
        }
        m_Ready.notify_one();
    }
    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Closed = true;
        }
        // Several threads may be waiting with nothing left to pop, and each has to wake to see the
        // flag.
        m_Ready.notify_all();
    }
    // Null once closed and empty.
    SharedMeshData* Pop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Ready.wait(lock, [this] { return m_Closed || !m_Records.empty(); });
        // Closing alone does not end the pops: records still queued are handed out first, so their
        // references are released too.
        if (m_Records.empty())
            return nullptr;
        SharedMeshData* record = m_Records.front();
        m_Records.pop_front();
        return record;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<SharedMeshData*> m_Records;
    bool m_Closed = false;
};

// Every position of a record the main thread wrote holds the same value.
bool RecordIsConsistent(const SharedMeshData& record)
{
    const VertexData& data = record.m_VertexData;
    if (data.GetVertexCount() != kStressVertexCount || data.GetData() == nullptr)
        return false;
    const uint32_t stride = data.GetStream(0).stride;
    float first;
    std::memcpy(&first, data.GetData(), sizeof(first));
    for (uint32_t v = 0; v < kStressVertexCount; ++v)
        for (int k = 0; k < 3; ++k)
        {
            float value;
            // Reads three floats at the start of each vertex. After the edit with i = 7, all 64 *
            // 3 of them have to be 7.
            std::memcpy(&value, data.GetData() + size_t{stride} * v + k * sizeof(float), sizeof(value));
            if (value != first)
                return false;
        }
    return true;
}
} // namespace

TEST_F(MeshTest, HoldersOnSeveralThreadsReadAndReleaseWhileTheMainThreadEdits)
{
    Mesh& mesh = NewMesh();
    std::vector<Vector3f> positions(kStressVertexCount, Vector3f(0, 0, 0));
    mesh.SetVertices(positions.data(), kStressVertexCount);

    SharedRecordQueue queue;
    std::atomic<int> inconsistent{0};
    std::atomic<int> released{0};
    std::vector<std::thread> holders;
    for (int t = 0; t < 4; ++t)
        holders.emplace_back(
            [&]
            {
                while (SharedMeshData* record = queue.Pop())
                {
                    // A second holder of the same record on this thread.
                    record->AddRef();
                    if (!RecordIsConsistent(*record))
                        inconsistent.fetch_add(1);
                    record->Release();
                    // The first release pairs with the AddRef above, the second gives up the
                    // reference that came through the queue. The record may be gone after it and
                    // must not be touched.
                    record->Release();
                    released.fetch_add(1);
                }
            });

    const int kEdits = 2000;
    for (int i = 0; i < kEdits; ++i)
    {
        std::fill(positions.begin(), positions.end(), Vector3f(static_cast<float>(i), static_cast<float>(i), static_cast<float>(i)));
        mesh.SetVertices(positions.data(), kStressVertexCount);
        queue.Push(mesh.AcquireSharedMeshData());
        if (i % 3 == 0)
            queue.Push(mesh.AcquireSharedMeshData());
    }
    queue.Close();
    for (std::thread& holder : holders)
        holder.join();

    EXPECT_EQ(0, inconsistent.load());
    // i % 3 == 0 holds for 0, 3, ... 1998, which is 667 edits, so 2000 + 667 = 2667 references
    // were handed out.
    EXPECT_EQ(kEdits + (kEdits + 2) / 3, released.load());
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
}
