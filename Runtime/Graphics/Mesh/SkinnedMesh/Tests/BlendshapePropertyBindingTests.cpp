#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Mesh/SkinnedMesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Keeps the arguments of each registration in three parallel vectors; the same index in each
// belongs to one call.
class RecordingAnimationInterface final : public IAnimationInterface
{
public:
    void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) override
    {
        types.push_back(type);
        kinds.push_back(kind);
        bindings.push_back(binding);
    }
    std::vector<const Type*> types;
    std::vector<int32_t> kinds;
    std::vector<IAnimationBinding*> bindings;
};

// A figure of two bones whose mesh has the channels Blink and Smile.
class BlendshapePropertyBindingTest : public SkinnedMeshTest
{
protected:
    void SetUp() override
    {
        SkinnedMeshTest::SetUp();
        figure = MakeFigure({-1, 0});
        BlendShapeData& data = figure.mesh->GetBlendShapeData();
        for (const char* name : {"Blink", "Smile"})
        {
            MeshBlendShapeChannel channel;
            channel.name.Assign(name, kMemMesh);
            channel.nameHash = ComputeCrc32(name, std::char_traits<char>::length(name));
            // Read before the push, so the channels get frames 0 and 1. Each has a single frame,
            // and the shape and full weight pushed below land at that same index.
            channel.frameIndex = static_cast<int32_t>(data.channels.size());
            channel.frameCount = 1;
            data.channels.push_back(channel);
            data.shapes.push_back(MeshBlendShape{0, 0, false, false});
            data.fullWeights.push_back(100.0f);
        }
    }
    void TearDown() override
    {
        // Also runs when an assertion ends a test early, so no registration reaches the next test.
        // It comes before the base teardown.
        UnregisterBlendshapePropertyBinding();
        SkinnedMeshTest::TearDown();
    }
    // The index is not checked, which lets tests pass 2 or 12 on a mesh with two channels.
    BoundCurve Curve(int32_t index) { return BoundCurve{index, figure.renderer}; }

    SkinnedFigure figure;
    BlendshapePropertyBinding binding;
};

TEST_F(BlendshapePropertyBindingTest, ANamedChannelBindsToItsIndexAndNoMeshBindsNothing)
{
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("blendShape.Smile", false, generic));
    EXPECT_EQ(ComputeCrc32("Smile", 5), generic.attribute);
    int32_t index = -1;
    EXPECT_EQ(kAnimationValueFloat, binding.GetBindingValueType(figure.renderer, generic, index).kind);
    EXPECT_EQ(1, index);

    GenericBinding unknown;
    // Generating a binding never looks at a mesh, so an unknown channel name succeeds here and
    // fails only when it is resolved against the renderer.
    ASSERT_TRUE(binding.GenerateBinding("blendShape.Frown", false, unknown));
    EXPECT_TRUE(binding.GetBindingValueType(figure.renderer, unknown, index).IsNone());

    figure.renderer->SetMesh(nullptr);
    // The same binding resolved to index 1 above; without a mesh there are no channels to search.
    EXPECT_TRUE(binding.GetBindingValueType(figure.renderer, generic, index).IsNone());
}

TEST_F(BlendshapePropertyBindingTest, ReferenceCurvesAndOtherNamesAreRefused)
{
    GenericBinding generic;
    // The name is valid here, so the refusal comes from the second argument alone.
    EXPECT_FALSE(binding.GenerateBinding("blendShape.Smile", true, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_BlendShapeWeights.Smile", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite", false, generic));
}

TEST_F(BlendshapePropertyBindingTest, WeightsAreReadAndWrittenByChannelAndOutOfRangeIsAnError)
{
    EXPECT_EQ(0.0f, binding.GetFloatValue(Curve(1)));
    binding.SetFloatValue(Curve(1), 40.0f);
    EXPECT_EQ(40.0f, binding.GetFloatValue(Curve(1)));
    // Writing channel 1 brings the weight array to two entries; before that, reading the channel
    // already gave 0.
    EXPECT_EQ(2u, figure.renderer->GetBlendShapeWeights().size());
    LogCapture log;
    // Index 2 is the first one past the two channels. The write is logged as an error, and reading
    // it back below still gives 0.
    binding.SetFloatValue(Curve(2), 1.0f);
    EXPECT_TRUE(log.Contains("Array index (2) is out of bounds (size=2)"));
    EXPECT_EQ(0.0f, binding.GetFloatValue(Curve(2)));
    EXPECT_EQ(kInstanceIDNone, binding.GetPPtrValue(Curve(1)));
}

TEST_F(BlendshapePropertyBindingTest, WeightPathsAndAttributeNamesConvertBothWays)
{
    // An index past the last channel gives an empty name, while a negative one gives the bare
    // prefix. A path to another property gives an empty name too.
    struct Case
    {
        const char* path;
        const char* attribute;
    } cases[] = {
        {"m_BlendShapeWeights.Array.data[1]", "blendShape.Smile"},
        {"m_BlendShapeWeights.Array.data[0]", "blendShape.Blink"},
        {"m_BlendShapeWeights.Array.data[3]", ""},
        {"m_BlendShapeWeights.Array.data[-1]", "blendShape."},
        {"m_Materials.Array.data[0]", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::string(c.attribute), binding.PathToAttributeName(figure.renderer, c.path)) << c.path;
    // The path is formed from the index alone, so 12 works although the mesh has two channels.
    EXPECT_EQ(core::string("m_BlendShapeWeights.Array.data[12]"), binding.BoundToPropertyPath(Curve(12)));
}

TEST_F(BlendshapePropertyBindingTest, TheBindingIsRegisteredForSkinnedMeshRenderersOnlyWithTheAnimationModule)
{
    UnregisterBlendshapePropertyBinding();
    {
        // With no animation interface installed, registering must leave no binding behind. The
        // scope ends the override before the next one is installed.
        Seam<IAnimationInterface>::ScopedOverride absent;
        absent.Install(nullptr);
        RegisterBlendshapePropertyBinding();
        EXPECT_EQ(nullptr, GetBlendshapePropertyBinding());
    }
    RecordingAnimationInterface animation;
    // Declared after the recorder, so it is destroyed first and the override never outlives the
    // object it points to.
    Seam<IAnimationInterface>::ScopedOverride seam;
    seam.Install(&animation);
    RegisterBlendshapePropertyBinding();
    ASSERT_EQ(1u, animation.kinds.size());
    EXPECT_EQ(20, animation.kinds[0]);
    EXPECT_EQ(TypeOf<SkinnedMeshRenderer>(), animation.types[0]);
    EXPECT_EQ(GetBlendshapePropertyBinding(), animation.bindings[0]);
    UnregisterBlendshapePropertyBinding();
    EXPECT_EQ(nullptr, GetBlendshapePropertyBinding());
}
} // namespace
