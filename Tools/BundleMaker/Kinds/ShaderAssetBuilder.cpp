/*
 * Turns a shader description into a parsed form and one compressed program block per platform,
 * then writes both as the stored asset. BuildShaderAsset creates the subshaders and passes first,
 * because the program loops later reach them by index. Each platform then collects its entries in
 * a list, and a sub-program finds its code by the entry's position in that list, so entries must
 * not be reordered or dropped once an index has been taken. The OpenGL ES entries hold the GLSL
 * text with its defines added; Metal comes last and holds translated stages.
 * WriteShaderAssetBinaryForm needs the shader and the blobs filled by the same successful
 * BuildShaderAsset call.
 */
#include "Tools/BundleMaker/Kinds/ShaderAssetBuilder.h"

#include <lz4hc.h>
#include <algorithm>

#include "Runtime/GfxDevice/GlslShaderSections.h"
#include "Runtime/GfxDevice/ParserBindChannels.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/BundleMaker/Kinds/MetalShaderSource.h"
#include "Tools/BundleMaker/Kinds/ShaderSources.h"

namespace
{
// Returns a view into the caller's text, not a copy, so it is valid only as long as that text. A
// line of nothing but blanks gives an empty view.
std::string_view TrimmedLine(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    // The carriage return is cut as well, so that in a text with CRLF line ends "#ifdef VERTEX\r"
    // still yields the stage name "VERTEX".
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// The text without the sections of the other stages: the shared part and
// the lines of the "#ifdef <stage>" sections (nested conditionals matched).
std::string StageText(std::string_view text, std::string_view stage)
{
    // All five stage names open a section, also the ones no caller here asks for: a section under
    // a name missing from this list would be taken for shared text and copied into every stage.
    static constexpr std::string_view kStages[] = {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
    std::string result;
    // The depth is 0 in the shared part and counts the open conditionals inside a stage section.
    // Asking for "VERTEX", a nested "#ifdef X" in the vertex section takes it from 1 to 2, its
    // "#endif" back to 1, and the section's own "#endif" to 0.
    int depth = 0;
    bool skipping = false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // The end lies after the newline, so lines are copied with their line ends and the last
        // line may lack one.
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        const std::string_view trimmed = TrimmedLine(line.substr(0, line.size() - (line.ends_with('\n') ? 1 : 0)));
        start = end;
        // Only stage names are acted on here. Another conditional in the shared part leaves the
        // depth at 0, and both it and its "#endif" are copied like ordinary lines.
        if (depth == 0 && trimmed.starts_with("#ifdef "))
        {
            const std::string_view name = TrimmedLine(trimmed.substr(7));
            bool isStage = false;
            for (std::string_view candidate : kStages)
                isStage = isStage || name == candidate;
            if (isStage)
            {
                // The "#ifdef" of a stage section is dropped even for the wanted stage, as is its
                // matching "#endif" below, so the result keeps its conditionals balanced.
                skipping = name != stage;
                depth = 1;
                continue;
            }
        }
        if (depth > 0)
        {
            // The prefix "#if" also matches "#ifdef" and "#ifndef", so each of them is counted
            // against its own "#endif".
            if (trimmed.starts_with("#if"))
                ++depth;
            else if (trimmed.starts_with("#endif") && --depth == 0)
            {
                skipping = false;
                continue;
            }
        }
        if (!skipping)
            result.append(line);
    }
    return result;
}

// A state value is a number plus, optionally, the name of the property that drives it. Without a
// property the name stays as the constructor left it, and the number stands alone.
SerializedShaderFloatValue StateValue(float value, const std::string& property = std::string())
{
    SerializedShaderFloatValue made(value);
    if (!property.empty())
        made.name = FastPropertyName(property.c_str());
    return made;
}

void FillProperties(const ShaderDescription& description, SerializedShader& form)
{
    for (const ShaderPropertyDescription& property : description.properties)
    {
        SerializedProperty& made = form.m_Props.emplace_back();
        made.m_Name = property.name.c_str();
        made.m_Description = property.description.c_str();
        made.m_Type = property.type;
        // All four components are copied whatever the type; a float property carries its default
        // in the first.
        for (int i = 0; i < 4; ++i)
            made.m_DefValue[i] = property.defaultValue[i];
        if (property.type == kSerializedPropertyTexture)
        {
            made.m_DefTexture.m_DefaultName = property.defaultTexture.c_str();
            made.m_DefTexture.m_TexDim = property.textureDimension;
        }
    }
}

void FillPassState(const ShaderPassDescription& description, SerializedPass& pass)
{
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = description.name.c_str();
    // One variant with "INSTANCING_ON" is enough to mark the whole pass. The flag belongs to the
    // pass, not to a platform, so it stays set although Metal gets no instanced programs.
    for (const std::vector<std::string>& keywords : description.variants)
        for (const std::string& keyword : keywords)
            pass.m_HasInstancingVariant |= keyword == "INSTANCING_ON";
    pass.m_State.culling = StateValue(description.culling);
    pass.m_State.zTest = StateValue(description.zTest, description.zTestProperty);
    pass.m_State.zWrite = StateValue(description.zWrite, description.zWriteProperty);
    pass.m_State.rtBlend[0].srcBlend = StateValue(description.srcBlend, description.srcBlendProperty);
    pass.m_State.rtBlend[0].destBlend = StateValue(description.destBlend, description.destBlendProperty);
    // The description has one pair of blend factors, so alpha blends with the same factors and the
    // same properties as colour.
    pass.m_State.rtBlend[0].srcBlendAlpha = StateValue(description.srcBlend, description.srcBlendProperty);
    pass.m_State.rtBlend[0].destBlendAlpha = StateValue(description.destBlend, description.destBlendProperty);
    pass.m_State.zClip = StateValue(1.0f);
    // No stencil test unless the pass asks for one: every face compares
    // "always" and keeps, which the runtime takes for the test off (a face
    // left at the serialized comparison 0 would turn the test on, to pass
    // every sample).
    pass.m_State.stencilOp.comp = StateValue(8.0f);
    pass.m_State.stencilOpFront.comp = StateValue(8.0f);
    pass.m_State.stencilOpBack.comp = StateValue(8.0f);
    // The pass's stencil numbers are written only if it names a property for the comparison, the
    // operation or the reference; naming just a mask property does not count. The deferred FINAL
    // pass names only its reference property, and that brings in its comparison 3, operation 0 and
    // read mask 128 too.
    if (!description.stencilComparisonProperty.empty() || !description.stencilOperationProperty.empty() ||
        !description.stencilRefProperty.empty())
    {
        pass.m_State.stencilOp.comp = StateValue(description.stencilComparison, description.stencilComparisonProperty);
        pass.m_State.stencilOp.pass = StateValue(description.stencilOperation, description.stencilOperationProperty);
        pass.m_State.stencilRef = StateValue(description.stencilRef, description.stencilRefProperty);
        pass.m_State.stencilReadMask = StateValue(description.stencilReadMask, description.stencilReadMaskProperty);
        pass.m_State.stencilWriteMask = StateValue(description.stencilWriteMask, description.stencilWriteMaskProperty);
    }
    // Without a colour mask property the mask keeps the value the serialized state starts with;
    // the description's number is then not written.
    if (!description.colorMaskProperty.empty())
        pass.m_State.rtBlend[0].colMask = StateValue(description.colorMask, description.colorMaskProperty);
    if (!description.lightMode.empty())
        pass.m_State.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID(description.lightMode.c_str());
    // One bit per program slot. Both slots are marked because the builders below add every
    // sub-program in vertex and fragment pairs.
    pass.m_ProgramMask = (1u << kShaderSlotVertex) | (1u << kShaderSlotFragment);
}

// One entry: the program type, the variant's keywords and code, the
// channels; no parameters (the graphics device reads them from the linked
// program).
std::vector<uint8_t> MakeShaderEntry(int32_t gpuProgramType, const std::vector<std::string>& keywords, const std::string& code,
                                     const ParserBindChannels& channels)
{
    BinarySubProgramWriter entry;
    entry.Header(GetShaderEntryVersion(), static_cast<uint32_t>(gpuProgramType));
    // The entry lists only the variant's keywords. The pass's own defines are visible in the code
    // text alone.
    entry.Word(static_cast<uint32_t>(keywords.size()));
    for (const std::string& keyword : keywords)
        entry.String(keyword);
    entry.String(code);
    entry.Word(static_cast<uint32_t>(channels.m_SourceMap));
    entry.Word(static_cast<uint32_t>(channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : channels.m_Channels)
        entry.Int(channel.source).Int(channel.target);
    // These are the counts of parameter buffers and of bindings, the two lists a Metal entry fills
    // at the same place. Both words must be there even when the lists are empty.
    entry.Word(0);
    entry.Word(0);
    return std::move(entry.Data());
}

// A Metal entry: the program type, the variant's keywords, the program blob,
// the channels, then the parameters the Metal text declares (the values
// outside any buffer, none; the stage's constant struct with its values at
// their offsets) and the bindings (the textures, the struct at buffer 0).
std::vector<uint8_t> MakeMetalShaderEntry(int32_t gpuProgramType, const std::vector<std::string>& keywords, const MetalStageProgram& program,
                                          const ParserBindChannels& channels)
{
    BinarySubProgramWriter entry;
    entry.Header(GetShaderEntryVersion(), static_cast<uint32_t>(gpuProgramType));
    entry.Word(static_cast<uint32_t>(keywords.size()));
    for (const std::string& keyword : keywords)
        entry.String(keyword);
    const std::vector<uint8_t> blob = MakeMetalProgramBlob(program);
    // The blob contains zero bytes, among them the zero words of its header, so it is passed with
    // its explicit size; taken as a C string it would end at the first of them.
    entry.String(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
    entry.Word(static_cast<uint32_t>(channels.m_SourceMap));
    entry.Word(static_cast<uint32_t>(channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : channels.m_Channels)
        entry.Int(channel.source).Int(channel.target);
    const bool hasBuffer = !program.bufferName.empty();
    // The nameless group for values outside any buffer is always written, so the count is 1
    // without a constant struct and 2 with one.
    entry.Word(hasBuffer ? 2 : 1);
    // The nameless group has the same shape as the struct below: name, size, number of values, the
    // values, and a closing count of 0.
    entry.String("").Int(0).Word(0).Word(0);
    if (hasBuffer)
    {
        entry.String(program.bufferName).Int(program.bufferSize).Word(static_cast<uint32_t>(program.values.size()));
        for (const MetalStageValue& value : program.values)
            entry.Value(value.name, value.dataType, value.rows, value.columns, value.isMatrix, value.arraySize, value.offset);
        entry.Word(0);
    }
    // This count must match the records written next. Two textures and a constant struct give 3; a
    // stage with neither gives 0.
    entry.Word(static_cast<uint32_t>(program.textures.size() + (hasBuffer ? 1 : 0)));
    // The first number tells the kinds of binding apart, 0 for a texture and 1 for the buffer. The
    // index appears twice because a texture and its sampler share it. The dimension is shifted up
    // one bit, leaving the lowest bit 0: 2D (2) becomes 4, 3D (3) becomes 6 and cube (4) becomes
    // 8.
    for (const MetalStageTexture& texture : program.textures)
        entry.String(texture.name).Int(0).Int(texture.index).Int(texture.index).Int(texture.dimension << 1);
    if (hasBuffer)
        entry.String(program.bufferName).Int(1).Int(0).Int(0);
    return std::move(entry.Data());
}

// Count, {offset, size} pairs, then the entries.
std::vector<uint8_t> MakeProgramBlock(const std::vector<std::vector<uint8_t>>& entries)
{
    BinarySubProgramWriter block;
    block.Word(static_cast<uint32_t>(entries.size()));
    // Offsets count from the start of the block, so the first entry lies behind the count (4
    // bytes) and the table (8 bytes an entry). Two entries of 100 and 60 bytes get the offsets 20
    // and 120, and the block is 180 bytes long. With no entries the block is just the count 0.
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entries.size());
    for (const std::vector<uint8_t>& entry : entries)
    {
        block.Word(offset).Word(static_cast<uint32_t>(entry.size()));
        offset += static_cast<uint32_t>(entry.size());
    }
    // The entries follow without padding and in table order, as the running offset above assumed.
    for (const std::vector<uint8_t>& entry : entries)
        block.Bytes(entry.data(), entry.size());
    return std::move(block.Data());
}

bool CompressProgramBlock(uint32_t platform, const std::vector<uint8_t>& block, ShaderProgramBlobs& blobs)
{
    // This is the largest size LZ4 can need for the block, so incompressible data still fits. For
    // input beyond its limit LZ4 gives 0 here, and the compression then fails.
    const int bound = LZ4_compressBound(static_cast<int>(block.size()));
    std::vector<char> compressed(static_cast<size_t>(bound));
    const int size = LZ4_compress_HC(reinterpret_cast<const char*>(block.data()), compressed.data(), static_cast<int>(block.size()), bound,
                                     LZ4HC_CLEVEL_MAX);
    // The check comes before the first push, so a failed block leaves the arrays as they were.
    if (size <= 0)
        return false;
    // The arrays run in parallel: the same position in each describes the same platform, so they
    // must grow together.
    blobs.platforms.push_back(platform);
    // The offset is the blob's size before this block is appended, so it has to be taken before
    // the insert below. If the first platform compresses to 1000 bytes, the second gets offset
    // 1000.
    blobs.offsets.push_back(static_cast<uint32_t>(blobs.compressedBlob.size()));
    blobs.compressedLengths.push_back(static_cast<uint32_t>(size));
    // A raw LZ4 block does not record its unpacked size, so a reader needs this length to size its
    // buffer.
    blobs.decompressedLengths.push_back(static_cast<uint32_t>(block.size()));
    blobs.compressedBlob.insert(blobs.compressedBlob.end(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                reinterpret_cast<const uint8_t*>(compressed.data()) + size);
    blobs.blocks.push_back(block);
    return true;
}

// Platform 14: per pass and variant a vertex and a fragment entry made from
// the pass's ES 3.00 text.
bool BuildMetalShaderPrograms(const std::string& shaderName, const std::vector<ShaderSubShaderDescription>& subShaders, SerializedShader& form,
                              ShaderProgramBlobs& blobs, std::string& error)
{
    // Metal has its own block, so its entry positions start again at 0. Skipped variants take no
    // position: Standard's FORWARD pass has 12 variants, 5 of them instanced, which leaves 7
    // variants and 14 Metal entries.
    std::vector<std::vector<uint8_t>> entries;
    for (size_t subShaderIndex = 0; subShaderIndex < subShaders.size(); ++subShaderIndex)
        for (size_t passIndex = 0; passIndex < subShaders[subShaderIndex].passes.size(); ++passIndex)
        {
            const ShaderPassDescription& passDescription = subShaders[subShaderIndex].passes[passIndex];
            const std::string fileName = passDescription.source + kMetalShaderPlatformTarget.fileSuffix;
            const ShaderSourceText* source = FindShaderSourceText(fileName);
            if (source == nullptr)
            {
                error = "the shader \"" + shaderName + "\" needs the GLSL text \"" + fileName + "\", which the tool does not have";
                return false;
            }
            // The parsed form must already hold this subshader and pass, in the same order as the
            // descriptions.
            SerializedPass& pass = form.m_SubShaders[subShaderIndex].m_Passes[passIndex];
            for (const std::vector<std::string>& keywords : passDescription.variants)
            {
                // The instanced variants size their per-instance array at run
                // time through a define, which the Metal translation does not
                // carry over: Metal draws the pass's other variants.
                if (std::find(keywords.begin(), keywords.end(), "INSTANCING_ON") != keywords.end())
                    continue;
                const std::vector<std::string> defines = GetShaderVariantDefines(passDescription, keywords);
                MetalStageProgram stages[2];
                // Both stages are made before either entry is added, because the fragment entry
                // also needs the vertex stage's channels.
                for (int stage = 0; stage < 2; ++stage)
                    if (!MakeMetalStageProgram(source->text, stage == 0 ? "VERTEX" : "FRAGMENT", defines, stages[stage], error))
                    {
                        // The translator has left its reason in the same string; it is read into
                        // the new message before the assignment replaces it.
                        error = "the Metal program of \"" + fileName + "\" (" + (stage == 0 ? "vertex" : "fragment") + "): " + error;
                        return false;
                    }
                const ParserBindChannels& channels = stages[0].channels;
                const int32_t types[2] = {kGpuProgramTypeMetalVertex, kGpuProgramTypeMetalFragment};
                const int32_t slots[2] = {kShaderSlotVertex, kShaderSlotFragment};
                for (int stage = 0; stage < 2; ++stage)
                {
                    // The position is taken before the push, so it is the one the new entry
                    // receives. Unlike OpenGL ES, each Metal stage has an entry of its own.
                    const uint32_t blobIndex = static_cast<uint32_t>(entries.size());
                    entries.push_back(MakeMetalShaderEntry(types[stage], keywords, stages[stage], channels));
                    SerializedSubProgram& subProgram = pass.m_Programs[slots[stage]].m_SubPrograms.emplace_back();
                    subProgram.m_GpuProgramType = types[stage];
                    subProgram.m_BlobIndex = blobIndex;
                    subProgram.m_Channels = channels;
                    // Only the variant's keywords go into the set. The pass's own defines shape
                    // the code but do not tell its variants apart.
                    for (const std::string& keyword : keywords)
                        subProgram.m_KeywordSet.Enable(ShaderKeyword::Find(keyword.c_str()));
                }
            }
        }
    if (!CompressProgramBlock(kMetalShaderPlatformTarget.platform, MakeProgramBlock(entries), blobs))
    {
        error = "the programs of the shader \"" + shaderName + "\" could not be compressed";
        return false;
    }
    return true;
}
} // namespace

uint32_t GetShaderEntryVersion()
{
    return kBinarySubProgramSamplerIndexVersion;
}

bool MakeShaderVariantSource(std::string_view text, const std::vector<std::string>& keywords, std::string& code)
{
    // GLSL wants the version line ahead of any define, so the defines can only go in after it. On
    // failure the output string is left untouched.
    if (!text.starts_with("#version"))
        return false;
    const size_t lineEnd = text.find('\n');
    const size_t split = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    code.assign(text.substr(0, split));
    // A text that is only a version line without a newline gets one here; otherwise the first
    // define would run on in the same line.
    if (lineEnd == std::string_view::npos)
        code += '\n';
    // For "POINT", the text "#version 300 es" followed by its body becomes the version line,
    // "#define POINT 1", then the body. A name listed twice is defined twice to the same value,
    // which the preprocessor accepts.
    for (const std::string& keyword : keywords)
        code += "#define " + keyword + " 1\n";
    code.append(text.substr(split));
    return true;
}

std::vector<std::string> GetShaderVariantDefines(const ShaderPassDescription& pass, const std::vector<std::string>& keywords)
{
    // For the DEFERRED pass's HDR variant this gives "GBUFFER", then "VELTO_HDR_ON". OpenGL ES
    // gets the names as define lines in its text, Metal as a list handed to the translator.
    std::vector<std::string> defines = pass.defines;
    defines.insert(defines.end(), keywords.begin(), keywords.end());
    return defines;
}

ParserBindChannels FindShaderVertexInputs(std::string_view text)
{
    // The other stages' sections are removed first, so that a name used only by the fragment stage
    // binds no vertex channel.
    const std::string vertexText = StageText(text, "VERTEX");
    ParserBindChannels channels;
    // The search runs on the text before any variant's defines are added, so an input used under
    // one keyword is bound for all variants of the pass.
    for (const GlslVertexInputName& input : kVertexInputAttributeNames)
        if (vertexText.find(input.name) != std::string::npos)
            channels.Bind(input.channel, input.channel);
    return channels;
}

bool BuildShaderAsset(const ShaderDescription& description, Shader& shader, ShaderProgramBlobs& blobs, std::string& error)
{
    // Both results are cleared first, so a shader and blobs used before can be filled again. When
    // a later step fails they stay partly filled and must not be written.
    blobs = ShaderProgramBlobs();
    SerializedShader& form = *shader.GetParsedForm();
    form = SerializedShader();
    form.m_Name = description.name.c_str();
    FillProperties(description, form);
    // The description's own subshader comes first and the further ones follow. The loops below use
    // this list's positions as positions in the parsed form.
    const std::vector<ShaderSubShaderDescription> subShaders = GetSubShaderDescriptions(description);
    for (const ShaderSubShaderDescription& subShaderDescription : subShaders)
    {
        SerializedSubShader& subShader = form.m_SubShaders.emplace_back();
        subShader.m_LOD = subShaderDescription.lod;
        for (const auto& tag : subShaderDescription.tags)
            subShader.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
        // The passes get only their state here; the sub-programs are added platform by platform
        // further down.
        for (const ShaderPassDescription& passDescription : subShaderDescription.passes)
            FillPassState(passDescription, subShader.m_Passes.emplace_back());
    }

    for (const ShaderPlatformTarget& target : kShaderPlatformTargets)
    {
        // The list restarts for each platform, so the same variant has the same position on every
        // OpenGL ES platform. In the deferred shading shader the 10 LIGHTING variants take
        // positions 0 to 9 and the 2 FINAL variants 10 and 11.
        std::vector<std::vector<uint8_t>> entries;
        for (size_t subShaderIndex = 0; subShaderIndex < subShaders.size(); ++subShaderIndex)
            for (size_t passIndex = 0; passIndex < subShaders[subShaderIndex].passes.size(); ++passIndex)
            {
                const ShaderPassDescription& passDescription = subShaders[subShaderIndex].passes[passIndex];
                const std::string fileName = passDescription.source + target.fileSuffix;
                const ShaderSourceText* source = FindShaderSourceText(fileName);
                if (source == nullptr)
                {
                    error = "the shader \"" + description.name + "\" needs the GLSL text \"" + fileName + "\", which the tool does not have";
                    return false;
                }
                // The channels are found once per pass and recorded both in the entries and in the
                // sub-programs, which must agree.
                const ParserBindChannels channels = FindShaderVertexInputs(source->text);
                SerializedPass& pass = form.m_SubShaders[subShaderIndex].m_Passes[passIndex];
                for (const std::vector<std::string>& keywords : passDescription.variants)
                {
                    std::string code;
                    if (!MakeShaderVariantSource(source->text, GetShaderVariantDefines(passDescription, keywords), code))
                    {
                        error = "the GLSL text \"" + fileName + "\" does not start with its \"#version\" line";
                        return false;
                    }
                    const uint32_t blobIndex = static_cast<uint32_t>(entries.size());
                    entries.push_back(MakeShaderEntry(target.gpuProgramType, keywords, code, channels));
                    // The one text holds both stages: the vertex and the fragment
                    // program name the same entry.
                    for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
                    {
                        SerializedSubProgram& subProgram = pass.m_Programs[slot].m_SubPrograms.emplace_back();
                        subProgram.m_GpuProgramType = target.gpuProgramType;
                        subProgram.m_BlobIndex = blobIndex;
                        subProgram.m_Channels = channels;
                        for (const std::string& keyword : keywords)
                            subProgram.m_KeywordSet.Enable(ShaderKeyword::Find(keyword.c_str()));
                    }
                }
            }
        if (!CompressProgramBlock(target.platform, MakeProgramBlock(entries), blobs))
        {
            error = "the programs of the shader \"" + description.name + "\" could not be compressed";
            return false;
        }
    }
    // Metal comes last, so its block follows the OpenGL ES ones in the blob and its sub-programs
    // follow theirs in each pass.
    return BuildMetalShaderPrograms(description.name, subShaders, form, blobs, error);
}

void WriteShaderAssetBinaryForm(StreamBinaryWriter& writer, Shader& shader, ShaderProgramBlobs& blobs)
{
    // The call names the base class, so only the named-object part is written here, and the
    // shader's own fields follow one by one. Their order is the stored layout: moving a line
    // changes the file.
    shader.NamedObject::Transfer(writer);
    writer.Transfer(*shader.GetParsedForm(), "m_ParsedForm");
    // The four arrays and the blob go out in place of the shader's own. The uncompressed blocks
    // are not part of the stored form.
    writer.Transfer(blobs.platforms, "platforms");
    writer.Transfer(blobs.offsets, "offsets");
    writer.Transfer(blobs.compressedLengths, "compressedLengths");
    writer.Transfer(blobs.decompressedLengths, "decompressedLengths");
    writer.Transfer(blobs.compressedBlob, "compressedBlob");
    writer.Transfer(shader.GetDependencies(), "m_Dependencies");
    writer.Transfer(shader.GetNonModifiableTextures(), "m_NonModifiableTextures");
    bool baked = true;
    writer.Transfer(baked, "m_ShaderIsBaked");
    // The flag before this is a single bool, so the stream is padded to its alignment after it.
    writer.Align();
}
