/*
 * Keeps shader variants, each a keyword set with a pass type, grouped by shader, and warms them up
 * by drawing one triangle with the passes that match. WarmUp opens a frame if none is open,
 * fetches the triangle, replaces the device matrices and walks the passes; WarmupPass then applies
 * a pass and draws it, in several instance counts when instancing applies. One pass context serves
 * the whole walk. The stored form is a list of records with keywords as text, turned back into the
 * map through Add. The module functions give graphics settings a type test and a warm-up call.
 */
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/InstancedSheetDrawing.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
// The first six vertex channels, 60 bytes a vertex in their default formats.
constexpr uint32_t kWarmupChannels = 63;
constexpr uint32_t kWarmupVertexSize = 60;
constexpr uint32_t kWarmupVertexCount = 3;
constexpr int kWarmupTopology = 1;
// Every instance-count bucket of 32 up to the layout's count is drawn.
constexpr int32_t kWarmupInstanceStep = 32;

// Null until the format is declared; WarmupPass then draws with a null vertex declaration.
const StaticVertexFormatHandle* s_WarmupFormat = nullptr;

void DeclareWarmupFormatAtStartup(void*)
{
    DeclareWarmupVertexFormat();
}
} // namespace

void DeclareWarmupVertexFormat()
{
    // Further calls keep the first handle, so the format is declared once however often this runs.
    if (s_WarmupFormat == nullptr)
        s_WarmupFormat = DeclareStaticVertexFormat(kWarmupChannels);
}

// Declared by the start-up's initialise pass, before graphics start resolves
// the static vertex formats.
REGISTER_INIT_CLEANUP(DeclareWarmupFormatAtStartup, nullptr, 0);

// ---- stored form ----

template <class TransferFunction> void StoredShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(keywords, "keywords");
    transfer.Transfer(passType, "passType");
}

template <class TransferFunction> void StoredShaderVariants::Transfer(TransferFunction& transfer)
{
    // The key in the data is "first", not the field's name, so the field can be renamed freely but
    // changing the string would lose stored references.
    transfer.Transfer(shader, "first");
    transfer.Transfer(variants, "variants");
}

VELTO_IMPLEMENT_OBJECT_CLASS(ShaderVariantCollection, ShaderVariantCollection::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(ShaderVariantCollection)

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

template <class TransferFunction> void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The map goes through its stored records: written in key order, read
    // back (a shader listed twice joins its lists) and remapped as records,
    // since a remapped key may take another place.
    dynamic_array<StoredShaderVariants> stored(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
    {
        for (const auto& [shader, variants] : m_Variants)
        {
            StoredShaderVariants& entry = stored.emplace_back();
            entry.shader = shader;
            for (const ShaderVariant& variant : variants)
            {
                StoredShaderVariant& record = entry.variants.emplace_back();
                record.keywords = ShaderKeywordSet::ToString(variant.keywords);
                record.passType = variant.passType;
            }
        }
    }
    transfer.Transfer(stored, "m_Shaders");
    // When remapping, the records were filled from the map above and their references have just
    // been changed, so the map is rebuilt under the new keys. A plain write skips this and leaves
    // the map alone.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemappingPPtrs)
    {
        // Without the clear, entries from before the read, or under their old keys, would stay
        // beside the new ones.
        m_Variants.clear();
        for (const StoredShaderVariants& entry : stored)
            for (const StoredShaderVariant& record : entry.variants)
                Add(entry.shader, ShaderVariant{ShaderKeywordSet::FromString(record.keywords.c_str()), record.passType});
    }
}

// Answers true only if the collection changed: a null shader or a variant already listed for that
// shader is refused.
bool ShaderVariantCollection::Add(const PPtr<Shader>& shader, const ShaderVariant& variant)
{
    if (shader.IsNull())
        return false;
    // Makes the list only when the shader has none yet. The duplicate exit below needs a non-empty
    // list, so it can't leave a new empty entry behind.
    dynamic_array<ShaderVariant>& variants = m_Variants.try_emplace(shader, kMemShader).first->second;
    if (std::find(variants.begin(), variants.end(), variant) != variants.end())
        return false;
    variants.push_back(variant);
    return true;
}

bool ShaderVariantCollection::Remove(const PPtr<Shader>& shader, const ShaderVariant& variant)
{
    const VariantMap::iterator entry = m_Variants.find(shader);
    if (entry == m_Variants.end())
        return false;
    dynamic_array<ShaderVariant>& variants = entry->second;
    const auto found = std::find(variants.begin(), variants.end(), variant);
    if (found == variants.end())
        return false;
    variants.erase(found);
    // Drops the shader with its last variant, so an empty list doesn't keep the map non-empty and
    // make WarmUp open a frame for nothing.
    if (variants.empty())
        m_Variants.erase(entry);
    return true;
}

bool ShaderVariantCollection::Contains(const PPtr<Shader>& shader, const ShaderVariant& variant) const
{
    const VariantMap::const_iterator entry = m_Variants.find(shader);
    return entry != m_Variants.end() && std::find(entry->second.begin(), entry->second.end(), variant) != entry->second.end();
}

int32_t ShaderVariantCollection::GetVariantCount() const
{
    size_t count = 0;
    for (const auto& entry : m_Variants)
        count += entry.second.size();
    return static_cast<int32_t>(count);
}

// ---- warm-up ----

namespace
{
bool WarmupVariantPass(Shader& shader, int32_t, Prismal::Pass& pass, const ShaderVariant& variant, DynamicVBO* triangle, void*,
                       ShaderPassContext& context)
{
    // Replaces the keywords left by the previous call, as the context is shared; its other
    // contents carry over from call to call.
    context.keywords = variant.keywords;
    return triangle != nullptr && WarmupPass(shader, pass, context, *triangle);
}

// Both instancing capability flags of the device: instances at all, and
// their values in constant buffers.
bool InstancingAvailable()
{
    const uint32_t bits = kInstancingSupported | kInstancingConstantBuffers;
    // Compares with the whole mask because a plain non-zero test would pass with just one of the
    // two flags set.
    return (GetInstancingMode().mode & bits) == bits;
}

// The layout of the sub-programs the pass applied (a program serving several
// stages counts once).
void BuildAppliedLayout(InstancingLayout& layout, Prismal::SubProgram* const programs[kShaderProgramSlotCount])
{
    // Starts as all null, since Build gets the full array and the entries past count must read as
    // absent stages.
    const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {};
    int32_t count = 0;
    for (int32_t slot = 0; slot < kShaderProgramSlotCount && count < InstancingLayout::kStageCount; ++slot)
    {
        if (programs[slot] == nullptr)
            continue;
        const GpuProgramParameters* parameters = &programs[slot]->GetParameters();
        // Compares parameter addresses: slots holding A, A, B give the stages A, B and a count of
        // 2.
        if (std::find(stages, stages + count, parameters) == stages + count)
            stages[count++] = parameters;
    }
    layout.Build(stages, InstancingLayout::kStageCount);
}
} // namespace

void ShaderVariantCollection::WarmUp()
{
    // Set before any work: a warm-up that finds nothing to do is not retried.
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    if (m_Variants.empty() || !HasGfxDevice())
        return;

    GfxDevice& device = GetGfxDevice();
    // Remembers whether the frame is ours. Called inside an open frame, the warm-up draws into it
    // and leaves ending it to the caller.
    const bool beginsFrame = !device.IsInsideFrame();
    if (beginsFrame)
    {
        device.BeginFrame();
        // Checked only once the frame has begun, so this exit has to end the frame too. The
        // collection still counts as warmed up.
        if (!GetPlayerGfxDevice().IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    if (DynamicVBO* triangle = GetWarmupTriangle())
    {
        DeviceMatricesState saved;
        // The saved matrices must be taken before the ortho load and put back after the walk, or
        // later drawing would go on with the warm-up's projection.
        SaveDeviceMatrices(device, saved);
        LoadFullScreenOrtho(device, -1.0f, 100.0f);
        ForEachVariantPass(*this, &WarmupVariantPass, triangle, nullptr);
        RestoreDeviceMatrices(device, saved);
    }
    if (beginsFrame)
        device.EndFrame();
}

// Answers null when there is no device, the renderer is the null one or no chunk can be had;
// callers then skip the drawing. The chunk filled here is the one WarmupPass draws again for each
// pass.
DynamicVBO* GetWarmupTriangle()
{
    if (!HasGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererNull)
        return nullptr;
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(kWarmupVertexSize, kWarmupVertexCount, 0, kWarmupTopology, &vertices, &indices) || vertices == nullptr)
        return nullptr;
    // Clears 60 * 3 = 180 bytes, so the three vertices hold identical data and no leftover memory
    // reaches the shaders.
    std::memset(vertices, 0, kWarmupVertexSize * kWarmupVertexCount);
    // Hands the chunk back with 3 vertices and no indices, matching the request above; this comes
    // before any DrawChunk.
    vbo->ReleaseChunk(kWarmupVertexCount, 0);
    return vbo;
}

// Calls back for each normal pass whose light mode equals a variant's pass type. It looks in all
// sub-shaders within the LOD limit, not just the first that fits, so one variant can reach several
// passes or none.
void ForEachVariantPass(const ShaderVariantCollection& collection, VariantPassCallback callback, DynamicVBO* triangle, void* userData)
{
    // Starts as a copy of the global context, so callbacks change this copy and not the global
    // one.
    ShaderPassContext context(kMemTempAlloc);
    if (const ShaderPassContext* global = GetGlobalShaderPassContext())
        context.CopyFrom(*global);
    const int32_t maximumLOD = Shader::GetGlobalMaximumLOD();

    struct SelectedPass
    {
        int32_t subShader;
        Prismal::Pass* pass;
    };
    dynamic_array<SelectedPass> selected(kMemTempAlloc);
    for (const auto& [reference, variants] : collection.GetVariants())
    {
        Shader* shader = reference.Get();
        Prismal::IntShader* runtime = shader != nullptr ? shader->GetParsedShader() : nullptr;
        // Skips references that don't resolve to a shader and shaders without a parsed form.
        if (runtime == nullptr)
            continue;
        for (const ShaderVariant& variant : variants)
        {
            if (variant.passType > ShaderVariantCollection::kMaxPassType)
                continue;
            // Emptied per variant; otherwise the passes chosen for the previous variant would run
            // again with this one's keywords.
            selected.clear();
            for (int32_t s = 0; s < runtime->GetSubShaderCount(); ++s)
            {
                Prismal::SubShader& subShader = runtime->GetSubShader(s);
                // With a limit of 200, a sub-shader of LOD 300 is left out and one of exactly 200
                // is kept.
                if (subShader.GetLOD() > maximumLOD)
                    continue;
                for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
                {
                    Prismal::Pass& pass = subShader.GetPass(p);
                    if (pass.GetLightModeIndex() == variant.passType)
                        selected.push_back({s, &pass});
                }
            }
            for (const SelectedPass& entry : selected)
                if (entry.pass != nullptr && entry.pass->GetKind() == Prismal::kPassKindNormal)
                    callback(*shader, entry.subShader, *entry.pass, variant, triangle, userData, context);
        }
    }
}

// Answers whether the pass could be applied, not whether something was drawn: the instancing
// branch answers true even if its defaults can't be filled. The triangle's chunk must already be
// released.
bool WarmupPass(Shader& shader, Prismal::Pass& pass, ShaderPassContext& context, DynamicVBO& triangle)
{
    Prismal::IntShader* runtime = shader.GetParsedShader();
    if (runtime == nullptr)
        return false;
    Prismal::SubProgram* programs[kShaderProgramSlotCount] = {};
    // Fills programs with the applied sub-programs, which the instancing layout is built from, and
    // answers the vertex channels as a bit mask.
    const int32_t channels = pass.ApplyPass(0, runtime->GetDefaultProperties(), context, &shader, 0, nullptr, programs, nullptr);
    // Has to be tested before the cast below, which would turn -1 into a mask with every bit set.
    if (channels == -1)
        return false;

    GfxDevice& device = triangle.GetDevice();
    MeshVertexFormat* format = s_WarmupFormat != nullptr ? s_WarmupFormat->GetFormat() : nullptr;
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, static_cast<uint32_t>(channels)) : nullptr;

    // All three must hold: the variant asks for instancing, the pass has such a variant and the
    // device supports it. Otherwise the pass gets the single plain draw at the end.
    if (context.keywords.IsEnabled(kInstancingOnKeyword) && pass.HasInstancingVariant() && InstancingAvailable())
    {
        InstancingLayout layout;
        BuildAppliedLayout(layout, programs);
        // The devices name the layout's buffers by their keys; the defaults
        // come from an empty sheet (the fill's fallbacks).
        const dynamic_array<uint64_t>& keys = layout.GetConstantBuffers();
        // One handle per key in the same order; the key's value itself is reinterpreted as the
        // handle, no buffer is created here.
        dynamic_array<ConstantBufferHandle> buffers(keys.size(), kMemTempAlloc);
        for (size_t b = 0; b < keys.size(); ++b)
            buffers[b] = reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(keys[b]));
        ShaderPropertySheet defaults(kMemTempAlloc);
        const bool usable = FillInstancingDefaults(device, layout, defaults, buffers.data());
        const int32_t instances = layout.GetMaxInstanceCount();
        if (usable && instances >= 1)
        {
            // The last step is cut to the layout's count: 70 instances draw with 32, 64 and 70,
            // while 64 draw with 32 and 64 only.
            for (int32_t k = 1; kWarmupInstanceStep * (k - 1) < instances; ++k)
            {
                device.SetConstantBuffers(nullptr, nullptr, 0, static_cast<uint32_t>(std::min(instances, kWarmupInstanceStep * k)));
                triangle.DrawChunk(declaration);
            }
        }
        // Sets the instance count back to 0, also when nothing was drawn, so it doesn't carry over
        // into the next pass's plain draw.
        device.SetConstantBuffers(nullptr, nullptr, 0, 0);
        return true;
    }
    triangle.DrawChunk(declaration);
    return true;
}

// ---- module ----

namespace
{
bool IsShaderVariantCollection(const Object& object)
{
    return object.IsDerivedFrom<ShaderVariantCollection>();
}

void WarmUpShaderVariantCollection(Object& collection)
{
    // Tests the type again before the cast, so an object of another class is ignored even if the
    // caller skipped the type test.
    if (collection.IsDerivedFrom<ShaderVariantCollection>())
        static_cast<ShaderVariantCollection&>(collection).WarmUp();
}

// Graphics settings reach the collection only through these two function pointers, working on
// plain objects without needing the class.
void InstallShaderVariantServices()
{
    GraphicsSettingsServices& services = GetGraphicsSettingsServices();
    services.isShaderVariantCollection = &IsShaderVariantCollection;
    services.warmUpShaderVariantCollection = &WarmUpShaderVariantCollection;
}
} // namespace

void RegisterShaderVariantsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(ShaderVariantCollection));
    registration.FillSeam(&InstallShaderVariantServices);
}
