/*
 * Turns a parsed shader into the tree used at run time: an IntShader owns SubShaders, and these
 * hold reference-counted Passes that several subshaders may share. IntShader::Create drives Build,
 * which makes the default properties, the shader's own subshaders and then copies of its
 * fallback's, and finally drops what the device can't run. UpdateSubShaderInfo comes after that:
 * it reads the light mode indices stored on the passes during removal, and picks the active
 * subshader, one subshader per light mode group and the render queue. That choice also depends on
 * the pipeline name kept here for the whole process, so it has to be run again when the name or a
 * LOD limit changes.
 */
#include "Runtime/Shaders/IntShader.h"

#include <atomic>
#include <new>
#include <string>
#include <string_view>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
core::string s_CurrentRenderPipelineName;

// Works on the byte ranges a-z alone, so the result doesn't depend on the locale and bytes outside
// ASCII pass through unchanged.
std::string UpperCasedASCII(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Substring test that ignores the case of the tag's text only: word must already be in upper case
// or it can't match. A value listing several options matches if the word occurs anywhere in it.
bool TagValueContains(const std::map<ShaderTagID, ShaderTagID>& tags, ShaderTagID tag, const char* word)
{
    const auto it = tags.find(tag);
    if (it == tags.end())
        return false;
    return UpperCasedASCII(std::string_view(GetShaderTagName(it->second))).find(word) != std::string::npos;
}

// Returns 0 when the tag is absent, so callers that compare the result with a tag id must first
// make sure that id isn't 0 itself.
ShaderTagID FindTag(const std::map<ShaderTagID, ShaderTagID>& tags, ShaderTagID tag)
{
    const auto it = tags.find(tag);
    return it != tags.end() ? it->second : 0;
}

// The LightMode value id a pass is filed under in its subshader's table.
ShaderTagID PassLightModeValue(const Prismal::Pass& pass)
{
    const ShaderTagID value = pass.GetTag(kTagLightMode);
    return value != 0 ? value : kPassTypeTagIDs[kPassTypeSrpDefaultUnlit];
}

// Writes queue only when it returns true, so a caller's preset default survives both a missing tag
// (silent) and a value that doesn't parse (logged against instanceID).
bool ParseQueueTag(const std::map<ShaderTagID, ShaderTagID>& tags, const char* shaderName, int32_t instanceID, int32_t& queue)
{
    const ShaderTagID value = FindTag(tags, kTagQueue);
    // A tag that is present with value id 0 isn't taken as missing: it goes on to the parser and
    // is reported if its text names no queue.
    if (value == 0 && tags.count(kTagQueue) == 0)
        return false;
    const core::string text = GetShaderTagName(value);
    if (ParseRenderQueue(text.c_str(), queue))
        return true;
    ErrorStringObject(Format("Shader %s uses undefined Queue: '%s'", shaderName != nullptr && shaderName[0] != '\0' ? shaderName : "Unknown",
                             text.c_str())
                          .c_str(),
                      instanceID);
    return false;
}

void CopyDependencyIDs(const std::vector<PPtr<Shader>>& from, dynamic_array<InstanceID>& to)
{
    to.clear();
    for (const PPtr<Shader>& shader : from)
        to.push_back(shader.GetInstanceID());
}

void StoreDependencyIDs(const dynamic_array<InstanceID>& from, std::vector<PPtr<Shader>>& to)
{
    to.clear();
    for (InstanceID id : from)
        to.push_back(PPtr<Shader>::FromInstanceID(id));
}

// The memory comes from a labelled allocator and the object from placement new, so it must go back
// through FreeShaderObject; a plain delete would hand it to the wrong heap.
template <class T> T* AllocateShaderObject()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemShader, sizeof(T), alignof(T));
    return new (memory) T();
}

template <class T> void FreeShaderObject(T* object)
{
    object->~T();
    VELTO_FREE(kMemShader, object);
}
} // namespace

const core::string& GetCurrentRenderPipelineName()
{
    return s_CurrentRenderPipelineName;
}

// Shaders compare against this name only inside UpdateSubShaderInfo and store the outcome, so a
// new name changes nothing for a shader until that runs again. Null is stored as an empty name.
void SetCurrentRenderPipelineName(const char* name)
{
    s_CurrentRenderPipelineName = name != nullptr ? name : "";
}

// Accepts a queue name in any case, optionally followed by a signed or unsigned number.
// "Transparent+100" gives 3000 + 100 = 3100, "geometry-20" gives 1980 and "Geometry10" gives 2010.
// Characters after the digits are ignored, and queue is left alone on failure.
bool ParseRenderQueue(const char* text, int32_t& queue)
{
    static const struct
    {
        const char* name;
        int32_t value;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    if (text == nullptr)
        return false;
    const std::string upper = UpperCasedASCII(text);
    for (const auto& entry : kQueues)
    {
        const std::string_view name(entry.name);
        // No name in the table is a prefix of another, so at most one entry gets past this test
        // and the order of the table doesn't matter.
        if (!std::string_view(upper).starts_with(name))
            continue;
        if (upper.size() == name.size())
        {
            queue = entry.value;
            return true;
        }
        // The text is longer than the name here, the equal case having returned above, so reading
        // upper[at] stays in range.
        size_t at = name.size();
        bool negative = false;
        if (upper[at] == '+' || upper[at] == '-')
        {
            negative = upper[at] == '-';
            ++at;
        }
        // A name followed by something other than a number, such as "Geometry+" or "GeometryX",
        // fits no other entry either and ends in the final false.
        if (at >= upper.size() || upper[at] < '0' || upper[at] > '9')
            continue;
        // A number or a sum past 32 bits names no queue.
        int64_t number = 0;
        for (; at < upper.size() && upper[at] >= '0' && upper[at] <= '9'; ++at)
        {
            number = number * 10 + (upper[at] - '0');
            // Checked after each digit, so number is at most 2^31 before the next multiplication
            // and can't overflow 64 bits however long the text is. Exactly 2^31 is let through
            // because it is valid with a minus sign; the positive case is refused below.
            if (number > (int64_t(1) << 31))
                return false;
        }
        const int64_t offset = negative ? -number : number;
        if (offset > INT32_MAX)
            return false;
        const int64_t sum = entry.value + offset;
        if (sum < INT32_MIN || sum > INT32_MAX)
            return false;
        queue = static_cast<int32_t>(sum);
        return true;
    }
    return false;
}

namespace Prismal
{
// Maps a light mode index to the bit position used in the group masks. Passes of one group belong
// together: RemoveUnsupportedPasses drops a whole group when one of its passes can't run.
int32_t GetLightModeGroup(int32_t lightModeIndex)
{
    switch (lightModeIndex)
    {
    case kPassTypeVertex:
        return 0;
    case kPassTypeVertexLM:
    case kPassTypeVertexLMRGBM:
        return 1;
    case kPassTypeForwardBase:
    case kPassTypeForwardAdd:
        return 2;
    case kPassTypePrepassBase:
    case kPassTypePrepassFinal:
        return 3;
    case kPassTypeDeferred:
        return 4;
    case kPassTypeMotionVectors:
        return 5;
    default:
        return kLightModeNoGroup;
    }
}

// Distinguishes a missing LightMode, which yields defaultIndex, from a value that isn't in the
// table, which yields kPassTypeNeverExecuted.
int32_t GetLightModeIndex(int32_t defaultIndex, const std::map<ShaderTagID, ShaderTagID>& tags)
{
    const auto it = tags.find(kTagLightMode);
    if (it == tags.end())
        return defaultIndex;
    for (int32_t i = 0; i < kPassTypeCount; ++i)
        if (kPassTypeTagIDs[i] == it->second)
            return i;
    return kPassTypeNeverExecuted;
}

// Pass

Pass* Pass::Allocate()
{
    return AllocateShaderObject<Pass>();
}

// Passes can sit in several subshaders, even of different shaders, so holders call this instead of
// freeing. The object may be gone when it returns.
void Pass::Release()
{
    if (--m_RefCount == 0)
        FreeShaderObject(this);
}

ShaderTagID Pass::GetTag(ShaderTagID tag) const
{
    return FindTag(m_Tags, tag);
}

// Can return null, in which case SubShader::Create leaves the pass out and keeps the rest of the
// subshader.
Pass* Pass::Create(const SerializedPass& serialized, Shader* owner)
{
    const SerializedShaderState& state = serialized.m_State;
    // The last condition matters because FindTag gives 0 for a pass without a LightMode: if the
    // deferred id were 0 too, untagged passes would be dropped as deferred ones.
    if (!GetGraphicsCaps().hasDeferredRenderLoop && FindTag(state.m_Tags.tags, kTagLightMode) == kPassTypeTagIDs[kPassTypeDeferred] &&
        kPassTypeTagIDs[kPassTypeDeferred] != 0)
        return nullptr;
    Pass* pass = Allocate();
    pass->m_Kind = kPassKindNormal;
    BuildPassState(pass->m_State, state, pass->m_PropertyNames);
    pass->m_Tags = state.m_Tags.tags;
    // Must happen before the subshader builds its table, otherwise a lit pass without a LightMode
    // would be filed under the kPassTypeSrpDefaultUnlit value instead of as a vertex pass.
    if (state.lighting && pass->m_Tags.count(kTagLightMode) == 0)
        pass->m_Tags[kTagLightMode] = kTagVertex;
    pass->m_HasInstancingVariant = serialized.m_HasInstancingVariant;
    pass->m_HasProceduralInstancingVariant = serialized.m_HasProceduralInstancingVariant;
    pass->m_Name = state.m_Name;
    for (int32_t stage = 0; stage < kShaderProgramSlotCount; ++stage)
    {
        // Bit n of the mask stands for program slot n: a mask of 5 creates programs for slots 0
        // and 2 and leaves the others null, which IsSupported later checks.
        if ((serialized.m_ProgramMask & (1u << stage)) == 0)
            continue;
        Program* program = Program::Create(serialized.m_Programs[stage], stage, state.gpuProgramID, &pass->m_PropertyNames, owner);
        pass->m_State.SetProgram(stage, program);
        // Gives up the reference obtained from Create; from here on the pass state is what keeps
        // the program.
        program->Release();
    }
    pass->m_State.RemoveUnsupportedVariantsFromPrograms();
    return pass;
}

// Takes name and tags from the serialized pass itself, whereas a normal pass takes them from its
// serialized state. The texture name is set only if the pass gives one.
Pass* Pass::CreateGrabPass(const SerializedPass& serialized)
{
    Pass* pass = Allocate();
    pass->m_Kind = kPassKindGrab;
    pass->m_Name = serialized.m_Name;
    pass->m_Tags = serialized.m_Tags.tags;
    if (!serialized.m_TextureName.empty())
        pass->m_GrabTextureName.index = ShaderPropertyIdFromName(serialized.m_TextureName.c_str());
    return pass;
}

// Has to run before anything reads the pass's light mode index or flags. An untagged pass gets
// index kPassTypeAlways here, although its subshader's table files it under the
// kPassTypeSrpDefaultUnlit value. Flags are rebuilt from zero, so repeated calls on a shared pass
// give the same result.
void Pass::UpdateLightModeInfo()
{
    m_State.SetLightModeIndex(Prismal::GetLightModeIndex(kPassTypeAlways, m_Tags));
    m_PassFlags = 0;
    if (TagValueContains(m_Tags, kTagRequireOptions, "SOFTVEGETATION"))
        m_PassFlags |= kPassFlagSoftVegetation;
    if (TagValueContains(m_Tags, kTagPassFlags, "ONLYDIRECTIONAL"))
        m_PassFlags |= kPassFlagOnlyDirectional;
}

// A normal pass needs both a vertex and a fragment program and a blend state the device supports;
// a grab pass depends on the device limit alone. Kinds other than these two are refused.
bool Pass::IsSupported(const char* shaderName) const
{
    if (m_Kind == kPassKindGrab)
        return GetGraphicsCaps().maxGrabPasses > 0;
    if (m_Kind != kPassKindNormal)
        return false;
    if (m_State.GetProgram(kShaderSlotVertex) == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_State.GetProgram(kShaderSlotFragment) == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, m_Name.c_str());
        return false;
    }
    return IsPassStateBlendSupported(m_State);
}

// SubShader

SubShader::SubShader() = default;

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Takes over the caller's reference without adding one: a new pass is handed over as it is, while
// a pass borrowed from another shader needs AddRef first. m_PassCount must stay equal to the size
// of m_Passes.
void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    m_PassCount = static_cast<int32_t>(m_Passes.size());
}

// Keeps the order of the remaining passes, but those behind index move down by one. Pass indices
// stored in the light mode table or m_ShadowCasterPass are stale afterwards until they are
// recomputed.
void SubShader::RemovePassAt(int32_t index)
{
    m_Passes[static_cast<size_t>(index)]->Release();
    for (size_t i = static_cast<size_t>(index); i + 1 < m_Passes.size(); ++i)
        m_Passes[i] = m_Passes[i + 1];
    m_Passes.pop_back();
    m_PassCount = static_cast<int32_t>(m_Passes.size());
}

ShaderTagID SubShader::GetTag(ShaderTagID tag) const
{
    return FindTag(m_Tags, tag);
}

// Value ids start at 1, so id v is found at slot v - 1. Returns -1 for an id outside the table and
// for a slot no pass filled.
int32_t SubShader::FindPassWithLightMode(ShaderTagID value) const
{
    if (value < 1 || static_cast<size_t>(value) > m_LightModeTable.size())
        return -1;
    return m_LightModeTable[static_cast<size_t>(value - 1)];
}

// Makes a direct lookup from LightMode value id to pass index. With passes whose values are 5, 3,
// 5 the table gets five slots and ends as -1, -1, 1, -1, 0.
void SubShader::BuildLightModeTable()
{
    m_LightModeTable.clear();
    ShaderTagID largest = 0;
    for (const Pass* pass : m_Passes)
        largest = std::max(largest, PassLightModeValue(*pass));
    if (largest <= 0)
        return;
    m_LightModeTable.resize_initialized(static_cast<size_t>(largest), static_cast<int16_t>(-1));
    // Goes from last to first so that the earliest pass with a given value is written last and
    // wins.
    for (int32_t i = m_PassCount - 1; i >= 0; --i)
    {
        const ShaderTagID value = PassLightModeValue(*m_Passes[static_cast<size_t>(i)]);
        if (value > 0)
            m_LightModeTable[static_cast<size_t>(value - 1)] = static_cast<int16_t>(i);
    }
}

// Returns null if a pass taken by name from another shader can't be found, because the subshader
// would be incomplete without it. Otherwise the caller owns the result.
SubShader* SubShader::Create(const SerializedSubShader& serialized, Shader* owner, dynamic_array<InstanceID>& dependencies, bool isBaked)
{
    SubShader* subShader = AllocateShaderObject<SubShader>();
    subShader->m_Passes.reserve(serialized.m_Passes.size());
    for (const SerializedPass& serializedPass : serialized.m_Passes)
    {
        if (serializedPass.m_Type == kSerializedPassNormal)
        {
            if (Pass* pass = Pass::Create(serializedPass, owner))
                subShader->AddPass(pass);
            continue;
        }
        if (serializedPass.m_Type == kSerializedPassGrab)
        {
            subShader->AddPass(Pass::CreateGrabPass(serializedPass));
            continue;
        }
        if (serializedPass.m_Type != kSerializedPassUse)
            continue;
        const std::string_view useName(serializedPass.m_UseName);
        const size_t slash = useName.rfind('/');
        int32_t added = 0;
        // The last slash separates shader from pass, as shader names may contain slashes
        // themselves: "A/B/Blur" means pass "BLUR" of shader "A/B". Without a slash, or with
        // nothing before it, nothing is added and the subshader is given up below.
        if (slash != std::string_view::npos && slash != 0)
        {
            const core::string shaderName(useName.substr(0, std::min<size_t>(slash, 255)));
            const std::string passName = UpperCasedASCII(useName.substr(slash + 1));
            Shader* other = FindDependencyShader(shaderName, dependencies, isBaked);
            IntShader* runtime = other != nullptr ? other->GetParsedShader() : nullptr;
            if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
            {
                // Only the other shader's first subshader is searched, but every pass in it with
                // the wanted name is taken, compared without regard to ASCII case.
                SubShader& first = runtime->GetSubShader(0);
                for (int32_t i = 0; i < first.GetPassCount(); ++i)
                {
                    Pass& pass = first.GetPass(i);
                    if (UpperCasedASCII(std::string_view(pass.GetName())) != passName)
                        continue;
                    pass.AddRef();
                    subShader->AddPass(&pass);
                    ++added;
                }
            }
        }
        if (added == 0)
        {
            // The destructor releases the passes collected so far, so borrowed ones stay alive in
            // the shader they came from.
            FreeShaderObject(subShader);
            return nullptr;
        }
    }
    subShader->m_Tags = serialized.m_Tags.tags;
    subShader->m_LOD = serialized.m_LOD;
    subShader->BuildLightModeTable();
    return subShader;
}

// Shares the passes by reference instead of building them again. Pass order is the same, so the
// table and stored pass indices can be copied as they are. Members not copied here, such as the
// forward-add flags, are worked out by UpdateInfo.
SubShader* SubShader::CreateFallbackCopy(const SubShader& other)
{
    SubShader* copy = AllocateShaderObject<SubShader>();
    copy->m_Passes.reserve(other.m_Passes.size());
    for (Pass* pass : other.m_Passes)
    {
        pass->AddRef();
        copy->m_Passes.push_back(pass);
    }
    copy->m_LightModeTable = other.m_LightModeTable;
    copy->m_PassCount = other.m_PassCount;
    copy->m_Tags = other.m_Tags;
    copy->m_LOD = other.m_LOD;
    copy->m_CastsShadows = other.m_CastsShadows;
    copy->m_ShadowCasterPass = other.m_ShadowCasterPass;
    copy->m_GroupMask = other.m_GroupMask;
    copy->m_FallbackCopy = true;
    copy->m_Queue = -1;
    return copy;
}

// Returns false when the subshader is unusable as a whole; the caller must then discard it, since
// it may have been left half processed.
bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    if (!m_Passes.empty())
    {
        bool removedAny = false;
        uint32_t removedGroups = 0;
        uint32_t removedIndices = 0;
        for (int32_t i = 0; i < m_PassCount;)
        {
            Pass& pass = *m_Passes[static_cast<size_t>(i)];
            // Comes before the support test because both the removal bookkeeping and the second
            // sweep below read the index it stores.
            pass.UpdateLightModeInfo();
            if (pass.IsSupported(shaderName))
            {
                ++i;
                continue;
            }
            const ShaderTagID lightMode = pass.GetTag(kTagLightMode);
            // A pass that is untagged or meant for vertex lighting has no replacement within the
            // subshader, so losing it rejects the entire subshader rather than just the pass.
            if (lightMode == 0 || lightMode == kTagVertex || lightMode == kTagVertexLM || lightMode == kTagVertexLMRGBM)
                return false;
            const int32_t index = pass.GetLightModeIndex();
            const int32_t group = GetLightModeGroup(index);
            if (group != kLightModeNoGroup)
                removedGroups |= 1u << group;
            removedIndices |= 1u << index;
            removedAny = true;
            // i isn't advanced, because the next pass has just moved into this slot.
            RemovePassAt(i);
        }
        if (removedAny)
        {
            // Second sweep for passes that lost a partner. If ForwardAdd was unsupported, bit 2 is
            // set in removedGroups and a supported ForwardBase goes as well; a pass outside the
            // groups goes only if one with its own index was removed.
            for (int32_t i = 0; i < m_PassCount;)
            {
                const int32_t index = m_Passes[static_cast<size_t>(i)]->GetLightModeIndex();
                const int32_t group = GetLightModeGroup(index);
                const bool groupRemoved = group != kLightModeNoGroup && (removedGroups & (1u << group)) != 0;
                if (groupRemoved || (removedIndices & (1u << index)) != 0)
                    RemovePassAt(i);
                else
                    ++i;
            }
            // Removal shifted the pass indices, so the table is rebuilt before the shadow caster
            // is looked up in it.
            BuildLightModeTable();
            m_ShadowCasterPass = FindPassWithLightMode(kPassTypeTagIDs[kPassTypeShadowCaster]);
        }
        // A grab pass on its own draws nothing, so it is dropped and the subshader then counts as
        // empty.
        if (m_PassCount == 1 && m_Passes[0]->GetKind() == kPassKindGrab)
            RemovePassAt(0);
    }
    if (m_PassCount == 0)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    return true;
}

// Expects UpdateLightModeInfo to have run on the passes. Most fields are reset first, so it can be
// called repeatedly, but m_CastsShadows is only ever cleared here and never set again.
void SubShader::UpdateInfo(const char* shaderName, int32_t ownerInstanceID)
{
    m_GroupMask = 0;
    m_ForwardBaseOnlyDirectional = false;
    m_HasForwardAdd = false;
    m_ForwardAddShadows = false;
    bool hasAlwaysPass = false;
    m_ShadowCasterPass = -1;
    for (int32_t i = 0; i < m_PassCount; ++i)
    {
        const Pass& pass = *m_Passes[static_cast<size_t>(i)];
        const int32_t index = pass.GetLightModeIndex();
        const int32_t group = GetLightModeGroup(index);
        if (group != kLightModeNoGroup)
            m_GroupMask |= 1u << group;
        hasAlwaysPass = hasAlwaysPass || index == kPassTypeAlways;
        if (index == kPassTypeForwardBase && (pass.GetPassFlags() & kPassFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        if (index == kPassTypeForwardAdd)
        {
            m_HasForwardAdd = true;
            // A forward-add pass supports shadows if it carries the tag, whatever its value, or if
            // one of its programs has shadow variants.
            bool shadows = pass.HasTag(kTagShadowSupport);
            for (int32_t s = 0; s < kShaderProgramSlotCount && !shadows; ++s)
                shadows = pass.GetState().GetProgram(s) != nullptr && pass.GetState().GetProgram(s)->HasShadowVariants();
            m_ForwardAddShadows = m_ForwardAddShadows || shadows;
        }
        if (index == kPassTypeShadowCaster && m_ShadowCasterPass == -1)
            m_ShadowCasterPass = i;
    }
    // 13 is 1 + 4 + 8, the bits of groups 0, 2 and 3: vertex, forward and prepass. It is tested
    // before the next step, so a subshader made only of untagged passes isn't counted as lit.
    m_LitPasses = (m_GroupMask & 13u) != 0;
    if (m_GroupMask == 0 && hasAlwaysPass)
        m_GroupMask = 5;
    if (GetTag(kTagForceNoShadowCasting) == kTagTrue && kTagTrue != 0)
        m_CastsShadows = false;
    int32_t queue = -1;
    // -1 means the subshader has no usable queue of its own; GetSubShaderRenderQueue then falls
    // back to the shader's.
    m_Queue = ParseQueueTag(m_Tags, shaderName, ownerInstanceID, queue) ? queue : -1;
}

// IntShader

namespace
{
// Shared by all shaders, so two of them don't get the same version number, even if one is created
// where another was freed.
std::atomic<uint64_t> s_PassesVersions{0};
}

IntShader::IntShader()
{
    NotePassesChanged();
}

// Call after any change to the subshaders or their passes: holders of the old version can then
// tell that their data is out of date. Relaxed order is enough as only the uniqueness of the
// number counts; the first one handed out is 1.
void IntShader::NotePassesChanged()
{
    m_PassesVersion = s_PassesVersions.fetch_add(1, std::memory_order_relaxed) + 1;
    m_PropertyIndexTable.Invalidate();
}

IntShader::~IntShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (SubShader* subShader : m_SubShaders)
        FreeShaderObject(subShader);
    for (SubShader* subShader : m_RemovedSubShaders)
        FreeShaderObject(subShader);
}

void DeleteIntShader(IntShader* shader)
{
    if (shader != nullptr)
        FreeShaderObject(shader);
}

// Returns null if no subshader survives, fallbacks included. The result is released with
// DeleteIntShader, not delete.
IntShader* IntShader::Create(SerializedShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool isBaked, Shader* owner)
{
    IntShader* shader = AllocateShaderObject<IntShader>();
    shader->Build(parsed, dependencies, isBaked, owner);
    if (!shader->m_SubShaders.empty())
        return shader;
    if (!parsed.m_DisableNoSubshadersMessage)
    {
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    DeleteIntShader(shader);
    return nullptr;
}

void IntShader::BuildDefaultProperties(const SerializedShader& parsed)
{
    m_DefaultProperties = ShaderPropertySheet::Create(kMemShader);
    for (const SerializedProperty& property : parsed.m_Props)
    {
        FastPropertyName name;
        name.index = ShaderPropertyIdFromName(property.m_Name.c_str());
        const bool bit4 = (property.m_Flags & 16u) != 0;
        const bool bit5 = (property.m_Flags & 32u) != 0;
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]);
        switch (property.m_Type)
        {
        case kSerializedPropertyFloat:
        case kSerializedPropertyRange:
            m_DefaultProperties->SetFloat(name, bit5 ? kShaderPropFlagColor : kShaderPropFlagNone, property.m_DefValue[0]);
            break;
        case kSerializedPropertyColor:
            // A colour is flagged as such unless bit 4 is set without bit 5: flags 0, 32 and 48
            // give kShaderPropFlagColor, 16 gives none. Floats and vectors look at bit 5 alone.
            m_DefaultProperties->SetVector(name, value, (bit4 && !bit5) ? kShaderPropFlagNone : kShaderPropFlagColor);
            break;
        case kSerializedPropertyVector:
            m_DefaultProperties->SetVector(name, value, bit5 ? kShaderPropFlagColor : kShaderPropFlagNone);
            break;
        case kSerializedPropertyTexture:
        {
            const TexturePropertyDefault description = MakeDefaultTextureBinding(property.m_DefTexture);
            // If a texture name is declared twice, the first declaration's default stays.
            if (m_DefaultProperties->FindTextureProperty(name) < 0)
                m_DefaultProperties->AddTextureProperty(TexturePropertyNames(name), &description);
            break;
        }
        default:
            break;
        }
    }
}

// The copies go behind the shader's own subshaders, and since lower indices are preferred they
// serve only where those don't. The fallback's list already holds copies from its own fallback, so
// a chain of fallbacks arrives here in one step.
void IntShader::AddFallbackSubShaders(Shader* fallback)
{
    IntShader* runtime = fallback->GetParsedShader();
    if (runtime == nullptr)
        return;
    for (const SubShader* subShader : runtime->m_SubShaders)
        m_SubShaders.push_back(SubShader::CreateFallbackCopy(*subShader));
}

void IntShader::Build(SerializedShader& parsed, std::vector<PPtr<Shader>>& dependencies, bool isBaked, Shader* owner)
{
    // Unless the shader is baked, the list is collected anew during this build.
    if (!isBaked)
        dependencies.clear();
    dynamic_array<InstanceID> dependencyIDs(kMemTempAlloc);
    CopyDependencyIDs(dependencies, dependencyIDs);

    // A shader that names itself as fallback is treated as having none, which avoids looking it up
    // while it is still being built.
    if (!parsed.m_FallbackName.empty() && std::string_view(parsed.m_FallbackName) != std::string_view(parsed.m_Name))
        m_FallbackName = parsed.m_FallbackName;
    m_Name = parsed.m_Name;
    m_CustomEditorName = parsed.m_CustomEditorName;
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        m_Dependencies.emplace_back(dependency.from, dependency.to);

    BuildDefaultProperties(parsed);

    m_SubShaders.reserve(parsed.m_SubShaders.size());
    for (const SerializedSubShader& serialized : parsed.m_SubShaders)
        if (SubShader* subShader = SubShader::Create(serialized, owner, dependencyIDs, isBaked))
            m_SubShaders.push_back(subShader);

    if (!m_FallbackName.empty())
    {
        // A missing or failed fallback is only logged; the shader can still work with its own
        // subshaders.
        Shader* fallback = FindDependencyShader(m_FallbackName, dependencyIDs, isBaked);
        if (fallback == nullptr)
            PrintConsole("Shader '%s': fallback shader '%s' not found\n", m_Name.c_str(), m_FallbackName.c_str());
        else if (fallback->GetParsedShader() == nullptr)
            PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", m_Name.c_str(), m_FallbackName.c_str());
        else
            AddFallbackSubShaders(fallback);
    }
    for (const auto& dependency : m_Dependencies)
        if (FindDependencyShader(dependency.second, dependencyIDs, isBaked) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", m_Name.c_str(), dependency.first.c_str(), dependency.second.c_str());
    // Comes after the last lookup, because the lookups work on the temporary id list.
    StoreDependencyIDs(dependencyIDs, dependencies);

    // Runs after the fallback's subshaders are added so they are tested too, and before the
    // property names are collected so that only surviving passes contribute.
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : m_SubShaders)
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
            CollectStatePropertyNames(subShader->GetPass(i).GetState(), *m_DefaultProperties, m_StatePropertyNames);
    NotePassesChanged();
}

void IntShader::RemoveUnsupportedSubShaders()
{
    const char* name = m_Name.c_str();
    // Runs backwards, so erasing an entry doesn't move those still to be visited.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses(name))
            continue;
        m_RemovedSubShaders.push_back(m_SubShaders[i]);
        m_SubShaders.erase(m_SubShaders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (SubShader* subShader : m_RemovedSubShaders)
        FreeShaderObject(subShader);
    m_RemovedSubShaders.clear();
    NotePassesChanged();
}

void IntShader::UpdateSubShaderInfo(const char* shaderName, int32_t ownerInstanceID)
{
    NotePassesChanged();
    m_UsesLitPasses = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->UpdateInfo(shaderName, ownerInstanceID);
        m_UsesLitPasses = m_UsesLitPasses || subShader->HasLitPasses();
    }
    // -1 means the shader sets no limit itself and the global one applies. With a limit of 200, a
    // subshader of LOD 300 is passed over while one of 200 is eligible.
    const int32_t lodLimit = m_MaximumLOD == -1 ? Shader::GetGlobalMaximumLOD() : m_MaximumLOD;
    const core::string& pipeline = GetCurrentRenderPipelineName();
    std::vector<bool> eligible(m_SubShaders.size(), false);
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
    {
        const SubShader& subShader = *m_SubShaders[i];
        const auto tag = subShader.GetTags().find(kTagRenderPipeline);
        // A subshader without the tag fits any pipeline; with it, the name must match exactly,
        // case included.
        const bool pipelineMatches = tag == subShader.GetTags().end() ||
                                     std::string_view(GetShaderTagName(tag->second)) == std::string_view(pipeline);
        eligible[i] = subShader.GetPassCount() > 0 && subShader.GetLOD() <= lodLimit && pipelineMatches;
    }

    // Stays 0 when nothing is eligible, so the active index is usable whenever there is at least
    // one subshader.
    m_ActiveSubShader = 0;
    for (size_t i = 0; i < eligible.size(); ++i)
    {
        if (eligible[i])
        {
            m_ActiveSubShader = static_cast<int32_t>(i);
            break;
        }
    }
    for (int32_t g = 0; g < kLightModeGroupCount; ++g)
    {
        m_GroupSubShader[g] = -1;
        for (size_t i = 0; i < eligible.size(); ++i)
        {
            if (eligible[i] && (m_SubShaders[i]->GetGroupMask() & (1u << g)) != 0)
            {
                m_GroupSubShader[g] = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // A group from 2 up is given up when an earlier group is served by a more preferred subshader.
    // If group 0 uses subshader 0 and group 2 uses subshader 1, group 2 becomes -1; with both on
    // subshader 0 it stays.
    for (int32_t g = 2; g < kLightModeGroupCount; ++g)
    {
        for (int32_t earlier = 0; earlier < g; ++earlier)
        {
            if (m_GroupSubShader[earlier] != -1 && m_GroupSubShader[earlier] < m_GroupSubShader[g])
            {
                m_GroupSubShader[g] = -1;
                break;
            }
        }
    }

    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    // The defaults above are set first, so they hold for a shader without subshaders, and the
    // index below is then known to be valid.
    if (m_SubShaders.empty())
        return;
    const SubShader& active = *m_SubShaders[static_cast<size_t>(m_ActiveSubShader)];
    int32_t queue = 2000;
    if (ParseQueueTag(active.GetTags(), shaderName, ownerInstanceID, queue))
        m_RenderQueue = queue;
    m_IgnoreProjector = kTagTrue != 0 && active.GetTag(kTagIgnoreProjector) == kTagTrue;
    const ShaderTagID batching = active.GetTag(kTagDisableBatching);
    // 1 for the true tag, 2 for the LOD fading tag, 0 for anything else. The tests against 0 keep
    // a missing tag from matching an id that is 0.
    m_DisableBatching = batching != 0 && batching == kTagTrue ? 1 : (batching != 0 && batching == kTagLodFading ? 2 : 0);
}

// Without activeOnly, the first subshader carrying the tag decides, even if it isn't eligible for
// rendering. 0 means not found.
ShaderTagID IntShader::GetTag(ShaderTagID tag, bool activeOnly) const
{
    if (activeOnly)
    {
        if (m_ActiveSubShader < 0 || static_cast<size_t>(m_ActiveSubShader) >= m_SubShaders.size())
            return 0;
        return m_SubShaders[static_cast<size_t>(m_ActiveSubShader)]->GetTag(tag);
    }
    for (const SubShader* subShader : m_SubShaders)
    {
        const auto it = subShader->GetTags().find(tag);
        if (it != subShader->GetTags().end())
            return it->second;
    }
    return 0;
}

int32_t IntShader::GetSubShaderRenderQueue(int32_t subShader) const
{
    if (subShader >= 0 && static_cast<size_t>(subShader) < m_SubShaders.size() && m_SubShaders[static_cast<size_t>(subShader)]->GetQueue() != -1)
        return m_SubShaders[static_cast<size_t>(subShader)]->GetQueue();
    return m_RenderQueue;
}

// The caller owns the returned sheet, which is separate from the shader's own defaults and stays
// empty if there are none.
ShaderPropertySheet* IntShader::CopyDefaultProperties(MemLabelId label) const
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(label);
    if (m_DefaultProperties != nullptr)
        sheet->CopyFrom(*m_DefaultProperties);
    return sheet;
}
} // namespace Prismal
