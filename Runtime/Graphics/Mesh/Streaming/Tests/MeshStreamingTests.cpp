#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshHooks.h"
#include "Runtime/Graphics/Mesh/Streaming/MeshAsyncUploadRequest.h"
#include "Runtime/Graphics/Mesh/Streaming/MeshStreamingModule.h"
#include "Runtime/Graphics/Mesh/Tests/MeshGpuTestSupport.h"
#include "Runtime/Graphics/Texture/AsyncTextureUpload.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
// Streamed meshes on a recording device: the file reader, the upload manager
// and the device's forced uploads, and the module's own start-up and
// shut-down.
class MeshStreamingTest : public MeshGpuTest
{
protected:
    void SetUp() override
    {
        MeshGpuTest::SetUp();
        m_Caps = GetGraphicsCaps();
        InitializeAsyncReadManager();
        CreateAsyncUploadManager();
        AsyncTextureUpload::InstallServices();
        RegisterMeshStreamingModule(m_Registration);
        for (ModuleRegistration::Function fill : m_Registration.GetSeamFills())
            fill();
    }
    void TearDown() override
    {
        MeshGpuTest::TearDown();
        for (ModuleRegistration::Function shutdown : m_Registration.GetShutdowns())
            shutdown();
        AsyncTextureUpload::RemoveServices();
        DestroyAsyncUploadManager();
        CleanupAsyncReadManager();
        GetGraphicsCaps() = m_Caps;
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }

    std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = ::testing::TempDir() + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        m_Files.push_back(path);
        return path;
    }

    // A mesh of four vertices and six indices whose vertex bytes go to a
    // resource file after a 16-byte header: the mesh keeps its layout, not
    // its bytes, as a loaded streamed mesh does. The file's vertex bytes are
    // left in storedBytes.
    Mesh& NewStreamedMesh(const char* fileName, bool halfNormals, bool keepIndices, std::vector<uint8_t>& storedBytes)
    {
        Mesh& mesh = NewMesh("Streamed");
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0.5f, 1}, {0, 0, -1}, {1, 0, 0}};
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        if (halfNormals)
            mesh.SetChannelFormat(kVertexChannelNormal, kVertexFormatFloat16, 3);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles, true, 0);
        mesh.SetKeepIndices(keepIndices);
        VertexData& vertices = mesh.GetSharedMeshData().m_VertexData;
        storedBytes.assign(vertices.GetData(), vertices.GetData() + vertices.GetDataSize());
        std::vector<uint8_t> file(16, 0xEE);
        file.insert(file.end(), storedBytes.begin(), storedBytes.end());
        const std::string path = WriteFile(fileName, file);
        vertices.Deallocate();
        mesh.GetStreamData().path = path.c_str();
        mesh.GetStreamData().offset = 16;
        mesh.GetStreamData().size = static_cast<uint32_t>(storedBytes.size());
        return mesh;
    }

    // Starts the mesh's streamed upload as the loading thread does: the read
    // is queued, and the finish in AwakeAfterLoad drives it to its end.
    static void StartStreamedUpload(Mesh& mesh)
    {
        mesh.AwakeFromLoadThreaded();
        ASSERT_NE(mesh.GetAsyncUploadRequest(), nullptr);
    }

    static std::vector<uint8_t> MeshIndexBytes()
    {
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        std::vector<uint8_t> bytes(sizeof(indices));
        std::memcpy(bytes.data(), indices, sizeof(indices));
        return bytes;
    }

    GraphicsCaps m_Caps;
    ModuleRegistration m_Registration{"VeltoMeshStreaming"};
    std::vector<std::string> m_Files;
};

TEST_F(MeshStreamingTest, TheModuleFillsTheMeshAndUploadManagerSeamsAndTheShutDownEmptiesThem)
{
    EXPECT_NE(GetMeshStreamedUploadServices().start, nullptr);
    EXPECT_NE(GetMeshStreamedUploadServices().finish, nullptr);
    EXPECT_NE(GetAsyncUploadObjectServices().meshUploadHandle, nullptr);
    EXPECT_EQ(MeshAsyncUploadRequest::GetPooledCount(), 32);
    for (ModuleRegistration::Function shutdown : m_Registration.GetShutdowns())
        shutdown();
    EXPECT_EQ(GetMeshStreamedUploadServices().start, nullptr);
    EXPECT_EQ(GetAsyncUploadObjectServices().meshUploadHandle, nullptr);
    EXPECT_EQ(MeshAsyncUploadRequest::GetAllocatedCount(), 0);
    for (ModuleRegistration::Function fill : m_Registration.GetSeamFills())
        fill();
}

// The file's bytes reach the buffers as they are when the device takes the
// stored formats; the index buffer gets the mesh's indices; the mesh's CPU
// indices go with the request unless the mesh keeps them.
TEST_F(MeshStreamingTest, AStreamedMeshGetsBuffersOfItsFileBytesAndItsIndices)
{
    for (const bool keepIndices : {false, true})
    {
        SCOPED_TRACE(keepIndices ? "keeps its indices" : "does not keep its indices");
        std::vector<uint8_t> stored;
        Mesh& mesh = NewStreamedMesh(keepIndices ? "kept.resS" : "freed.resS", false, keepIndices, stored);
        MeshLogCapture log;
        StartStreamedUpload(mesh);
        EXPECT_EQ(mesh.GetVertexData().GetData(), nullptr) << "the mesh never holds the streamed bytes";
        mesh.AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(mesh.GetAsyncUploadRequest(), nullptr);

        const MeshBuffers& buffers = mesh.GetMeshBuffers();
        const GfxBuffer* vertexBuffer = buffers.m_VertexStreams[0].buffer;
        ASSERT_NE(vertexBuffer, nullptr);
        EXPECT_EQ(buffers.m_VertexStreams[0].stride, 24u);
        EXPECT_EQ(journal.BytesOf(vertexBuffer), stored);
        EXPECT_EQ(journal.NameOf(vertexBuffer).empty(), false);
        ASSERT_NE(buffers.m_IndexBuffer, nullptr);
        EXPECT_EQ(journal.BytesOf(buffers.m_IndexBuffer), MeshIndexBytes());
        EXPECT_NE(buffers.m_VertexFormat, nullptr);
        EXPECT_EQ(mesh.GetDirtyFlags() & (Mesh::kDirtyVertexData | Mesh::kDirtyIndexData), 0);
        EXPECT_EQ(mesh.GetIndexBuffer().size(), keepIndices ? 12u : 0u);
        EXPECT_EQ(MeshAsyncUploadRequest::GetPooledCount(), 32) << "the request went back to the pool";
        const std::vector<std::string> lines = journal.Take();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "name " + journal.NameOf(vertexBuffer) + " Streamed"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "name " + journal.NameOf(buffers.m_IndexBuffer) + " Streamed"), lines.end());
    }
}

// Half-float normals on a device without them are widened to floats on the
// way: the buffer holds the converted vertices, the mesh the adapted layout.
TEST_F(MeshStreamingTest, StoredFormatsTheDeviceLacksAreConvertedBeforeTheBuffersAreFilled)
{
    std::vector<uint8_t> stored;
    Mesh& mesh = NewStreamedMesh("half.resS", true, true, stored);
    ASSERT_EQ(stored.size(), 4u * (12 + 6));
    GetGraphicsCaps().vertexFormatDimensions[kVertexFormatFloat16] = 0;
    StartStreamedUpload(mesh);
    mesh.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(mesh.GetVertexData().GetChannel(kVertexChannelNormal).format, kVertexFormatFloat);
    const GfxBuffer* vertexBuffer = mesh.GetMeshBuffers().m_VertexStreams[0].buffer;
    ASSERT_NE(vertexBuffer, nullptr);
    const std::vector<float> values = journal.ValuesOf<float>(vertexBuffer);
    ASSERT_EQ(values.size(), 4u * 6);
    const float expected[4][6] = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0.5f, 1}, {1, 1, 0, 0, 0, -1}, {0, 1, 0, 1, 0, 0}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(values[v * 6 + c], expected[v][c]) << "vertex " << v << " component " << c;
}

// A file that cannot be read, or that holds fewer bytes than the stored
// layout describes, fails the request: the error is logged once, at the
// finish, and the mesh has no buffers and stays dirty.
TEST_F(MeshStreamingTest, AnUnreadableOrShortStreamLogsOnceAndInstallsNoBuffers)
{
    struct Case
    {
        const char* name;
        bool missingFile;
        uint32_t size;
    };
    const Case cases[] = {{"missing file", true, 0}, {"short stream", false, 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stored;
        Mesh& mesh = NewStreamedMesh(c.missingFile ? "missing.resS" : "short.resS", false, false, stored);
        if (c.missingFile)
            mesh.GetStreamData().path = (::testing::TempDir() + "no-such-file.resS").c_str();
        else
            mesh.GetStreamData().size = c.size;
        MeshLogCapture log;
        StartStreamedUpload(mesh);
        mesh.AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_EQ(log.Count(kLogTypeError, "Failed loading async data for mesh"), 1u);
        const MeshBuffers& buffers = mesh.GetMeshBuffers();
        EXPECT_EQ(buffers.m_VertexStreams[0].buffer, nullptr);
        EXPECT_EQ(buffers.m_IndexBuffer, nullptr);
        EXPECT_EQ(mesh.GetDirtyFlags() & (Mesh::kDirtyVertexData | Mesh::kDirtyIndexData), Mesh::kDirtyVertexData | Mesh::kDirtyIndexData);
        EXPECT_EQ(MeshAsyncUploadRequest::GetPooledCount(), 32);
    }
}

// A mesh without indices still gets an index buffer, of size 0.
TEST_F(MeshStreamingTest, AMeshWithoutIndicesGetsAnEmptyIndexBuffer)
{
    std::vector<uint8_t> stored;
    Mesh& mesh = NewStreamedMesh("noindices.resS", false, true, stored);
    mesh.GetSharedMeshData().m_IndexBuffer.clear_dealloc();
    StartStreamedUpload(mesh);
    mesh.AwakeAfterLoad(kAwakeLoadedFromDisk);
    ASSERT_NE(mesh.GetMeshBuffers().m_IndexBuffer, nullptr);
    EXPECT_EQ(mesh.GetMeshBuffers().m_IndexBuffer->GetBufferSize(), 0u);
    EXPECT_NE(mesh.GetMeshBuffers().m_VertexStreams[0].buffer, nullptr);
}

// More requests at once than the pool holds come from the heap and all join
// the pool when released.
TEST_F(MeshStreamingTest, RequestsBeyondThePoolJoinItWhenReleased)
{
    std::vector<MeshAsyncUploadRequest*> taken;
    for (int i = 0; i < 33; ++i)
        taken.push_back(MeshAsyncUploadRequest::Take());
    EXPECT_EQ(MeshAsyncUploadRequest::GetPooledCount(), 0);
    EXPECT_EQ(MeshAsyncUploadRequest::GetAllocatedCount(), 33);
    for (MeshAsyncUploadRequest* request : taken)
        MeshAsyncUploadRequest::Release(*request);
    EXPECT_EQ(MeshAsyncUploadRequest::GetPooledCount(), 33);
    EXPECT_EQ(MeshAsyncUploadRequest::GetAllocatedCount(), 33);
}
} // namespace
