#pragma once

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/InstancingState.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

// Test nodes whose callbacks record what they draw, an instancing layout a
// test describes, and a fixture with a node queue, a material and one-pass
// shaders on a recording device.
namespace RenderLoopTesting
{
// What the test node callbacks saw, in order: 'D' draw, 'S' second draw,
// 'M' multi-draw (with its draw count).
struct BatcherCall
{
    char kind;
    uint32_t nodeIndex;
    uint32_t count;
};
inline std::vector<BatcherCall> s_BatcherCalls;
inline std::vector<RenderNodeBatch> s_Batches;
inline std::vector<uint8_t> s_BatchFlags;
inline std::vector<Vector4f> s_InstanceValues;

inline void RecordDraw(const RenderNodeQueue&, uint32_t nodeIndex, uint32_t, int32_t)
{
    s_BatcherCalls.push_back({'D', nodeIndex, 1});
}
inline void RecordSecondDraw(const RenderNodeQueue&, uint32_t nodeIndex, uint32_t, int32_t)
{
    s_BatcherCalls.push_back({'S', nodeIndex, 1});
}
inline void RecordOtherDraw(const RenderNodeQueue&, uint32_t nodeIndex, uint32_t, int32_t)
{
    s_BatcherCalls.push_back({'O', nodeIndex, 1});
}
inline void RecordMultiDraw(const RenderNodeQueue&, const RenderNodeBatch& batch, uint32_t)
{
    s_BatcherCalls.push_back({'M', batch.draws[0].nodeIndex, batch.drawCount});
    s_Batches.push_back(batch);
    s_BatchFlags.assign(batch.flags, batch.flags + kRenderNodeBatchFlagCount);
    s_InstanceValues.assign(batch.instanceValues, batch.instanceValues + batch.instanceValueCount * batch.drawCount);
}

// An instancing layout a test describes: whether it has one, the built-ins
// it takes per instance and the one property block it refuses.
struct TestInstancingLayout
{
    bool hasLayout = true;
    uint32_t builtins = 0;
    const ShaderPropertySheet* incompatible = nullptr;
    int rebuilds = 0;
};
inline TestInstancingLayout s_Layout;

class TestInstancingState : public InstancingState
{
public:
    void Rebuild(Prismal::SubProgram* const*, Shader*) override { ++s_Layout.rebuilds; }
    bool HasLayout() const override { return s_Layout.hasLayout; }
    uint32_t GetInstancedBuiltins() const override { return s_Layout.builtins; }
    bool IsPropertyBlockCompatible(const ShaderPropertySheet* block) const override { return block != s_Layout.incompatible; }
};

// Nodes with the test callbacks on a recording device, and a one-pass shader
// whose vertex program reads position (channel mask 1) on the null
// renderer.
class RenderLoopBatcherTest : public RuntimeShaderTest
{
    Seam<MaterialServices>::ScopedOverride m_MaterialServicesSeam;

protected:
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        s_BatcherCalls.clear();
        s_Batches.clear();
        s_Layout = TestInstancingLayout();
        material = SharedMaterialData::Create(kMemShader);
        m_BaseServices = GetMaterialServices();
    }
    void TearDown() override
    {
        queue.GetNodes().clear();
        material->Release();
        RuntimeShaderTest::TearDown();
    }

    Shader* BuildBatchingShader(const char* batching = nullptr, bool instancingVariant = false)
    {
        SerializedSubProgram variant = MakeVariant(9);
        variant.m_Channels.m_SourceMap = 1;
        SerializedPass pass = MakePass("P", nullptr, true, true, {variant});
        pass.m_HasInstancingVariant = instancingVariant;
        SerializedSubShader subShader = MakeSubShader({pass});
        if (batching != nullptr)
            subShader.m_Tags.tags[GetShaderTagID("DisableBatching")] = GetShaderTagID(batching);
        return BuildShader(MakeParsedShader("Batching", {subShader}));
    }

    void UseInstancing()
    {
        m_Services = m_BaseServices;
        m_Services.isInstancingSupported = [] { return true; };
        m_MaterialServicesSeam.Install(&m_Services);
        m_InstancingStateServicesSeam->make = []() -> InstancingState* { return new TestInstancingState(); };
        material->SetFlag(SharedMaterialData::kInstancingVariantsEnabled, true);
    }

    uint32_t AddNode(uint32_t drawFlags = kRenderNodeDrawMayBatch, float lodFade = 0.0f, RenderNodeDrawCallback draw = &RecordDraw)
    {
        RenderNode node = {};
        node.worldMatrix = Matrix4x4f::identity;
        node.drawCallback = draw;
        node.secondDrawCallback = &RecordSecondDraw;
        node.multiDrawCallback = &RecordMultiDraw;
        node.drawFlags = drawFlags;
        node.lodFade = lodFade;
        queue.GetNodes().push_back(node);
        return static_cast<uint32_t>(queue.GetNodeCount() - 1);
    }

    static Prismal::Pass& FirstPass(Shader* shader) { return shader->GetParsedShader()->GetSubShader(0).GetPass(0); }

    std::string Calls() const
    {
        std::string text;
        for (const BatcherCall& call : s_BatcherCalls)
        {
            text += call.kind;
            text += std::to_string(call.nodeIndex);
            if (call.kind == 'M')
                text.append("x").append(std::to_string(call.count));
            text += ' ';
        }
        return text;
    }

    ShaderPassContext context{kMemShader};
    RenderNodeQueue queue{kMemRenderer};
    SharedMaterialData* material = nullptr;
    // The services as the test found them, which UseInstancing extends.
    MaterialServices m_BaseServices;
    MaterialServices m_Services;
    Seam<InstancingStateServices>::ScopedOverride m_InstancingStateServicesSeam;
};

} // namespace RenderLoopTesting
