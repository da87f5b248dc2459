/*
 * Takes a shader asset from its serialized form to a runtime shader, and puts it on a shared
 * default when none can be built. Transfer fills the parsed form and unpacks one platform's
 * program data; AwakeAfterLoad then calls EnsureBuilt, which builds, frees both and caches the
 * shadow-caster pass. The default is the error shader's runtime shader, borrowed by pointer, so
 * code that destroys or replaces a runtime shader has to tell the two apart. Shaders that fail
 * later are queued by id and handled together in ProcessPendingUnsupported.
 */
#include "Runtime/Shaders/Shader.h"

#include <climits>
#include <cstdio>

#include "Runtime/Archive/Decompressor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Shaders/ShaderPropertyIndexTable.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Shader, Shader::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Shader)

namespace
{
Shader* s_ErrorShader = nullptr;
// Set even when the load finds nothing, so a missing built-in shader is not searched for on each
// call.
bool s_ErrorShaderFetched = false;
Shader* s_ClearShader = nullptr;
bool s_ClearShaderFetched = false;
// Null until GetErrorShader has loaded and built the error shader. Until then a shader that falls
// back ends up with a null runtime shader.
Prismal::IntShader* s_DefaultRuntimeShader = nullptr;
int32_t s_GlobalMaximumLOD = INT_MAX;
bool s_GlobalMaximumLODInitialized = false;
// Both queues hold ids and not pointers, so a shader destroyed while waiting is not reached
// through a stale address.
dynamic_array<InstanceID> s_PendingDefaultShaders(kMemShader);
dynamic_array<InstanceID> s_PendingRecheckShaders(kMemShader);

void InitShaderPendingListsCallback(void*)
{
}
void CleanupShaderPendingListsCallback(void*)
{
    // Frees the storage at cleanup and does not leave it to the destructors of the statics.
    s_PendingDefaultShaders.clear_dealloc();
    s_PendingRecheckShaders.clear_dealloc();
}
InitCleanupRegistration s_ShaderPendingListsRecord;
InitCleanupAutoRegistration s_ShaderPendingListsRegistration(s_ShaderPendingListsRecord, InitShaderPendingListsCallback,
                                                             CleanupShaderPendingListsCallback, 0);

Shader* ResolveShaderID(InstanceID id)
{
    return PPtr<Shader>::FromInstanceID(id).Get();
}
} // namespace

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RuntimeShader(s_DefaultRuntimeShader), m_ParsedForm(new SerializedShader())
{
    // Until its first build a shader uses the default runtime shader, which
    // alone would not ask for a build once the error shader exists.
    m_NeedsBuild = true;
    // The first shader of a run resets the LOD limit. The flag keeps later shaders from undoing a
    // limit set in between, and CleanupClass clears it for the next run.
    if (s_DefaultRuntimeShader == nullptr && !s_GlobalMaximumLODInitialized)
    {
        s_GlobalMaximumLOD = INT_MAX;
        s_GlobalMaximumLODInitialized = true;
    }
    if (mode != kCreateObjectUnregistered)
        UpdateCachedPassInfo();
}

// Frees the parsed form but not the runtime shader, which PrepareForDestruction has to release
// beforehand. Clearing the fetched flag along with the pointer lets the next getter call load the
// built-in shader again.
Shader::~Shader()
{
    if (s_ErrorShader == this)
    {
        s_ErrorShader = nullptr;
        s_ErrorShaderFetched = false;
    }
    if (s_ClearShader == this)
    {
        s_ClearShader = nullptr;
        s_ClearShaderFetched = false;
    }
    delete m_ParsedForm;
}

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remapping pass needs only the members that hold object references. It returns before the
    // parsed form, so it neither allocates nor visits one.
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        TRANSFER(m_Dependencies);
        TRANSFER(m_NonModifiableTextures);
        return;
    }
    else
    {
        if constexpr (TransferFunction::kIsWriting)
        {
            // The first build frees the parsed form, so a shader that has been built has nothing
            // left to write. An empty form takes its place and keeps the field present in the
            // output.
            if (m_ParsedForm == nullptr)
            {
                ErrorString(Format("Trying to clone shader (%s) at runtime.\nAs we unload shader source data after loading it, we cannot create a "
                                   "copy, so error shader will be used instead.",
                                   GetMessageName())
                                .c_str());
                m_ParsedForm = new SerializedShader();
            }
        }
        // Reading into a shader that was built earlier also arrives here without a form.
        if (m_ParsedForm == nullptr)
            m_ParsedForm = new SerializedShader();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");

        // Only the running platform's block is kept; the blob lives for this
        // transfer alone.
        dynamic_array<uint32_t> platforms(kMemTempAlloc);
        dynamic_array<uint32_t> offsets(kMemTempAlloc);
        dynamic_array<uint32_t> compressedLengths(kMemTempAlloc);
        dynamic_array<uint32_t> decompressedLengths(kMemTempAlloc);
        dynamic_array<uint8_t> compressedBlob(kMemTempAlloc);
        // These locals are empty when writing, so the unpacked m_ProgramData is not stored again.
        // Their names serve as field names, and renaming one changes the format.
        TRANSFER(platforms);
        TRANSFER(offsets);
        TRANSFER(compressedLengths);
        TRANSFER(decompressedLengths);
        TRANSFER(compressedBlob);
        if constexpr (TransferFunction::kIsReading)
        {
            if (!platforms.empty())
                UnpackProgramData(platforms, offsets, compressedLengths, decompressedLengths, compressedBlob);
        }

        TRANSFER_SHADER_RECORD_ARRAY(m_Dependencies);
        TRANSFER(m_NonModifiableTextures);
        if constexpr (TransferFunction::kIsWriting)
        {
            // The writer stores true whatever m_ShaderIsBaked holds; the member itself stays
            // unchanged.
            bool baked = true;
            transfer.Transfer(baked, "m_ShaderIsBaked");
        }
        else
        {
            TRANSFER(m_ShaderIsBaked);
        }
        transfer.Align();
    }
}

// The arrays run in parallel, one entry per platform: if the running platform is found at index 1,
// offsets[1], compressedLengths[1] and decompressedLengths[1] describe its block. An index past
// the end of any of the three skips the unpacking and leaves m_ProgramData as it was.
void Shader::UnpackProgramData(const dynamic_array<uint32_t>& platforms, const dynamic_array<uint32_t>& offsets,
                               const dynamic_array<uint32_t>& compressedLengths, const dynamic_array<uint32_t>& decompressedLengths,
                               const dynamic_array<uint8_t>& compressedBlob)
{
    IDecompressor* decompressor = CreateDecompressor(3, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    const uint32_t index = GetShaderPlatformBlobIndex(platforms);
    if (index < offsets.size() && index < compressedLengths.size() && index < decompressedLengths.size())
        UnpackShaderPlatformBlob(*decompressor, compressedBlob, m_ProgramData, decompressedLengths[index], compressedLengths[index], offsets[index],
                                 GetMessageName());
    // Reached whether or not a block was unpacked, and uses the label the decompressor was created
    // with.
    DestroyDecompressor(decompressor, kMemTempAlloc);
}

// The reference may point into the parsed form, so it must not be held across a build, which frees
// that form. The same goes for the pointer from GetName.
const core::string& Shader::GetNameString() const
{
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        return m_ParsedForm->m_Name;
    return m_ShaderName;
}

// Ends in a literal, so the result can go straight into a %s format.
const char* Shader::GetMessageName() const
{
    const core::string& name = GetNameString();
    if (!name.empty())
        return name.c_str();
    if (!m_Name.empty())
        return m_Name.c_str();
    return "<unknown shader>";
}

// Null counts as an empty name. While the parsed form has a name of its own, GetNameString still
// returns that one, and the next build copies it over the name set here.
void Shader::SetName(const char* name)
{
    m_ShaderName = name != nullptr ? name : "";
}

void Shader::PrepareForDestruction()
{
    DestroyOwnRuntimeShader();
    ReleaseParsedForm();
    GetShaderAssetServices().ReplaceShaderInAllMaterials(this);
}

void Shader::AwakeAfterLoad(AwakeFromLoadMode)
{
    EnsureBuilt();
}

// A shader with its own runtime shader keeps it. One on the default lets go and is marked, so the
// next EnsureBuilt tries the form that was just read.
void Shader::AfterReload()
{
    if (m_RuntimeShader != s_DefaultRuntimeShader)
        return;
    SetRuntimeShader(nullptr);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_NeedsBuild = true;
}

// Normally does nothing after the first build. A shader that fell back while there was no default
// still has a null runtime shader, so each call tries again; with its form gone, it takes the
// default as soon as one exists.
Shader* Shader::EnsureBuilt()
{
    if (m_NeedsBuild || m_RuntimeShader == nullptr)
    {
        BuildFromParsedForm();
        UpdateCachedPassInfo();
    }
    return this;
}

void Shader::DestroyOwnRuntimeShader()
{
    GetShaderAssetServices().ForgetSetPassShader(GetInstanceID());
    // The default belongs to the error shader and may be in use by others, so it is let go of but
    // not destroyed.
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        GetShaderAssetServices().DestroyRuntimeShader(m_RuntimeShader);
    SetRuntimeShader(nullptr);
}

void Shader::SetRuntimeShader(Prismal::IntShader* runtime)
{
    // Materials keep what a write found through this shader's runtime shader
    // while the places stamp stands.
    if (runtime != m_RuntimeShader)
        ShaderPropertyIndexTable::NotePlacesMoved();
    m_RuntimeShader = runtime;
}

// Does not destroy the runtime shader it replaces; callers do that first. The cached pass belonged
// to the old one and has to go with it.
void Shader::UseDefaultRuntimeShader()
{
    SetRuntimeShader(s_DefaultRuntimeShader);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::ReleaseParsedForm()
{
    delete m_ParsedForm;
    m_ParsedForm = nullptr;
}

void Shader::BuildFromParsedForm()
{
    // Cleared before any work, so a failed build is not repeated on this flag alone.
    m_NeedsBuild = false;
    DestroyOwnRuntimeShader();
    // A rebuild after the parsed form was released has nothing to build from.
    if (m_ParsedForm == nullptr)
    {
        UseDefaultRuntimeShader();
        return;
    }
    // Copies the name out, since the form that holds it is freed further down while messages and
    // GetNameString still need it.
    if (!m_ParsedForm->m_Name.empty())
        m_ShaderName = m_ParsedForm->m_Name;
    ShaderAssetServices& services = GetShaderAssetServices();
    // The form, and the program data reachable through the owner, must last until this call
    // returns; only then are both freed.
    SetRuntimeShader(services.CreateRuntimeShader(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, *this));
    ReleaseParsedForm();
    m_ProgramData.clear_dealloc();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;

    if (m_RuntimeShader == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", GetMessageName());
        UseDefaultRuntimeShader();
    }
    else if (services.GetSubShaderCount(*m_RuntimeShader) == 0)
    {
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s - Has No SubShaders - Setting to default shader.\n", GetMessageName());
        char message[255];
        // A long name is cut, not overrun: the buffer takes 254 characters and the fixed text uses
        // 32, so names of up to 222 bytes appear whole.
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", GetNameString().c_str());
        ErrorStringObject(message, GetInstanceID());
        // The member points to freed memory until the next line replaces it. SetRuntimeShader only
        // compares the old pointer and does not follow it.
        services.DestroyRuntimeShader(m_RuntimeShader);
        UseDefaultRuntimeShader();
    }
}

void Shader::UpdateCachedPassInfo()
{
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    GetShaderAssetServices().UpdateSubShaderInfo(*m_RuntimeShader, *this);
    // The index is written through the reference and becomes 0 when no pass is found, so the pair
    // stays in step.
    m_ShadowCasterPass = FindShadowCasterPass(m_RuntimeShader, m_ShadowCasterPassIndex);
}

// The index counts passes within the subshader that matched, and that subshader is not reported.
// If subshader 0 has no such pass and subshader 1 has one at pass 2, the result is that pass with
// index 2.
Prismal::Pass* Shader::FindShadowCasterPass(Prismal::IntShader* runtimeShader, int32_t& passIndex)
{
    passIndex = 0;
    if (runtimeShader == nullptr)
        return nullptr;
    ShaderAssetServices& services = GetShaderAssetServices();
    const int32_t count = services.GetSubShaderCount(*runtimeShader);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        if (Prismal::Pass* pass = services.FindShadowCasterPassInSubShader(*runtimeShader, i, index))
        {
            passIndex = index;
            return pass;
        }
    }
    return nullptr;
}

// An index out of range does not give null: with two subshaders, asking for 5 counts as casting
// shadows, finds no pass of its own and ends with the cached pass of the whole shader.
Prismal::Pass* Shader::GetShadowCasterPass(int32_t subShader, int32_t& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr)
        return nullptr;
    ShaderAssetServices& services = GetShaderAssetServices();
    if (!services.DoesSubShaderCastShadows(*m_RuntimeShader, subShader))
        return nullptr;
    int32_t index = 0;
    if (Prismal::Pass* pass = services.FindShadowCasterPassInSubShader(*m_RuntimeShader, subShader, index))
    {
        passIndex = index;
        return pass;
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

// A pointer comparison, so once the default is set the error shader itself reports false.
bool Shader::IsSupported() const
{
    return m_RuntimeShader != s_DefaultRuntimeShader;
}

int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? GetShaderAssetServices().GetActiveSubShaderIndex(*m_RuntimeShader) : 0;
}

int32_t Shader::FindSubShaderWithTag(int32_t tag, int32_t value) const
{
    return m_RuntimeShader != nullptr ? GetShaderAssetServices().FindSubShaderWithTag(*m_RuntimeShader, tag, value) : -1;
}

// The caller owns the sheet. It is created before the runtime shader is checked, so without one it
// comes back as constructed.
ShaderPropertySheet* Shader::CreateDefaultPropertySheet(MemLabelId label) const
{
    ShaderPropertySheet* sheet = new ShaderPropertySheet(label);
    if (m_RuntimeShader != nullptr)
        GetShaderAssetServices().CopyDefaultProperties(*m_RuntimeShader, *sheet);
    return sheet;
}

bool Shader::GetProgramDataEntry(uint32_t index, const uint8_t*& bytes, uint32_t& size) const
{
    // The leading :: is needed: without it the name would find this three-argument member instead
    // of the free function.
    return ::GetProgramDataEntry(m_ProgramData, index, bytes, size);
}

Shader* Shader::GetErrorShader()
{
    if (s_ErrorShaderFetched)
        return s_ErrorShader;
    // Set before the load, so a nested call made during loading returns at once and does not start
    // a second load.
    s_ErrorShaderFetched = true;
    s_ErrorShader = LoadBuiltinShader("Internal-ErrorShader.shader");
    if (s_ErrorShader != nullptr)
    {
        // Must come before the next line, because the runtime shader exists only after the build.
        s_ErrorShader->EnsureBuilt();
        s_DefaultRuntimeShader = s_ErrorShader->m_RuntimeShader;
    }
    return s_ErrorShader;
}

Shader* Shader::PeekErrorShader()
{
    return s_ErrorShader;
}

Shader* Shader::GetClearShader()
{
    if (!s_ClearShaderFetched)
    {
        s_ClearShaderFetched = true;
        s_ClearShader = LoadBuiltinShader("Internal-Clear.shader");
    }
    return s_ClearShader;
}

Prismal::IntShader* Shader::GetDefaultRuntimeShader()
{
    return s_DefaultRuntimeShader;
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

void Shader::SetGlobalMaximumLOD(int32_t lod)
{
    s_GlobalMaximumLOD = lod;
}

void Shader::QueueUseDefaultShader(Shader* shader)
{
    // A null shader is queued as kInstanceIDNone, which still makes the list non-empty and so lets
    // the next processing run.
    s_PendingDefaultShaders.push_back(shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone);
}

void Shader::QueueRecheckSupport(Shader* shader)
{
    s_PendingRecheckShaders.push_back(shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone);
}

// Rechecks go first because they can feed the other list: a shader left with no subshaders is
// appended to it and downgraded in the same call. A shader queued twice is harmless, as the second
// visit finds it already on the default and skips it.
void Shader::ProcessPendingUnsupported()
{
    if (s_PendingDefaultShaders.empty() && s_PendingRecheckShaders.empty())
        return;
    ShaderAssetServices& services = GetShaderAssetServices();
    for (size_t i = 0; i < s_PendingRecheckShaders.size(); ++i)
    {
        Shader* shader = ResolveShaderID(s_PendingRecheckShaders[i]);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader || shader->m_RuntimeShader == nullptr)
            continue;
        services.RemoveUnsupportedSubShaders(*shader->m_RuntimeShader);
        // The cached pass may belong to a subshader that was just removed, so it is looked up
        // again. A shader that had none cannot gain one by removal.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass = FindShadowCasterPass(shader->m_RuntimeShader, shader->m_ShadowCasterPassIndex);
        if (services.GetSubShaderCount(*shader->m_RuntimeShader) == 0)
            s_PendingDefaultShaders.push_back(shader->GetInstanceID());
    }
    s_PendingRecheckShaders.clear_dealloc();

    for (size_t i = 0; i < s_PendingDefaultShaders.size(); ++i)
    {
        Shader* shader = ResolveShaderID(s_PendingDefaultShaders[i]);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        shader->DestroyOwnRuntimeShader();
        shader->UseDefaultRuntimeShader();
    }
    s_PendingDefaultShaders.clear_dealloc();
    // Called once for the whole batch, with null standing for no single shader.
    services.ReplaceShaderInAllMaterials(nullptr);
}

void Shader::CleanupClass()
{
    if (s_DefaultRuntimeShader != nullptr)
    {
        // Every shader still on the shared default lets go of it first: once
        // the default is gone, a pointer left behind would look like a shader's
        // own runtime shader, and its destruction would free it a second time.
        dynamic_array<Object*> shaders;
        Object::FindAllObjectsOfType(TypeOf<Shader>(), shaders);
        for (Object* object : shaders)
        {
            Shader* shader = static_cast<Shader*>(object);
            if (shader->m_RuntimeShader == s_DefaultRuntimeShader)
                shader->SetRuntimeShader(nullptr);
        }
        GetShaderAssetServices().DestroyRuntimeShader(s_DefaultRuntimeShader);
    }
    s_DefaultRuntimeShader = nullptr;
    // A fetch that found nothing is tried again by the next engine run.
    if (s_ErrorShader == nullptr)
        s_ErrorShaderFetched = false;
    // Lets the first shader of the next run reset the LOD limit.
    s_GlobalMaximumLODInitialized = false;
    // Only the pointer is dropped; the clear shader object is not destroyed here.
    s_ClearShader = nullptr;
    s_ClearShaderFetched = false;
}
