/*
 * Translates the small integer codes of the engine's render state into GL enums. The tables are
 * indexed directly by those codes, so the order of their entries is a contract: moving one
 * silently changes what a stored state means. The blend and depth-stencil converters run whole
 * descriptions through the tables, replace out-of-range codes with a fallback, and return the GL
 * values next to a copy of the description they came from. Nothing here calls GL, so no context
 * has to be current.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Index 2 has no GL mode. Its 0 is also the numeric value of GL_POINTS, so a caller cannot
// recognise the gap from the returned value and has to test the index.
const GLenum GLEnumTables::kPrimitive[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, GL_LINES, GL_LINE_STRIP, GL_POINTS};
const GLenum GLEnumTables::kShaderStage[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                              GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
const GLenum GLEnumTables::kBlendFactor[11] = {GL_ZERO,
                                               GL_ONE,
                                               GL_DST_COLOR,
                                               GL_SRC_COLOR,
                                               GL_ONE_MINUS_DST_COLOR,
                                               GL_SRC_ALPHA,
                                               GL_ONE_MINUS_SRC_COLOR,
                                               GL_DST_ALPHA,
                                               GL_ONE_MINUS_DST_ALPHA,
                                               GL_SRC_ALPHA_SATURATE,
                                               GL_ONE_MINUS_SRC_ALPHA};
// Four groups share this index space: 0 to 2 are the plain equations, 3 and 4 are min and max, 5
// to 20 are logic ops, and 21 to 35 are the KHR advanced equations. ConvertBlendState hard-codes
// the bounds of the second and last groups, so inserting an entry means changing them too.
const GLenum GLEnumTables::kBlendOperation[36] = {
    GL_FUNC_ADD,        GL_FUNC_SUBTRACT,      GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
    GL_MAX,             GL_CLEAR,              GL_SET,                   GL_COPY,
    GL_COPY_INVERTED,   GL_NOOP,               GL_INVERT,                GL_AND,
    GL_NAND,            GL_OR,                 GL_NOR,                   GL_XOR,
    GL_EQUIV,           GL_AND_REVERSE,        GL_AND_INVERTED,          GL_OR_REVERSE,
    GL_OR_INVERTED,     GL_MULTIPLY_KHR,       GL_SCREEN_KHR,            GL_OVERLAY_KHR,
    GL_DARKEN_KHR,      GL_LIGHTEN_KHR,        GL_COLORDODGE_KHR,        GL_COLORBURN_KHR,
    GL_HARDLIGHT_KHR,   GL_SOFTLIGHT_KHR,      GL_DIFFERENCE_KHR,        GL_EXCLUSION_KHR,
    GL_HSL_HUE_KHR,     GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR,         GL_HSL_LUMINOSITY_KHR};
const GLenum GLEnumTables::kStencilOperation[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum GLEnumTables::kCompare[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                          GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum GLEnumTables::kCapability[kGLCapCount] = {GL_BLEND,
                                                       GL_CULL_FACE,
                                                       GL_DEBUG_OUTPUT,
                                                       GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                                       GL_DEPTH_TEST,
                                                       GL_DITHER,
                                                       GL_FRAMEBUFFER_SRGB,
                                                       GL_LINE_SMOOTH,
                                                       GL_MULTISAMPLE,
                                                       GL_POLYGON_OFFSET_FILL,
                                                       GL_POLYGON_OFFSET_LINE,
                                                       GL_RASTERIZER_DISCARD,
                                                       GL_SAMPLE_ALPHA_TO_COVERAGE,
                                                       GL_SCISSOR_TEST,
                                                       GL_STENCIL_TEST,
                                                       GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                                       GL_PROGRAM_POINT_SIZE,
                                                       GL_DEPTH_CLAMP};
const GLenum GLEnumTables::kBufferTarget[10] = {GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,          GL_COPY_WRITE_BUFFER,
                                                GL_COPY_READ_BUFFER,         GL_DISPATCH_INDIRECT_BUFFER,
                                                GL_DRAW_INDIRECT_BUFFER,     GL_UNIFORM_BUFFER,
                                                GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
                                                GL_ATOMIC_COUNTER_BUFFER};
const GLbitfield GLEnumTables::kBlitMask[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                               GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
// Colour attachment n sits at index n + 3, so attachment 4 is read from index 7. Indices 0 and 1
// give 0, which is GL_NONE.
const GLenum GLEnumTables::kReadBuffer[11] = {0,
                                              0,
                                              GL_BACK,
                                              GL_COLOR_ATTACHMENT0,
                                              GL_COLOR_ATTACHMENT1,
                                              GL_COLOR_ATTACHMENT2,
                                              GL_COLOR_ATTACHMENT3,
                                              GL_COLOR_ATTACHMENT4,
                                              GL_COLOR_ATTACHMENT5,
                                              GL_COLOR_ATTACHMENT6,
                                              GL_COLOR_ATTACHMENT7};

// Each entry packs a GL component type and, for the non-float formats, a flag telling whether the
// integers are normalised or stay integers. Users must split the two before handing the type to
// GL. The array reference parameter makes the compiler reject a table of another length.
void FillGLVertexFormatTable(int level, uint64_t (&table)[kGLVertexFormatCount])
{
    // ES 2.0 gets half floats from an extension whose enum value differs from the core
    // GL_HALF_FLOAT, so a table filled for one level may be wrong for another.
    const uint64_t halfFloat = level == kGLContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const uint64_t entries[kGLVertexFormatCount] = {
        GL_FLOAT,
        halfFloat,
        GL_UNSIGNED_BYTE | kGLVertexFormatNormalized,
        GL_UNSIGNED_BYTE | kGLVertexFormatNormalized,
        GL_BYTE | kGLVertexFormatNormalized,
        GL_UNSIGNED_SHORT | kGLVertexFormatNormalized,
        GL_SHORT | kGLVertexFormatNormalized,
        GL_UNSIGNED_BYTE | kGLVertexFormatInteger,
        GL_BYTE | kGLVertexFormatInteger,
        GL_UNSIGNED_SHORT | kGLVertexFormatInteger,
        GL_SHORT | kGLVertexFormatInteger,
        GL_UNSIGNED_INT | kGLVertexFormatInteger,
        GL_INT | kGLVertexFormatInteger,
    };
    for (int index = 0; index < kGLVertexFormatCount; ++index)
        table[index] = entries[index];
}

GLBlendState GLApi::ConvertBlendState(const GfxBlendState& description)
{
    GLBlendState state = {};
    state.description = description;
    state.blendingActive = description.alphaToMask != 0;
    for (int index = 0; index < 8; ++index)
    {
        const GfxBlendTargetState& source = description.renderTargets[index];
        GLBlendState::Target& target = state.targets[index];
        // Codes past the table fall back to GL_ONE, for destination factors too; there it differs
        // from the pass-through GL_ZERO and so marks blending active. The cast to 16 bits loses
        // nothing, as the GL enums in both tables fit.
        auto factor = [](uint8_t value) { return static_cast<uint16_t>(GLEnumTables::kBlendFactor[value < 11 ? value : 1]); };
        auto operation = [](uint8_t value) {
            return static_cast<uint16_t>(GLEnumTables::kBlendOperation[value < 36 ? value : 0]);
        };
        target.srcFactor = factor(source.srcBlend);
        target.dstFactor = factor(source.dstBlend);
        target.srcAlphaFactor = factor(source.srcBlendAlpha);
        target.dstAlphaFactor = factor(source.dstBlendAlpha);
        target.colorEquation = operation(source.blendOp);
        target.alphaEquation = operation(source.blendOpAlpha);
        const auto isMinMax = [](uint8_t op) { return op == 3 || op == 4; };
        const auto isAdvanced = [](uint8_t op) { return op >= 21 && op <= 35; };
        const bool minMax = isMinMax(source.blendOp) || isMinMax(source.blendOpAlpha);
        const bool advanced = isAdvanced(source.blendOp) || isAdvanced(source.blendOpAlpha);
        // Bit 0 stands for min/max and bit 1 for advanced equations, in either colour or alpha.
        // With blendOp 3 and blendOpAlpha 21 the kind is 3; a pair of logic ops leaves it at 0.
        target.operationKind = minMax ? (advanced ? 3 : 1) : (advanced ? 2 : 0);
        // Source one, destination zero and add write the shader output unchanged, so only a
        // departure from that counts as blending. Codes 5 and 10 give GL_SRC_ALPHA and
        // GL_ONE_MINUS_SRC_ALPHA and set the flag; a zero-filled target sets it too, because its
        // source factor is GL_ZERO.
        if (target.srcFactor != GL_ONE || target.dstFactor != GL_ZERO || target.srcAlphaFactor != GL_ONE ||
            target.dstAlphaFactor != GL_ZERO || target.colorEquation != GL_FUNC_ADD || target.alphaEquation != GL_FUNC_ADD)
            state.blendingActive = true;
    }
    return state;
}

GLDepthStencilState GLApi::ConvertDepthStencilState(const GfxDepthState& depth, const GfxStencilState& stencil)
{
    // An unknown comparison becomes GL_ALWAYS and an unknown stencil operation GL_KEEP, so bad
    // codes neither reject fragments nor change the stencil buffer.
    auto compare = [](uint8_t value) { return GLEnumTables::kCompare[value < 9 ? value : 8]; };
    auto operation = [](uint8_t value) { return GLEnumTables::kStencilOperation[value < 8 ? value : 0]; };
    GLDepthStencilState state = {};
    state.depth = depth;
    state.stencil = stencil;
    state.depthFunc = compare(depth.depthFunc);
    // The slots hold compare, pass, stencil fail and depth fail. glStencilOp takes stencil fail,
    // depth fail, pass, so code applying them must hand over slots 2, 3, 1 in that order.
    state.front[0] = compare(stencil.stencilFuncFront);
    state.front[1] = operation(stencil.stencilPassOpFront);
    state.front[2] = operation(stencil.stencilFailOpFront);
    state.front[3] = operation(stencil.stencilZFailOpFront);
    state.back[0] = compare(stencil.stencilFuncBack);
    state.back[1] = operation(stencil.stencilPassOpBack);
    state.back[2] = operation(stencil.stencilFailOpBack);
    state.back[3] = operation(stencil.stencilZFailOpBack);
    return state;
}
