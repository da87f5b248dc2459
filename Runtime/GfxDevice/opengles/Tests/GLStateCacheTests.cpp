/*
 * Checks that GLApi sends GL only the calls that change something, and that its record of the
 * state stays true through resets, deletions and context changes. The api runs on a fake driver
 * that logs calls with their arguments, and the tests compare counts and arguments from that log.
 * The base fixture initialises and resets the api, then clears the log, so counts start from a
 * known state. Derived fixtures swap in an ES 2 or a desktop driver profile to reach other code
 * paths, and the blend and depth-stencil conversions are tested without a driver.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
using fakegl::DriverProfile;
using fakegl::ScopedFakeGL;

class GLStateCacheTest : public ::testing::Test
{
protected:
    // Derived fixtures pass their own driver profile and context level; tests on this class itself
    // take the defaults.
    explicit GLStateCacheTest(const DriverProfile& profile = fakegl::MesaLlvmpipeES32(), int level = kGLContextLevelES30)
        : fake(profile)
    {
        InitGLOnFake(api, fixture.caps, level);
        Reset();
    }
    // Forgets the cached state and writes it to GL anew, then drops those calls from the log so
    // that a test counts only its own.
    void Reset()
    {
        api.ResetState(GLContextObject{0, fake->currentContext}, GLContextObject{0, fake->currentContext});
        fake->ClearLog();
    }

    ScopedFakeGL fake;
    GLESCapsFixture fixture;
    // An alias of the capabilities the api was initialised with. The api looks at them at draw
    // time, so a test can switch a feature off or on between two calls.
    GraphicsCaps& caps = fixture.caps;
    GLApi api;
};

TEST_F(GLStateCacheTest, CapabilityIsEnabledOnceUntilTheNextReset)
{
    api.EnableCap(kGLCapScissorTest);
    api.EnableCap(kGLCapScissorTest);
    EXPECT_EQ(fake->Count("glEnable"), 1);
    api.DisableCap(kGLCapScissorTest);
    api.DisableCap(kGLCapScissorTest);
    EXPECT_EQ(fake->Count("glDisable"), 1);
    api.EnableCap(kGLCapScissorTest);
    // Besides resetting the cache this empties the log, so the single glEnable counted below is
    // the one made after it.
    Reset();
    api.EnableCap(kGLCapScissorTest);
    EXPECT_EQ(fake->Count("glEnable"), 1);
    EXPECT_EQ(fake->CallsOf("glEnable")[0].args[0], GL_SCISSOR_TEST);
}

TEST_F(GLStateCacheTest, ResetPutsGLIntoItsKnownState)
{
    // The fixture has already reset once, yet a second reset must send everything again: it writes
    // GL's state without trusting the cache.
    api.ResetState(GLContextObject{0, fake->currentContext}, GLContextObject{0, fake->currentContext});
    EXPECT_TRUE(api.IsCacheValid());
    EXPECT_EQ(fake->Count("glUseProgram"), 1);
    EXPECT_EQ(fake->Count("glDepthFunc"), 1);
    EXPECT_EQ(fake->Count("glBindSampler"), 32); // min(maxTexUnits, 32)
    EXPECT_EQ(fake->Count("glBindTexture"), 32);
    EXPECT_EQ(fake->Count("glDisableVertexAttribArray"), 15);
    EXPECT_EQ(fake->Count("glPixelStorei"), 3);
    // OpenGL ES has no glPolygonMode; the desktop fixture below checks the call.
    EXPECT_EQ(fake->Count("glPolygonMode"), 0);
    const std::vector<fakegl::Call> enables = fake->CallsOf("glEnable");
    ASSERT_GE(enables.size(), 2u);
    EXPECT_EQ(enables[0].args[0], GL_DITHER);
    EXPECT_EQ(api.GetBoundTexture(0), 0u);
    EXPECT_EQ(api.GetOwnerThread(), GetCurrentThreadID());
}

TEST_F(GLStateCacheTest, SameStencilStateTwiceReachesGLOnce)
{
    // After the enable flag and the two masks come the front face's function 3 (GL_EQUAL), pass 2
    // (GL_REPLACE), fail 1 (GL_ZERO) and depth fail 0 (GL_KEEP). GL wants the operations as fail,
    // depth fail, pass, hence the other order expected below.
    GfxStencilState stencil = {1, 0xF0, 0x0F, 0, 3, 2, 1, 0, 8, 0, 0, 0};
    api.SetStencilState(stencil, 5);
    api.SetStencilState(stencil, 5);
    // Two calls are one for each face, not one for each SetStencilState; the repeat adds nothing.
    EXPECT_EQ(fake->Count("glStencilFuncSeparate"), 2);
    EXPECT_EQ(fake->Count("glStencilMask"), 1);
    const fakegl::Call front = fake->CallsOf("glStencilFuncSeparate")[0];
    EXPECT_EQ(front.args, (std::vector<double>{GL_FRONT, GL_EQUAL, 5, 0xF0}));
    EXPECT_EQ(fake->CallsOf("glStencilOpSeparate")[0].args, (std::vector<double>{GL_FRONT, GL_ZERO, GL_KEEP, GL_REPLACE}));
    // The reference value is part of what is compared, so changing only 5 to 6 sends the state
    // again, write mask included.
    api.SetStencilState(stencil, 6);
    EXPECT_EQ(fake->Count("glStencilMask"), 2);
}

TEST_F(GLStateCacheTest, HandleOfAnotherContextBindsNameMinusOne)
{
    // Framebuffer names are not shared between contexts, so 7 could be a different object here.
    // The handle 0x2000 does not match the current context, and the api binds the name -1 instead.
    api.BindFramebuffer(0, GLContextObject{7, 0x2000});
    ASSERT_EQ(fake->Count("glBindFramebuffer"), 1);
    EXPECT_EQ(fake->CallsOf("glBindFramebuffer")[0].args[1], static_cast<double>(static_cast<GLuint>(-1)));
    const GLContextObject own = api.GenFramebuffer();
    api.BindFramebuffer(0, own);
    EXPECT_EQ(fake->CallsOf("glBindFramebuffer")[1].args[1], own.name);
    // Slot 1 is the read binding and is cached apart from slot 0, so the first call reaches GL
    // although the same object is already bound for drawing; the second is dropped.
    api.BindFramebuffer(1, own);
    api.BindFramebuffer(1, own);
    ASSERT_EQ(fake->Count("glBindFramebuffer"), 3);
    EXPECT_EQ(fake->CallsOf("glBindFramebuffer")[2].args[0], GL_READ_FRAMEBUFFER);
    GLContextObject deleted = own;
    // The object is bound in both slots when it is deleted. Its handle is reset to the unset value
    // and the cache goes back to 0, as GL does itself for a deleted framebuffer that is bound.
    api.DeleteFramebuffer(deleted, own);
    EXPECT_EQ(deleted, kGLContextObjectUnset);
    EXPECT_EQ(api.GetBoundFramebuffer(0).name, 0u);
    EXPECT_EQ(fake->Count("glDeleteFramebuffers"), 1);
}

TEST_F(GLStateCacheTest, ContextHandleRefusesTheMarker)
{
    // The marker means that there is no handle, so it is turned down and the old handle stays in
    // place.
    EXPECT_FALSE(api.SetContextHandle(kNoGLContextHandle));
    EXPECT_EQ(api.GetContextHandle(), fake->currentContext);
    EXPECT_TRUE(api.SetContextHandle(0x3000));
    EXPECT_EQ(api.GetContextHandle(), 0x3000u);
}

TEST_F(GLStateCacheTest, DeletingTheCurrentProgramBindsZeroFirst)
{
    // Stages given as 0 are left out, so only shaders 1 and 2 are attached.
    GLuint program = api.CreateProgram(1, 0, 0, 0, 2);
    EXPECT_EQ(fake->Count("glAttachShader"), 2);
    api.UseProgram(program);
    api.UseProgram(program);
    EXPECT_EQ(fake->Count("glUseProgram"), 1);
    fake->ClearLog();
    // GL merely marks a program for deletion while it is in use, so it is unbound first to be
    // freed right away.
    api.DeleteProgram(program);
    ASSERT_EQ(fake->log.size(), 2u);
    EXPECT_EQ(fake->log[0].name, "glUseProgram");
    EXPECT_EQ(fake->log[0].args[0], 0);
    EXPECT_EQ(fake->log[1].name, "glDeleteProgram");
    EXPECT_EQ(program, static_cast<GLuint>(-1));
    // The first deletion set the variable to -1, which makes a second one do nothing: the log
    // still holds two calls.
    api.DeleteProgram(program);
    EXPECT_EQ(fake->log.size(), 2u);
}

TEST_F(GLStateCacheTest, BaseVertexDrawWithoutSupportIsAPlainIndexedDraw)
{
    caps.gles.hasBaseVertexDraws = false;
    // The arguments are topology, byte offset 64, 36 indices, base vertex 10, one instance and 2
    // bytes an index. Without base vertex support the 10 is not passed on.
    api.DrawElements(0, 64, 36, 10, 1, 2);
    EXPECT_EQ(fake->Count("glDrawElementsBaseVertex"), 0);
    ASSERT_EQ(fake->Count("glDrawElements"), 1);
    EXPECT_EQ(fake->CallsOf("glDrawElements")[0].args, (std::vector<double>{GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, 64}));
    // Instanced forms once the instancing decision says so.
    api.DrawElements(0, 64, 36, 10, 3, 2);
    EXPECT_EQ(fake->Count("glDrawElementsInstanced"), 0);
    // Three instances alone were not enough above; the instanced calls are used only while an
    // instancing mode that supports them is in force, here until the test ends.
    const ScopedInstancingMode mode(ComputeInstancingMode(caps, kGfxRendererOpenGLES3x));
    ASSERT_TRUE(IsInstancingSupported());
    caps.gles.hasBaseVertexDraws = true;
    api.DrawElements(0, 64, 36, 10, 3, 4);
    EXPECT_EQ(fake->CallsOf("glDrawElementsInstancedBaseVertex")[0].args,
              (std::vector<double>{GL_TRIANGLES, 36, GL_UNSIGNED_INT, 64, 3, 10}));
    api.DrawArrays(3, 0, 4, 2);
    EXPECT_EQ(fake->Count("glDrawArraysInstanced"), 1);
    // The second argument marks a program with tessellation, for which GL accepts only GL_PATCHES;
    // the topology 3 passed to the draw is overridden.
    api.UseProgram(1, true);
    api.DrawArrays(3, 0, 4, 1);
    EXPECT_EQ(fake->CallsOf("glDrawArrays").back().args[0], GL_PATCHES);
}

TEST_F(GLStateCacheTest, AttributeRecordsSkipRepeatsAndStrideZeroSetsConstants)
{
    api.SetVertexAttribute(2, 5, 2, 4, 16, 12);
    api.SetVertexAttribute(2, 5, 2, 4, 16, 12);
    EXPECT_EQ(fake->Count("glEnableVertexAttribArray"), 1);
    ASSERT_EQ(fake->Count("glVertexAttribPointer"), 1);
    EXPECT_EQ(fake->CallsOf("glVertexAttribPointer")[0].args,
              (std::vector<double>{2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, 12}));
    // Format 11 is an integer format and takes the call that keeps integers unconverted. The
    // source is still buffer 5, so glBindBuffer is not called again.
    api.SetVertexAttribute(3, 5, 11, 1, 4, 0);
    EXPECT_EQ(fake->Count("glVertexAttribIPointer"), 1);
    EXPECT_EQ(fake->Count("glBindBuffer"), 1);

    struct Case
    {
        int format;
        uint64_t offset;
    };
    // Stride 0 means that the attribute reads no array: each row becomes one constant set with
    // glVertexAttrib4fv, with format and offset choosing its value.
    const Case cases[] = {{0, 0}, {0, 12}, {2, 0}, {2, 4}, {2, 8}, {2, 20}};
    for (const Case& c : cases)
        api.SetVertexAttribute(4, 6, c.format, 4, 0, c.offset);
    EXPECT_EQ(fake->Count("glVertexAttrib4fv"), 6);
    EXPECT_EQ(api.GetVertexAttribute(4).stride, 0);
}

// GL detaches a deleted buffer from the vertex array's attributes, and the
// next buffer made may get the freed name: pointing an attribute at that name
// with the old layout again must reach GL, since GL no longer points it there.
TEST_F(GLStateCacheTest, AnAttributeOfADeletedBufferIsPointedAgainAtTheSameName)
{
    GLuint name = 5;
    api.SetVertexAttribute(2, name, 2, 4, 16, 12);
    api.SetVertexAttribute(3, 6, 2, 4, 16, 0);
    const uint64_t stamp = api.GetVertexInputStamp();
    api.DeleteBuffer(name);
    // The stamp has to move when a deletion changes the attributes, or code comparing stamps would
    // take the old vertex input for current.
    EXPECT_NE(api.GetVertexInputStamp(), stamp);
    api.SetVertexAttribute(2, 5, 2, 4, 16, 12);
    api.SetVertexAttribute(3, 6, 2, 4, 16, 0);
    // Two calls come from the first set-up and one from attribute 2 being pointed again. Attribute
    // 3 reads buffer 6, which was not deleted, so its repeat is still skipped.
    ASSERT_EQ(fake->Count("glVertexAttribPointer"), 3);
    EXPECT_EQ(fake->CallsOf("glVertexAttribPointer")[2].args, (std::vector<double>{2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, 12}));
}

TEST_F(GLStateCacheTest, ShaderAndProgramFailuresLogAndDelete)
{
    fake->profile.compileSucceeds = false;
    GLuint shader = api.CreateShader(4, "void main() {}");
    GLESLogCapture log;
    // A failed check also deletes the shader and sets the caller's variable to -1, so the name
    // cannot be used by mistake afterwards.
    EXPECT_FALSE(api.CheckShader(shader));
    EXPECT_TRUE(log.Contains("GLSL compilation failed, no infolog provided"));
    EXPECT_EQ(shader, static_cast<GLuint>(-1));
    EXPECT_EQ(fake->Count("glDeleteShader"), 1);

    // When the driver gives an info log, its text goes to the console as it is, followed by a
    // newline.
    fake->profile.compileLog = "0:1: syntax error";
    shader = api.CreateShader(0, "x");
    GLESConsoleCapture console;
    EXPECT_FALSE(api.CheckShader(shader));
    EXPECT_EQ(console.text, "0:1: syntax error\n");

    fake->profile.linkSucceeds = false;
    fake->profile.linkLog = "missing main";
    GLuint program = api.CreateProgram(1, 0, 0, 0, 2);
    EXPECT_FALSE(api.CheckProgram(program));
    EXPECT_TRUE(log.Contains("-------- GLSL link error: missing main\n\n"));
    EXPECT_EQ(program, static_cast<GLuint>(-1));
    // An empty info log selects the other message; deletion and the reset to -1 happen in both
    // cases.
    fake->profile.linkLog.clear();
    program = api.CreateProgram(1, 0, 0, 0, 2);
    EXPECT_FALSE(api.CheckProgram(program));
    EXPECT_TRUE(log.Contains("-------- GLSL link failed, no info log provided."));
}

TEST_F(GLStateCacheTest, ClearSetsOnlyTheValuesItClears)
{
    const float color[4] = {0.5f, 0, 0, 1};
    // An empty mask must cost no GL call at all, not even for the clear values.
    api.Clear(0, color, false, 0, 1);
    EXPECT_EQ(fake->TotalCalls(), 0);
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, color, true, 0, 1);
    std::vector<std::string> names;
    for (const fakegl::Call& call : fake->log)
        names.push_back(call.name);
    // glClear obeys the colour write mask, so the mask is set before the clear and set again after
    // it. No stencil value appears because the stencil bit was not asked for.
    EXPECT_EQ(names, (std::vector<std::string>{"glColorMask", "glClearColor", "glClearDepthf", "glClear", "glColorMask"}));
}

TEST_F(GLStateCacheTest, UnbindTextureEverywhereRestoresTheActiveUnit)
{
    // Texture 9 sits on units 1 and 3 under different targets; texture 4 is bound last, which
    // leaves unit 2 active.
    api.BindTextureOnUnit(1, 9, GL_TEXTURE_2D);
    api.BindTextureOnUnit(3, 9, GL_TEXTURE_CUBE_MAP);
    api.BindTextureOnUnit(2, 4, GL_TEXTURE_2D);
    fake->ClearLog();
    api.UnbindTextureEverywhere(9);
    EXPECT_EQ(fake->Count("glBindTexture"), 2);
    EXPECT_EQ(api.GetBoundTexture(3), 0u);
    // Only the name is cleared; the unit remembers its target.
    EXPECT_EQ(api.GetBoundTextureTarget(3), static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(api.GetBoundTexture(2), 4u);
    // Unbinding has to visit units 1 and 3, so the active unit is put back to 2 at the end.
    EXPECT_EQ(fake->CallsOf("glActiveTexture").back().args[0], GL_TEXTURE0 + 2);
}

TEST(GLStateConversionTest, BlendStateKindsAndActivity)
{
    GfxBlendState description = {};
    // Factors one and zero with plain addition replace the destination, which is the same as no
    // blending.
    for (GfxBlendTargetState& target : description.renderTargets)
        target = GfxBlendTargetState{15, 1, 0, 1, 0, 0, 0, 0};
    GLBlendState off = GLApi::ConvertBlendState(description);
    EXPECT_FALSE(off.blendingActive);
    // One blending target out of all is enough to set blendingActive. Factors 5 and 10 are the
    // usual alpha blend, operation 3 is GL_MIN and 21 is an advanced equation; that mix gives kind
    // 3, while plain addition on target 0 gives 0.
    description.renderTargets[2] = GfxBlendTargetState{15, 5, 10, 1, 0, 3, 21, 0};
    GLBlendState on = GLApi::ConvertBlendState(description);
    EXPECT_TRUE(on.blendingActive);
    EXPECT_EQ(on.targets[2].srcFactor, GL_SRC_ALPHA);
    EXPECT_EQ(on.targets[2].dstFactor, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(on.targets[2].colorEquation, GL_MIN);
    EXPECT_EQ(on.targets[2].alphaEquation, GL_MULTIPLY_KHR);
    EXPECT_EQ(on.targets[2].operationKind, 3);
    EXPECT_EQ(on.targets[0].operationKind, 0);

    // The converted arrays keep the description's order of function, pass, fail, depth fail. The
    // front face has 0, 6, 7, 2, so function 0 becomes GL_ALWAYS and pass 6 GL_INCR_WRAP; the back
    // face's last value 4 becomes GL_DECR.
    const GLDepthStencilState depthStencil =
        GLApi::ConvertDepthStencilState(GfxDepthState{1, 4}, GfxStencilState{1, 0xFF, 0xFF, 0, 0, 6, 7, 2, 8, 1, 3, 4});
    EXPECT_EQ(depthStencil.depthFunc, static_cast<GLenum>(GL_LEQUAL));
    EXPECT_EQ(depthStencil.front[0], static_cast<GLenum>(GL_ALWAYS));
    EXPECT_EQ(depthStencil.front[1], static_cast<GLenum>(GL_INCR_WRAP));
    EXPECT_EQ(depthStencil.back[3], static_cast<GLenum>(GL_DECR));
}

class GLStateCacheES2Test : public GLStateCacheTest
{
protected:
    // Static because it is called to build the base class's argument, before any part of the
    // object exists.
    static DriverProfile Profile()
    {
        DriverProfile profile = fakegl::AdrenoES2();
        profile.renderer = "Some GPU";
        // Replacing the list leaves out the extension that ES 2 needs for 32-bit indices, which
        // the first test below relies on.
        profile.extensions = {"GL_OES_depth_texture"};
        return profile;
    }
    GLStateCacheES2Test() : GLStateCacheTest(Profile(), kGLContextLevelES20) {}
};

TEST_F(GLStateCacheES2Test, ThirtyTwoBitIndicesWithoutSupportSkipTheDraw)
{
    ASSERT_FALSE(caps.has32BitIndexBuffer);
    GLESLogCapture log;
    api.DrawElements(0, 0, 6, 0, 1, 4);
    EXPECT_TRUE(log.Contains("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call"));
    EXPECT_EQ(fake->Count("glDrawElements"), 0);
    // Only the 4-byte draw was dropped; one with 2-byte indices goes through as usual.
    api.DrawElements(0, 0, 6, 0, 1, 2);
    EXPECT_EQ(fake->Count("glDrawElements"), 1);
}

TEST_F(GLStateCacheES2Test, OneSharedFramebufferTargetBindsBothSlots)
{
    const GLContextObject own = api.GenFramebuffer();
    api.BindFramebuffer(0, own);
    api.BindFramebuffer(1, own);
    // ES 2 has a single framebuffer target, so binding slot 0 fills slot 1 as well and the second
    // call has nothing left to do.
    ASSERT_EQ(fake->Count("glBindFramebuffer"), 1);
    EXPECT_EQ(fake->CallsOf("glBindFramebuffer")[0].args[0], GL_FRAMEBUFFER);
    EXPECT_EQ(api.GetBoundFramebuffer(1), own);
}

class GLBlitTest : public GLStateCacheTest
{
protected:
    void Blit(int sourceSamples)
    {
        // The fake answers a query for GL_SAMPLES with this number, which is how the api learns
        // whether the source is multisampled.
        fake->profile.integers[GL_SAMPLES] = sourceSamples;
        const int origin[2] = {0, 0};
        const int source[2] = {100, 100};
        const int destination[2] = {200, 200};
        api.BlitFramebuffer(GLContextObject{3, fake->currentContext}, 3, GLContextObject{4, fake->currentContext},
                            GLContextObject{5, fake->currentContext}, origin, source, origin, destination, 0);
    }
};

TEST_F(GLBlitTest, MultisampledScaleWithoutScaledBlitResolvesThenScales)
{
    ASSERT_FALSE(caps.gles.hasScaledBlit);
    Blit(4);
    const std::vector<fakegl::Call> blits = fake->CallsOf("glBlitFramebuffer");
    ASSERT_EQ(blits.size(), 2u);
    // GL does not allow a plain multisampled blit to change size. The samples are therefore
    // resolved at 100 by 100 first, and the single-sampled result is then stretched to 200 by 200
    // with linear filtering.
    EXPECT_EQ(blits[0].args, (std::vector<double>{0, 0, 100, 100, 0, 0, 100, 100, GL_COLOR_BUFFER_BIT, GL_NEAREST}));
    EXPECT_EQ(blits[1].args, (std::vector<double>{0, 0, 100, 100, 0, 0, 200, 200, GL_COLOR_BUFFER_BIT, GL_LINEAR}));
    EXPECT_EQ(api.GetBoundFramebuffer(0).name, 0u); // restored
    EXPECT_EQ(api.GetBoundFramebuffer(1).name, 0u);

    fake->ClearLog();
    caps.gles.hasScaledBlit = true;
    Blit(4);
    ASSERT_EQ(fake->Count("glBlitFramebuffer"), 1);
    // Argument 9 is the filter, after eight coordinates and the buffer mask. The scaled-resolve
    // filter does both steps in one blit.
    EXPECT_EQ(fake->CallsOf("glBlitFramebuffer")[0].args[9], GL_SCALED_RESOLVE_NICEST_EXT);
}

TEST_F(GLBlitTest, SingleSampledScaleIsOneLinearBlit)
{
    Blit(0);
    ASSERT_EQ(fake->Count("glBlitFramebuffer"), 1);
    EXPECT_EQ(fake->CallsOf("glBlitFramebuffer")[0].args[9], GL_LINEAR);
}

} // namespace

namespace
{
class GLStateCacheDesktopTest : public GLStateCacheTest
{
protected:
    static DriverProfile Profile()
    {
        DriverProfile profile = fakegl::Desktop41();
        // Adds the label extension to the profile, so that SetObjectLabel has a function to call.
        profile.extensions.push_back("GL_EXT_debug_label");
        return profile;
    }
    GLStateCacheDesktopTest() : GLStateCacheTest(Profile(), kGLContextLevelGL41) {}
};

TEST_F(GLStateCacheDesktopTest, ResetEnablesTheDesktopCapabilitiesAndFillMode)
{
    api.ResetState(GLContextObject{0, fake->currentContext}, GLContextObject{0, fake->currentContext});
    std::vector<double> enabled;
    for (const fakegl::Call& call : fake->CallsOf("glEnable"))
        enabled.push_back(call.args[0]);
    ASSERT_GE(enabled.size(), 5u);
    EXPECT_EQ(enabled[0], GL_DITHER);
    EXPECT_EQ(enabled[1], GL_MULTISAMPLE);
    EXPECT_EQ(enabled[2], GL_TEXTURE_CUBE_MAP_SEAMLESS);
    EXPECT_EQ(enabled[3], GL_PROGRAM_POINT_SIZE);
    EXPECT_EQ(fake->CallsOf("glPolygonMode")[0].args, (std::vector<double>{GL_FRONT_AND_BACK, GL_FILL}));
    EXPECT_EQ(fake->Count("glBindBufferBase"), 24 + 4); // uniform points, then transform feedback
}

TEST_F(GLStateCacheDesktopTest, WireframeClipDistancesDrawBuffersAndLabels)
{
    api.SetWireframe(true);
    api.SetWireframe(true);
    EXPECT_EQ(fake->CallsOf("glPolygonMode").back().args, (std::vector<double>{GL_FRONT_AND_BACK, GL_LINE}));
    EXPECT_EQ(fake->Count("glPolygonMode"), 1);
    // Mask 0x5 turns on distances 0 and 2. Mask 0x4 then differs only in bit 0, so distance 0 is
    // disabled and distance 2 is not touched.
    api.SetClipDistances(0x5);
    api.SetClipDistances(0x4);
    EXPECT_EQ(fake->Count("glEnable"), 1 + 2);
    EXPECT_EQ(fake->CallsOf("glDisable").back().args[0], GL_CLIP_DISTANCE0);

    const GLenum one[1] = {GL_COLOR_ATTACHMENT0};
    const GLenum two[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // A single buffer goes through glDrawBuffer, two or more through glDrawBuffers, so each
    // function is counted once.
    api.SetDrawBuffers(1, one);
    api.SetDrawBuffers(2, two);
    EXPECT_EQ(fake->Count("glDrawBuffer"), 1);
    EXPECT_EQ(fake->Count("glDrawBuffers"), 1);

    api.SetObjectLabel(0, 12, "vertices");
    ASSERT_EQ(fake->Count("glLabelObjectEXT"), 1);
    EXPECT_EQ(fake->CallsOf("glLabelObjectEXT")[0].args[0], GL_BUFFER_OBJECT_EXT);
    // A length of 0 tells this extension that the label ends at its null character.
    EXPECT_EQ(fake->CallsOf("glLabelObjectEXT")[0].args[2], 0);
    api.InsertDebugMessage("never without the KHR functions");
    EXPECT_EQ(fake->Count("glDebugMessageInsert"), 0);
}
} // namespace
