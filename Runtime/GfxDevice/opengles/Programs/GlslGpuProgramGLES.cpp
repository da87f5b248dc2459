/*
 * Builds a GLSL program from one text that holds all stages, and keeps further linked variants
 * that differ in the instancing array size. Construction splits the text into stages, compiles and
 * links them or loads a cached binary, and then reflects the result into parameters and uniform
 * locations. Later variants reuse the saved stage texts and that first reflection, looking up just
 * their own locations. The variant list is ordered by array size, and the current-variant word
 * holds an index together with a flag that asks for a bind before the next draw. A program starts
 * out unsupported and becomes supported at the end of a complete build.
 */
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Runtime/GfxDevice/GlslShaderSections.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslSourcePatching.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslProgramBinaryCache.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kGlslStageNames[kGlslStageCount] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
// GLApi::CreateShader's stage index of each GLSL stage.
const int kGlslStageShaderKinds[kGlslStageCount] = {0, 4, 3, 1, 2};
constexpr uint32_t kGlslShaderCapsGeometry = 0x1000;
// Two capability bits; both have to be present before hull or domain stages are accepted.
constexpr uint32_t kGlslShaderCapsTessellation = 0x30000;
constexpr int kGlslProgramLabelKind = 2;

bool GlslTextContains(const core::string& text, const char* what)
{
    return text.find(std::string_view(what)) != core::string::npos;
}

// Handles are zeroed as well, so the array cannot be used to delete the same shader twice.
void DeleteGlslShaders(GLApi& api, GLuint (&shaders)[kGlslStageCount])
{
    for (GLuint& shader : shaders)
    {
        api.DeleteShader(shader);
        shader = 0;
    }
}

bool GlslProgramCacheApplies(const GLCapsSection& gl, const core::string (&stages)[kGlslStageCount])
{
    if (!gl.programBinaryCache)
        return false;
    if (!stages[kGlslStageGeometry].empty() && gl.noProgramCacheWithGeometry)
        return false;
    // Tessellation is recognised by the domain stage alone.
    return stages[kGlslStageDomain].empty() || !gl.noProgramCacheWithTessellation;
}

// The engine topology of a geometry stage's GL input type; -1 for others.
int32_t GlslGeometryInputTopology(GLint type)
{
    switch (type)
    {
    case GL_POINTS:
        return 5;
    case GL_LINES:
        return 3;
    case GL_LINE_STRIP:
        return 4;
    case GL_TRIANGLES:
        return 0;
    case GL_TRIANGLE_STRIP:
        return 1;
    // Adjacency inputs end up here, and ReadLinkedStages turns the -1 into a failed build.
    default:
        return -1;
    }
}

core::string GlslActiveUniformName(GLApi& api, GLuint program, int32_t index)
{
    // The buffer starts zeroed, so a failed query gives an empty name. GL cuts longer names to the
    // buffer's size.
    char name[1024] = {};
    GLint size = 0;
    GLenum type = 0;
    api.glGetActiveUniform(program, static_cast<GLuint>(index), sizeof(name), nullptr, &size, &type, name);
    return core::string(name, kMemTempAlloc);
}
} // namespace

// Must run before the link, since GL applies attribute locations when it links. Locations are
// handed out without gaps in table order: if just the first and third names occur in the text,
// they get locations 0 and 1, and the mask has the bits of their two channels. Names are matched
// as plain substrings.
int32_t BindVertexInputAttributes(GLApi& api, GLuint program, const char* vertexText, int maxAttributes)
{
    const std::string_view text = vertexText != nullptr ? vertexText : "";
    int32_t mask = 0;
    int location = 0;
    for (const GlslVertexInputName& input : kVertexInputAttributeNames)
    {
        if (text.find(input.name) == std::string_view::npos)
            continue;
        // Reached only when another name was found with all locations taken, so using exactly the
        // maximum is accepted. Locations bound so far stay bound.
        if (location == maxAttributes)
        {
            ErrorString(Format("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes).c_str());
            return -1;
        }
        api.glBindAttribLocation(program, static_cast<GLuint>(location++), input.name);
        mask |= 1 << input.channel;
    }
    return mask;
}

GlslGpuProgramGLES::GlslGpuProgramGLES(GLApi& api, const core::string& text, GpuProgramCreationRecord& record) : m_Api(api)
{
    m_KindWord = kGpuProgramKindGLSL;
    // Set before anything can fail; just the last step of BuildDefaultVariant clears it. Empty
    // text therefore leaves an unsupported program with no variants.
    m_Unsupported = 1;
    m_SourceChannelMask = -1;
    if (text.empty())
        return;
    if (!BuildDefaultVariant(text, record))
    {
        // A build can fail after its program was stored, so the list is emptied here and that
        // program is deleted.
        DeleteVariants();
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", record.shaderName != nullptr ? record.shaderName : "<unknown>");
    }
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    DeleteVariants();
}

void GlslGpuProgramGLES::DeleteVariants()
{
    for (GlslProgramVariant& variant : m_Variants)
        m_Api.DeleteProgram(variant.program);
    m_Variants.clear();
    // Resets the index and the bind flag together, since both live in this word.
    m_CurrentVariant = 0;
}

bool GlslGpuProgramGLES::BuildDefaultVariant(const core::string& text, GpuProgramCreationRecord& record)
{
    const GraphicsCaps& caps = m_Api.GetCaps();
    core::string stages[kGlslStageCount];
    core::string remaining(text, kMemTempAlloc);
    for (int stage = 0; stage < kGlslStageCount; ++stage)
    {
        core::string rest(kMemTempAlloc);
        // Each extraction hands on the text without that section, so after the loop the remainder
        // is what belongs to no stage.
        stages[stage] = ExtractShaderSection(kGlslStageNames[stage], remaining, &rest);
        remaining = rest;
    }
    bool anyPlaceholder = false;
    for (int stage = 0; stage < kGlslStageCount; ++stage)
    {
        // The shared text is put in front of a stage only if the stage has real content. A section
        // of one or two characters, such as bare line breaks, gets no prefix and is trimmed to
        // empty, which from here on means the stage is absent.
        if (stages[stage].size() > 2)
            stages[stage] = remaining + stages[stage];
        stages[stage] = TrimCharacters(stages[stage], " \n\t");
        // The search comes after trimming because removing leading characters would shift the
        // offsets. It also stands left of the "||" so that it runs for every stage; the other way
        // round, a hit in one stage would skip the offsets of the later ones.
        anyPlaceholder = FindInstancingPlaceholders(stages[stage], m_PlaceholderOffsets[stage]) || anyPlaceholder;
    }
    if (anyPlaceholder)
    {
        const core::string padded = FormatInstancingArraySize(caps.gles.instancingArraySize);
        m_HasPristineSources = true;
        for (int stage = 0; stage < kGlslStageCount; ++stage)
        {
            // The copy is taken before the size is written, so the tokens survive for later
            // variants. The offsets fit both texts because the replacement has the token's length.
            m_StageSources[stage] = stages[stage];
            ApplyInstancingArraySize(stages[stage], m_PlaceholderOffsets[stage], padded);
        }
    }

    m_ClipDistanceMask = 0;
    if (caps.gles.hasClipDistance)
    {
        const std::string_view vertex = stages[kGlslStageVertex];
        const std::string_view marker = "Trinxa_ClipDistances_";
        // The digits after the marker are read as a decimal bit mask and combined: markers ending
        // in 1 and 4 give 5. atoi needs a terminated string, so it reads from the string itself
        // and not from the view. No digits add 0.
        for (size_t at = vertex.find(marker); at != std::string_view::npos; at = vertex.find(marker, at + marker.size()))
            m_ClipDistanceMask |= static_cast<uint32_t>(std::atoi(stages[kGlslStageVertex].c_str() + at + marker.size()));
    }

    GLuint program = 0;
    int32_t channelMask = -1;
    if (CompileAndLink(stages, program, channelMask) != kGlslBuildSucceeded)
        return false;
    // Recorded ahead of ReadLinkedStages and MakeCurrent, which both decide by these flags.
    for (int stage = 0; stage < kGlslStageCount; ++stage)
        m_StagePresent[stage] = !stages[stage].empty();
    GlslProgramVariant variant;
    variant.program = program;
    // Stored before the next check can fail, so that the constructor's cleanup finds the program
    // and deletes it. The variant's array size keeps its initial value; the size from the caps is
    // not entered.
    m_Variants.push_back(std::move(variant));
    if (!ReadLinkedStages(program))
        return false;

    // Comes after ReadLinkedStages, which supplies the patch size used here.
    MakeCurrent(program);
    ReflectGlslProgram(m_Api, program, m_Parameters, record.propertyNames, &m_IndexRecord, 0);
    m_UniformCache.Build(m_Parameters);
    GlslProgramVariant& built = m_Variants[0];
    for (const GpuProgramParameters::ValueParameter& value : m_Parameters.GetValues())
        built.uniformLocations.push_back(value.index);
    for (int32_t slot = 0; slot < kGpuPerDrawMatrixCount; ++slot)
    {
        const GpuProgramParameters::PerDrawMatrixSlot& matrix = m_Parameters.GetPerDrawMatrix(slot);
        // A matrix that lives in a constant buffer has no uniform location of its own, so its slot
        // gets -1.
        built.perDrawMatrixLocations[slot] = matrix.bufferNameID == 0 ? matrix.offset : -1;
    }
    if (GetGlslProgramDeviceServices().createConstantBuffer != nullptr)
        for (const GpuProgramParameters::ConstantBuffer& buffer : m_Parameters.GetConstantBuffers())
            GetGlslProgramDeviceServices().createConstantBuffer(buffer.nameID, buffer.size);

    if (channelMask != -1)
    {
        m_SourceChannelMask = channelMask;
        record.sourceChannelMask = channelMask;
    }
    // The record gets a separate heap copy that this class does not free, so it stays valid after
    // the program is gone.
    record.outParameters = new GpuProgramParameters(m_Parameters);
    if (static_cast<int64_t>(m_Parameters.GetTextures().size()) > caps.maxTexUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                     record.shaderName != nullptr ? record.shaderName : "<unknown>");
        // Answers true although the program stays unsupported: the variant and its parameters are
        // kept, and the constructor does not report a failed build.
        return true;
    }
    m_Unsupported = 0;
    return true;
}

GlslBuildResult GlslGpuProgramGLES::CompileAndLink(const core::string (&stages)[kGlslStageCount], GLuint& program, int32_t& channelMask)
{
    GlslBuildResult result = BuildOnce(stages, false, program, channelMask);
    // Only a link failure is worth a second build, because the second attempt changes the fragment
    // text alone, forcing the branch behind its high-precision test. Compile errors and missing
    // stage support are returned at once.
    if (result == kGlslBuildLinkFailed && !m_Api.GetCaps().gles.noProgramLinkRetry)
        result = BuildOnce(stages, true, program, channelMask);
    return result;
}

GlslBuildResult GlslGpuProgramGLES::BuildOnce(const core::string (&stages)[kGlslStageCount], bool secondAttempt, GLuint& program,
                                              int32_t& channelMask)
{
    const GraphicsCaps& caps = m_Api.GetCaps();
    const GLCapsSection& gl = caps.gles;
    program = 0;
    // The path is made from the unpatched stages, so both attempts ask for the same entry. A
    // program that linked on the second attempt is stored under it, and a later load needs neither
    // attempt. An empty path turns loading off.
    const core::string cachePath = GlslProgramCacheApplies(gl, stages) ? ProgramBinaryCachePath(stages) : core::string();
    if (!cachePath.empty())
    {
        program = LoadProgramBinary(m_Api, cachePath, stages[kGlslStageVertex].c_str(), channelMask);
        if (program != 0)
            return kGlslBuildSucceeded;
    }
    // These tests follow the cache lookup, so they concern programs that have to be compiled.
    if (!stages[kGlslStageGeometry].empty() && (caps.shaderCaps & kGlslShaderCapsGeometry) == 0)
        return kGlslBuildStageUnsupported;
    if ((!stages[kGlslStageHull].empty() || !stages[kGlslStageDomain].empty()) &&
        (caps.shaderCaps & kGlslShaderCapsTessellation) != kGlslShaderCapsTessellation)
        return kGlslBuildStageUnsupported;

    GLuint shaders[kGlslStageCount] = {};
    const core::string& vertex = stages[kGlslStageVertex];
    if (!vertex.empty())
    {
        if (!gl.hasVertexTextureFetch && (GlslTextContains(vertex, "texture2D") || GlslTextContains(vertex, "tex2D")))
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else
            shaders[kGlslStageVertex] = m_Api.CreateShader(0, PatchVertexSource(vertex, gl).c_str());
    }
    if (!stages[kGlslStageFragment].empty())
        shaders[kGlslStageFragment] = PatchFragmentSource(m_Api, stages[kGlslStageFragment], false, secondAttempt);
    // The stages from geometry on are compiled as they are; source patches exist for the vertex
    // and fragment stages.
    for (int stage = kGlslStageGeometry; stage < kGlslStageCount; ++stage)
        if (!stages[stage].empty())
            shaders[stage] = m_Api.CreateShader(kGlslStageShaderKinds[stage], stages[stage].c_str());

    bool compiled = true;
    for (int stage = 0; stage < kGlslStageCount; ++stage)
    {
        // Zero stands for an absent stage or the vertex shader refused above, and neither counts
        // as a compile error here.
        if (shaders[stage] == 0)
            continue;
        if (m_Api.CheckShader(shaders[stage]))
            continue;
        // Cleared so that neither the program creation nor the cleanup uses the rejected handle.
        shaders[stage] = 0;
        if (stage == kGlslStageFragment && gl.hasBuggyCubeLodExtension)
        {
            // The fragment stage gets one more try with the cube-LOD names replaced. If that
            // compiles, the first failure is forgotten and the loop goes on.
            shaders[stage] = PatchFragmentSource(m_Api, stages[kGlslStageFragment], true, secondAttempt);
            if (m_Api.CheckShader(shaders[stage]))
                continue;
            shaders[stage] = 0;
        }
        compiled = false;
    }
    if (!compiled)
    {
        DeleteGlslShaders(m_Api, shaders);
        return kGlslBuildCompileFailed;
    }

    program = m_Api.CreateProgram(shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain], shaders[kGlslStageGeometry],
                                  shaders[kGlslStageFragment]);
    const int32_t mask = BindVertexInputAttributes(m_Api, program, vertex.c_str(), gl.maxVertexAttribs);
    // With too many attributes the caller's mask is left as it was and the link still goes ahead.
    if (mask != -1)
        channelMask = mask;
    m_Api.LinkProgram(program);
    // Once linked, a program no longer needs its shaders, so they are detached unless the caps ask
    // to keep them. Passing 0 in the hull position leaves that shader attached.
    if (!gl.keepShadersAttached)
    {
        m_Api.DetachShaders(program, shaders[kGlslStageVertex], gl.keepHullShaderAttached ? 0 : shaders[kGlslStageHull], shaders[kGlslStageDomain],
                            shaders[kGlslStageGeometry]);
        m_Api.DetachShaders(program, shaders[kGlslStageFragment], 0, 0, 0);
    }
    GlslBuildResult result = kGlslBuildSucceeded;
    if (m_Api.CheckProgram(program))
        SaveProgramBinary(m_Api, program, cachePath);
    else
    {
        program = 0;
        result = kGlslBuildLinkFailed;
    }
    // Runs after success and failure alike. GL postpones deleting a shader that is still attached
    // until the program lets go of it.
    DeleteGlslShaders(m_Api, shaders);
    return result;
}

bool GlslGpuProgramGLES::ReadLinkedStages(GLuint program)
{
    if (m_StagePresent[kGlslStageHull])
    {
        GLint vertices = 0;
        // The hull stage's output vertex count serves as the patch size for drawing. Without a
        // hull stage the count keeps its initial value, and MakeCurrent sets a patch size only if
        // it is positive.
        m_Api.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertexCount = vertices;
    }
    if (m_StagePresent[kGlslStageGeometry])
    {
        GLint type = 0;
        m_Api.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &type);
        m_GeometryInputTopology = GlslGeometryInputTopology(type);
        if (m_GeometryInputTopology < 0)
        {
            EmitLog("GLSL shader program has a geometry shader with unsupported primitive input type", kLogModeError | kLogModeNoStackTrace,
                    __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

void GlslGpuProgramGLES::MakeCurrent(GLuint program)
{
    const bool patches = m_StagePresent[kGlslStageHull] || m_StagePresent[kGlslStageDomain];
    m_Api.UseProgram(program, patches);
    if (patches && m_PatchVertexCount > 0)
        m_Api.SetPatchVertices(m_PatchVertexCount);
    // Passed on even when it is 0, so that the clip distances of the program used before do not
    // stay enabled.
    m_Api.SetClipDistances(m_ClipDistanceMask);
}

GLuint GlslGpuProgramGLES::GetCurrentGLProgram() const
{
    const GlslProgramVariant* variant = GetCurrentVariant();
    return variant != nullptr ? variant->program : 0;
}


void GlslGpuProgramGLES::BindCurrentVariant()
{
    if (const GlslProgramVariant* variant = GetCurrentVariant())
        MakeCurrent(variant->program);
}

// True means the current variant changed. False covers a size that is already current as well as a
// variant that cannot be built, and in both cases the current one stays.
bool GlslGpuProgramGLES::SelectOtherVariant(int32_t instanceArraySize)
{
    const GlslProgramVariant* current = GetCurrentVariant();
    if (current == nullptr || current->instanceArraySize == instanceArraySize)
        return false;
    // The flag shares a word with the index, so it is saved here and merged back; otherwise
    // switching variants would lose a pending bind.
    const uint32_t bindBit = m_CurrentVariant & kBindBeforeNextDraw;
    GlslProgramVariant* at = std::lower_bound(m_Variants.begin(), m_Variants.end(), instanceArraySize,
                                              [](const GlslProgramVariant& variant, int32_t size) { return variant.instanceArraySize < size; });
    // Kept as an index because the insert below may move the storage and invalidate the pointer.
    // With sizes 0, 16 and 64, asking for 32 gives position 2 and the list becomes 0, 16, 32, 64.
    const size_t position = static_cast<size_t>(at - m_Variants.begin());
    if (at != m_Variants.end() && at->instanceArraySize == instanceArraySize)
    {
        // An existing variant is just selected, with no GL call; binding it is left to
        // BindCurrentVariant.
        m_CurrentVariant = static_cast<uint32_t>(position) | bindBit;
        return true;
    }
    if (!m_HasPristineSources)
        return false;

    const core::string padded = FormatInstancingArraySize(instanceArraySize);
    core::string stages[kGlslStageCount];
    for (int stage = 0; stage < kGlslStageCount; ++stage)
    {
        // Each build starts from a fresh copy, since writing the size destroys the tokens.
        stages[stage] = m_StageSources[stage];
        ApplyInstancingArraySize(stages[stage], m_PlaceholderOffsets[stage], padded);
    }
    GLuint program = 0;
    int32_t channelMask = -1;
    if (CompileAndLink(stages, program, channelMask) != kGlslBuildSucceeded)
        return false;
    GlslProgramVariant variant;
    variant.instanceArraySize = instanceArraySize;
    variant.program = program;
    m_Variants.insert(m_Variants.begin() + position, std::move(variant));
    m_CurrentVariant = static_cast<uint32_t>(position) | bindBit;
    // LookUpVariantLocations sets sampler uniforms with glUniform1i, which acts on the current
    // program, so the new one has to be current first.
    MakeCurrent(program);
    LookUpVariantLocations(m_Variants[position]);
    if (!m_Name.empty())
        m_Api.SetObjectLabel(kGlslProgramLabelKind, program, m_Name.c_str());
    return true;
}

void GlslGpuProgramGLES::LookUpVariantLocations(GlslProgramVariant& variant)
{
    // The recorded uniform indices belong to the program that was reflected, so that variant has
    // to stay at the front of the list. It does while requested sizes are larger than its own.
    const GLuint first = m_Variants[0].program;
    auto locationOf = [&](int32_t uniform) {
        if (uniform < 0)
            return -1;
        // Uniform indices and locations may differ between linked programs, so the name is the
        // link: index to name in the first program, then name to location in this one.
        const core::string name = GlslActiveUniformName(m_Api, first, uniform);
        return static_cast<int32_t>(m_Api.glGetUniformLocation(variant.program, name.c_str()));
    };
    variant.uniformLocations.clear();
    // One entry is added per recorded uniform, -1 included, so positions keep matching the
    // recorded order.
    for (int32_t uniform : m_IndexRecord.valueUniforms)
        variant.uniformLocations.push_back(locationOf(uniform));
    for (int32_t slot = 0; slot < kGpuPerDrawMatrixCount; ++slot)
        variant.perDrawMatrixLocations[slot] = locationOf(m_IndexRecord.perDrawMatrixUniforms[slot]);
    if (m_Api.GetCaps().gles.hasUniformBuffers)
    {
        GLint blocks = 0;
        m_Api.glGetProgramiv(variant.program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // A fresh link leaves all blocks at binding 0, so each block is given its own index as
        // binding point.
        for (GLint block = 0; block < blocks; ++block)
            m_Api.glUniformBlockBinding(variant.program, static_cast<GLuint>(block), static_cast<GLuint>(block));
    }
    for (size_t unit = 0; unit < m_IndexRecord.samplerUniforms.size(); ++unit)
        m_Api.glUniform1i(locationOf(m_IndexRecord.samplerUniforms[unit]), static_cast<GLint>(unit));
}

void GlslGpuProgramGLES::SetName(const char* name)
{
    if (name == nullptr)
        return;
    // The name is kept only if further variants can be built, since SelectOtherVariant labels
    // those when it creates them.
    if (m_HasPristineSources)
        m_Name = name;
    for (const GlslProgramVariant& variant : m_Variants)
        m_Api.SetObjectLabel(kGlslProgramLabelKind, variant.program, name);
}
