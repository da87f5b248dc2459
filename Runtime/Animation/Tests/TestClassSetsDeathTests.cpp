#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ClassSetsDeathTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/Tests/MeshRendererTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
// The test support sets whose fixtures may share a test program, each with
// the classes it registers.
const std::vector<classsetstest::ClassSet> kClassSets = {
    {"object model", [] { EnsureObjectModelForTests(); }},
    {"animation", [] { EnsureAnimationClassesForTests(); }},
    {"mesh", [] { EnsureMeshClassesForTests(); }},
    {"mesh renderer", [] { EnsureMeshRendererClassesForTests(); }},
    {"texture", [] { EnsureTextureClassesForTests(); }},
    {"shader asset", [] { EnsureShaderClassesForTests(); }},
    {"material", [] { EnsureMaterialClassesForTests(); }},
};
} // namespace

// Any two of the test support sets set up in one process, in either order,
// register each shared class once: none stops the process with a class id
// registered twice, and the classes of both are found under their ids.
TEST(TestClassSetsDeathTest, AnyTwoSetsShareOneProcessInEitherOrder)
{
    classsetstest::ExpectEveryOrderedPairSharesAProcess(kClassSets, {TypeOf<GameObject>(), TypeOf<Mesh>(), TypeOf<Texture>(), TypeOf<Shader>()},
                                                        false);
}
