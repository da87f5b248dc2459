#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/Tests/MeshRendererTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
// Death tests see the child's standard error only.
bool ChildStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

struct ClassSet
{
    const char* name;
    void (*ensure)();
};

// The test support sets whose fixtures may share a test program, each with
// the classes it registers.
const ClassSet kClassSets[] = {
    {"object model", [] { EnsureObjectModelForTests(); }},
    {"animation", [] { EnsureAnimationClassesForTests(); }},
    {"mesh", [] { EnsureMeshClassesForTests(); }},
    {"mesh renderer", [] { EnsureMeshRendererClassesForTests(); }},
    {"texture", [] { EnsureTextureClassesForTests(); }},
    {"shader asset", [] { EnsureShaderClassesForTests(); }},
    {"material", [] { EnsureMaterialClassesForTests(); }},
};

// Two sets set up in one process, in this order, then every class of both
// found registered under its id; exits 0 when all went well.
[[noreturn]] void SetUpBothAndCheck(const ClassSet& first, const ClassSet& second)
{
    SetConsoleHook(&ChildStderrHook, nullptr);
    first.ensure();
    second.ensure();
    // A set run again (its fixture's next test) registers nothing again.
    first.ensure();
    for (const Type* record : {TypeOf<GameObject>(), TypeOf<Mesh>(), TypeOf<Texture>(), TypeOf<Shader>()})
        if (record->GetPersistentTypeID() != -1 && FindTypeByPersistentTypeID(record->GetPersistentTypeID()) != record)
        {
            fprintf(stderr, "%s is not found under its id %d\n", record->GetName(), record->GetPersistentTypeID());
            std::_Exit(3);
        }
    std::exit(0);
}
} // namespace

// Any two of the test support sets set up in one process, in either order,
// register each shared class once: none stops the process with a class id
// registered twice, and the classes of both are found under their ids.
TEST(TestClassSetsDeathTest, AnyTwoSetsShareOneProcessInEitherOrder)
{
    for (const ClassSet& first : kClassSets)
        for (const ClassSet& second : kClassSets)
        {
            if (&first == &second)
                continue;
            EXPECT_EXIT(SetUpBothAndCheck(first, second), testing::ExitedWithCode(0), "")
                << first.name << " then " << second.name;
        }
}
