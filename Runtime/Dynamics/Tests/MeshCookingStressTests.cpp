#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{
bool SameParams(const physkit::CookingParams& a, const physkit::CookingParams& b)
{
    return a.weldVertices == b.weldVertices && a.meshCookingHint == b.meshCookingHint && a.disableCleanMesh == b.disableCleanMesh;
}
} // namespace

// The loading thread builds a mesh's collision meshes with the default
// options while the main thread cooks another to bytes and builds a collider's
// mesh with options of its own: each cook runs with its own parameters (the
// bytes are those a cook alone gives) and the kit's cooking parameters are
// the ones set before, once both are done.
TEST_F(PhysicsFixture, CooksOnTheLoadingAndTheMainThreadAtOnceEachUseTheirOwnParameters)
{
    MakeManager();
    physkit::Cooking& cooking = *GetKitCooking();
    const physkit::CookingParams before = cooking.GetParams();
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    CubeGeometry(positions, indices);
    Mesh* meshes[2];
    for (Mesh*& mesh : meshes)
    {
        mesh = Make<Mesh>();
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        ASSERT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true, 0));
    }
    dynamic_array<uint8_t> alone(kMemTempAlloc);
    ASSERT_TRUE(CookMeshToBytes(*meshes[1], false, alone));
    ASSERT_FALSE(alone.empty());

    constexpr int kRounds = 300;
    std::atomic<int> ready{0};
    std::atomic<int> built{0};
    int differentBytes = 0;
    std::thread loading([&] {
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round)
        {
            void* kitMesh = CreateKitMeshWithOptions(*meshes[0], round % 2 == 0, kMeshCookingDefault, Matrix4x4f::identity, 0);
            built.fetch_add(kitMesh != nullptr ? 1 : 0);
            if (round % 2 == 0)
                static_cast<physkit::ConvexMesh*>(kitMesh)->Release();
            else
                static_cast<physkit::TriangleMesh*>(kitMesh)->Release();
        }
    });
    ready.fetch_add(1);
    while (ready.load() < 2)
        std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(CookMeshToBytes(*meshes[1], false, bytes));
        differentBytes += bytes.size() == alone.size() && std::memcmp(bytes.data(), alone.data(), bytes.size()) == 0 ? 0 : 1;
        void* kitMesh = CreateKitMeshWithOptions(*meshes[1], false, 0, Matrix4x4f::identity, 0);
        ASSERT_NE(kitMesh, nullptr);
        static_cast<physkit::TriangleMesh*>(kitMesh)->Release();
    }
    loading.join();
    EXPECT_EQ(built.load(), kRounds);
    EXPECT_EQ(differentBytes, 0);
    EXPECT_TRUE(SameParams(cooking.GetParams(), before));
}
