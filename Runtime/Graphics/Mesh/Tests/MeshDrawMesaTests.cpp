#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/MesaCoverageTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// A mesh made with its setters, uploaded through the mesh upload and drawn
// through its draw set-up on the OpenGL ES device over Mesa's software
// driver: the pixels it covers are exactly those of its shape.
namespace
{
constexpr int kMeshDrawSize = 16;

void MeshDrawSquare(int x0, int y0, int x1, int y1, Vector3f corners[4])
{
    MesaCoverageSquare(kMeshDrawSize, x0, y0, x1, y1, corners);
}

class MeshDrawMesaTest : public GLESDeviceSuite<MeshDrawMesaTest>
{
protected:
    void BeforeDevice() override { EnsureMeshClassesForTests(); }
    void SetUp() override
    {
        GLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        device = m_Session.device;
        InstallMeshGpuUpload();
    }
    void TearDown() override
    {
        target.End();
        UninstallMeshGpuUpload();
        GLESDeviceSuite::TearDown();
    }

    // Clears, draws sub-mesh 0 of the record and answers the covered pixels
    // as "x,y" (rows from the bottom).
    std::vector<std::string> DrawRecord(const MeshDrawData& record)
    {
        target.Clear();
        MeshVertexStreams streams;
        SubMeshDrawRange range{};
        EXPECT_TRUE(Mesh::PrepareSubMeshDraw(streams, range, *device, record, 1u << kVertexChannelPosition, 0, 0));
        EXPECT_EQ(kPrimitiveTriangles, range.topology) << "no tessellation stage: quads go as their triangles";
        device->DrawBuffers(streams.indexBuffer, 2, streams.streams, static_cast<int>(streams.streamCount), &range, 1, streams.vertexDecl);
        return target.CoveredPixels();
    }
    static std::vector<std::string> SquarePixels(int x0, int y0, int x1, int y1)
    {
        return MesaCoverageTarget::SquarePixels(x0, y0, x1, y1);
    }

    MesaCoverageTarget target;
    GfxDeviceGLES* device = nullptr;
};

TEST_F(MeshDrawMesaTest, AQuadsMeshCoversExactlyItsPixelsAndAnOldRecordDrawsTheOldShape)
{
    if (Stopped())
        return;
    ASSERT_TRUE(target.Begin(*device, kMeshDrawSize, kMesaCoverageProgram, sizeof(kMesaCoverageProgram), "Tests/MeshDraw"));

    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetName("Square");
    Vector3f corners[4];
    MeshDrawSquare(4, 4, 12, 12, corners);
    mesh->SetVertices(corners, 4);
    const uint32_t quad[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 0, kPrimitiveQuads, true, 0));
    mesh->UploadMeshData();
    MeshDrawData before;
    Mesh::AcquireDrawData(before, *mesh, nullptr, nullptr, nullptr);
    EXPECT_EQ(DrawRecord(before), SquarePixels(4, 4, 12, 12));

    // An edit after the record was taken: the record still draws the old
    // square, a record of the uploaded edit draws the new one.
    MeshDrawSquare(1, 9, 6, 15, corners);
    mesh->SetVertices(corners, 4);
    EXPECT_EQ(DrawRecord(before), SquarePixels(4, 4, 12, 12));
    before.Release();
    mesh->UploadMeshData();
    MeshDrawData after;
    Mesh::AcquireDrawData(after, *mesh, nullptr, nullptr, nullptr);
    EXPECT_EQ(DrawRecord(after), SquarePixels(1, 9, 6, 15));
    after.Release();

    Object::DeleteInstance(mesh);
    target.End();
}
} // namespace
