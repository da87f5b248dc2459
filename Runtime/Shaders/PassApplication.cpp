/*
 * Puts a shader pass onto the graphics device: selects its sub-programs, hands them over with
 * their property values, then sets the blend, depth, raster and stencil states. Beside that it
 * fills the device's built-in time vectors and computes hashes over state properties and program
 * values. The file-local functions on stages, sheets and texture bindings are reached from
 * elsewhere through the device services table, so InstallShaderStageDeviceServices has to run
 * before the device calls through it.
 */
#include "Runtime/Shaders/PassApplication.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderStageParameters.h"
#include "Runtime/Utilities/xxHash.h"

// SetShadersOnDevice walks arrays of one size with the other count as its bound, so the two have
// to be equal.
static_assert(kShaderStageSlotCount == kShaderProgramSlotCount);

namespace
{
// Positions of the time vectors in the device's built-in vectors.
constexpr int kBuiltinTimeVector = 75;
// Holds the same multiples as the time vector, taken at the time less the frame's delta.
constexpr int kBuiltinLastTimeVector = 76;
constexpr int kBuiltinSinTimeVector = 77;
constexpr int kBuiltinCosTimeVector = 78;
constexpr int kBuiltinPiTimeVector = 79;
constexpr int kBuiltinDeltaTimeVector = 80;

constexpr float kTimeValuesPi = 3.1415927f;
constexpr float kMinTimeValuesDelta = 0.005f;
constexpr float kMaxTimeValuesDelta = 0.2f;

// Null is accepted because the out array of ApplyPass is optional.
void ClearSelectedSubPrograms(Prismal::SubProgram* out[kShaderProgramSlotCount])
{
    if (out == nullptr)
        return;
    for (int32_t stage = 0; stage < kShaderProgramSlotCount; ++stage)
        out[stage] = nullptr;
}

// The device asks for the values written here (a threadable device), or
// uploads them itself from the sheets.
void SetShadersOnDevice(GfxDevice& device, Prismal::SubProgram* const selected[kShaderProgramSlotCount], const ShaderPropertySheet* properties,
                        const ShaderPropertySheet* contextProperties)
{
    // The static_cast in this branch relies on IsThreadable being true only for a
    // GfxThreadableDevice.
    if (device.IsThreadable())
    {
        ShaderStageProgram stages[kShaderStageSlotCount];
        for (int32_t stage = 0; stage < kShaderStageSlotCount; ++stage)
        {
            if (selected[stage] == nullptr)
                continue;
            stages[stage].program = selected[stage]->GetGpuProgram();
            stages[stage].parameters = &selected[stage]->GetParameters();
        }
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        GpuProgram* programs[kShaderStageSlotCount];
        const GpuProgramParameters* parameters[kShaderStageSlotCount];
        const uint8_t* values[kShaderStageSlotCount];
        WriteShaderStageParameters(buffer, programs, parameters, values, stages, properties, contextProperties);
        GpuProgramParameters* deviceParameters[kShaderStageSlotCount];
        // An array of pointers to const does not convert to one of pointers to non-const, so the
        // pointers are copied one by one.
        for (int32_t stage = 0; stage < kShaderStageSlotCount; ++stage)
            deviceParameters[stage] = const_cast<GpuProgramParameters*>(parameters[stage]);
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, deviceParameters, values);
    }
    else
    {
        // Each entry carries its sub-program and the context's sheet, while the pass's own sheet
        // is handed over once for all stages.
        GfxShaderStageEntry entries[kShaderProgramSlotCount];
        for (int32_t stage = 0; stage < kShaderProgramSlotCount; ++stage)
            entries[stage] = {selected[stage], contextProperties};
        device.SetShadersMainThread(entries, properties, &device.GetBuiltinShaderValues());
    }
    // Comes after both branches, so the change bits still stand while the values are written or
    // uploaded.
    device.ClearMatrixChangeBits();
}

void SetTimeVector(BuiltinShaderValues& values, int index, float x, float y, float z, float w)
{
    values.vectors[index] = Vector4f(x, y, z, w);
}

float ClampTimeValuesDelta(float delta)
{
    // A delta of 0 becomes 0.005, 0.016 stays as it is, and 1 becomes 0.2.
    return delta < kMinTimeValuesDelta ? kMinTimeValuesDelta : (delta > kMaxTimeValuesDelta ? kMaxTimeValuesDelta : delta);
}

// The outputs are reset before any check, so a false result leaves null, null and -1 behind. A
// null entries array counts as an empty stage.
bool GetShaderStageProgram(const GfxShaderStageEntry* entries, int stage, GpuProgram** outProgram, GpuProgramParameters** outParameters,
                           int32_t* outKind)
{
    *outProgram = nullptr;
    *outParameters = nullptr;
    *outKind = -1;
    const Prismal::SubProgram* subProgram = entries != nullptr ? entries[stage].subProgram : nullptr;
    if (subProgram == nullptr || subProgram->GetGpuProgram() == nullptr)
        return false;
    *outProgram = subProgram->GetGpuProgram();
    *outParameters = const_cast<GpuProgramParameters*>(&subProgram->GetParameters());
    *outKind = subProgram->GetGpuProgram()->m_KindWord;
    return true;
}

int32_t ShaderPropertySheetCount(const ShaderPropertySheet* sheet)
{
    return sheet != nullptr ? sheet->GetPropertyCount() : 0;
}

// Unlike the count above, this and the writer below need a sheet that is not null.
size_t FlattenedShaderPropertySheetSize(const ShaderPropertySheet* sheet)
{
    return sheet->GetFlattenedSize();
}

// No size is passed, so the destination must have room for the number of bytes the size function
// above reports.
void WriteFlattenedShaderPropertySheet(const ShaderPropertySheet* sheet, void* destination)
{
    sheet->WriteFlattened(destination);
}

// Rebuilds a temporary sheet from the bytes and applies it only if they could be read; otherwise
// nothing is applied and the caller is not told.
void ApplyFlattenedShaderProperties(GfxDevice& device, const void* bytes, size_t size)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    if (sheet.ReadFlattened(bytes, size))
        device.ApplyShaderProperties(&sheet);
}

// The property sheet is shared by the stages, but the context's sheet comes from the stage's own
// entry. An empty stage adds nothing to the buffer and leaves the other outputs as they were.
void WriteShaderStageValues(const GfxShaderStageEntry* entries, int stage, const ShaderPropertySheet* properties,
                            dynamic_array<uint8_t>& buffer, uint64_t patchBase, GpuProgramPatchList* patches, bool* notReplayable)
{
    const Prismal::SubProgram* subProgram = entries != nullptr ? entries[stage].subProgram : nullptr;
    if (subProgram != nullptr)
        subProgram->GetParameters().WriteValues(properties, entries[stage].contextProperties, buffer, patchBase, patches, notReplayable);
}

// The kind arrives as a plain integer, so its range is checked before the cast to the enum. The
// outputs are written only on success; after a false result they hold whatever the caller put
// there. An array size of 0 is reported as 1, while 4 stays 4.
bool FindShaderSheetProperty(const ShaderPropertySheet* sheet, int32_t kind, int32_t nameID, int32_t* outOffset, int32_t* outArraySize)
{
    if (sheet == nullptr || kind < 0 || kind >= kShaderPropKindCount)
        return false;
    FastPropertyName name;
    name.index = nameID;
    const int32_t position = sheet->FindPropertyIndex(name, static_cast<ShaderPropertyKind>(kind));
    if (position < 0)
        return false;
    *outOffset = sheet->GetDataOffset(position);
    *outArraySize = std::max(sheet->GetArraySize(position), 1);
    return true;
}

// A null sheet gives a null pointer and a size of 0. The pointer leads into the sheet's own data,
// so it must not be used after the sheet is gone.
const uint8_t* ShaderSheetValueBytes(const ShaderPropertySheet* sheet, size_t* outSize)
{
    *outSize = sheet != nullptr ? sheet->GetDataSize() : 0;
    return sheet != nullptr ? sheet->GetData() : nullptr;
}

// The sampler of a recorded binding takes the texture's multisampling; an id
// of 0 takes the default texture of its dimension, as the value writer does.
void BuildShaderTextureBinding(const void* texture, int32_t unit, int32_t sampler, void* destination)
{
    // The pointer is untyped in the services table; it has to lead to a ResolvedTexture.
    const ResolvedTexture& resolved = *static_cast<const ResolvedTexture*>(texture);
    GpuTextureBinding binding;
    ValidateSamplerMultisampling(resolved, unit, sampler, resolved.multisampled != 0, binding);
    // Copied as bytes, so the destination needs sizeof(GpuTextureBinding) bytes but no particular
    // alignment.
    std::memcpy(destination, &binding, sizeof(binding));
}
} // namespace

// Hashes the resolved floats in the order of the names, so three names give 12 bytes. The names
// themselves are not hashed: lists that resolve to the same values in the same order share a hash.
// Bits are compared, not numbers, so 0 and -0 differ. An empty list gives 0.
uint32_t ComputeStatePropertyHash(const dynamic_array<int32_t>& names, const ShaderPropertySheet* first, const ShaderPropertySheet* second)
{
    if (names.empty())
        return 0;
    dynamic_array<float> values(kMemTempAlloc);
    values.reserve(names.size());
    for (int32_t name : names)
        values.push_back(*static_cast<const float*>(ResolvePropertyFloat(first, second, name).value));
    return ComputeXXHash32(values.data(), values.size() * sizeof(float), kXXHashDefaultSeed);
}

void SetBuiltinTimeValues(float time)
{
    if (!HasGfxDevice())
        return;
    TimeManager* timeManager = GetTimeManager();
    // A negative time asks for the time manager's current time, or 0 if there is no manager. The
    // deltas come from the manager even when the caller states the time.
    const float t = time >= 0.0f ? time : (timeManager != nullptr ? static_cast<float>(timeManager->GetCurTime()) : 0.0f);
    const float dt = timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
    const float smoothDt = timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f;
    BuiltinShaderValues& values = GetGfxDevice().GetBuiltinShaderValues();
    // At t = 10 this stores 0.5, 10, 20 and 30.
    SetTimeVector(values, kBuiltinTimeVector, t / 20.0f, t, 2.0f * t, 3.0f * t);
    const float last = t - dt;
    SetTimeVector(values, kBuiltinLastTimeVector, last / 20.0f, last, 2.0f * last, 3.0f * last);
    SetTimeVector(values, kBuiltinSinTimeVector, std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetTimeVector(values, kBuiltinCosTimeVector, std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Wraps multiples of the time into one span of pi: t = 2 gives 2, about 0.858, about 2.858 and
    // about 1.717.
    SetTimeVector(values, kBuiltinPiTimeVector, std::fmod(t, kTimeValuesPi), std::fmod(2.0f * t, kTimeValuesPi), std::fmod(3.0f * t, kTimeValuesPi),
                  std::fmod(4.0f * t, kTimeValuesPi));
    const float clampedDt = ClampTimeValuesDelta(dt);
    const float clampedSmoothDt = ClampTimeValuesDelta(smoothDt);
    // A frame delta of 0.02 is stored with its reciprocal 50. A delta of 0, as without a time
    // manager, is stored as 0.005 and 200, so there is no division by zero.
    SetTimeVector(values, kBuiltinDeltaTimeVector, clampedDt, 1.0f / clampedDt, clampedSmoothDt, 1.0f / clampedSmoothDt);
    // The vectors are written straight into the array, so the flag has to be raised here by hand.
    values.isDirty = true;
}

namespace Prismal
{
uint32_t PassState::ComputeStatePropertyHash(const ShaderPropertySheet* first, const ShaderPropertySheet* second) const
{
    // The leading :: is needed: inside the class the plain name finds this two-argument member and
    // hides the free function.
    return ::ComputeStatePropertyHash(m_StatePropertyNames, first, second);
}

// Makes the state blocks of the normal passes under the given key, the kind of key ApplyPass takes
// as stateKey to look them up. Passes of other kinds are skipped.
void IntShader::CreateStateBlocksForKey(int32_t key, const ShaderPropertySheet* first, const ShaderPropertySheet* second)
{
    for (SubShader* subShader : m_SubShaders)
    {
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
        {
            Pass& pass = subShader->GetPass(i);
            if (pass.GetKind() == kPassKindNormal)
                pass.GetState().GetOrCreateStateBlocks(key, first, second);
        }
    }
}

// The hash covers the pass's address, the keyword words and the sheet values of the selected
// sub-programs. Because of the address, it means something only within this run and while the pass
// lives, so it must not be stored. For a pass that is not normal, only the address and the
// keywords count.
uint32_t Pass::ComputeProgramValuesHash(Shader* shader, const ShaderKeywordSet& keywords, const ShaderPropertySheet& properties)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const Pass* self = this;
    bytes.resize_uninitialized(sizeof(self) + sizeof(keywords.words));
    std::memcpy(bytes.data(), &self, sizeof(self));
    std::memcpy(bytes.data() + sizeof(self), keywords.words, sizeof(keywords.words));
    if (m_Kind == kPassKindNormal)
    {
        SubProgram* selected[kShaderProgramSlotCount] = {};
        m_State.SelectPrograms(shader, this, selected, keywords);
        for (SubProgram* subProgram : selected)
            if (subProgram != nullptr)
                subProgram->GetParameters().WriteSheetValues(properties, bytes);
    }
    return ComputeXXHash32(bytes.data(), bytes.size(), kXXHashDefaultSeed);
}

// Only the keywords of the context enter the hash; its property sheet does not.
uint32_t Pass::ComputeProgramValuesHash(Shader* shader, const ShaderPassContext& context, const ShaderPropertySheet& properties)
{
    return ComputeProgramValuesHash(shader, context.keywords, properties);
}

// Returns the source channel mask of the vertex sub-program. The result is -1 for a grab pass, for
// any other kind that is not normal, when the selection asks for a recheck, and also when a pass
// is applied without a vertex sub-program, so -1 alone does not mean that nothing was set.
int32_t Pass::ApplyPass(int32_t stateKey, const ShaderPropertySheet* properties, ShaderPassContext& context, Shader* shader, int32_t passIndex,
                        GrabPassMap* grabMap, SubProgram* out[kShaderProgramSlotCount], const StateBlockOverride* stateOverride)
{
    (void)passIndex;
    GfxDevice& device = GetGfxDevice();
    // Counted before the kind is looked at, so grab passes and calls that return early count too.
    device.CountSetPassCall();

    if (m_Kind == kPassKindGrab)
    {
        const GrabPassServices& hooks = GetGrabPassServices();
        // A grab map selects the prepared grab, no map the immediate one. If the matching hook is
        // not installed, the grab is skipped.
        if (grabMap != nullptr && hooks.applyPreparedGrabPass != nullptr)
            hooks.applyPreparedGrabPass(&m_GrabTextureName, context, *grabMap);
        else if (grabMap == nullptr && hooks.grabPassImmediate != nullptr)
            hooks.grabPassImmediate(&m_GrabTextureName, context);
        ClearSelectedSubPrograms(out);
        return -1;
    }
    if (m_Kind != kPassKindNormal)
    {
        ClearSelectedSubPrograms(out);
        return -1;
    }

    SubProgram* selected[kShaderProgramSlotCount] = {};
    // Leaves before any program or state is set, so the device keeps those of the previous pass.
    if (m_State.SelectPrograms(shader, this, selected, context.keywords) == kSelectProgramsRecheck)
    {
        ClearSelectedSubPrograms(out);
        return -1;
    }
    if (out != nullptr)
        for (int32_t stage = 0; stage < kShaderProgramSlotCount; ++stage)
            out[stage] = selected[stage];

    const ShaderPropertySheet* contextProperties = &context.properties;
    SetShadersOnDevice(device, selected, properties, contextProperties);
    const int32_t channelMask = selected[kShaderSlotVertex] != nullptr ? selected[kShaderSlotVertex]->GetSourceChannelMask() : -1;

    // Declared outside the branches because blocks may point to it until the states have been read
    // below.
    PassStateBlocks resolved;
    const PassStateBlocks* blocks = nullptr;
    // States that depend on properties are resolved from the sheets on each call, and stateKey is
    // not used. Other passes look their blocks up by that key and resolve them here only if none
    // usable is found.
    if (m_State.IsPropertyDriven())
    {
        m_State.ResolveStateBlocks(resolved, properties, contextProperties);
        blocks = &resolved;
    }
    else
    {
        blocks = m_State.FindStateBlocks(stateKey);
        // A pass built before the device existed holds descriptions only.
        if (blocks == nullptr || !blocks->madeOnDevice)
        {
            m_State.ResolveStateBlocks(resolved, properties, contextProperties);
            blocks = &resolved;
        }
    }
    const DeviceBlendState* blend = blocks->blend;
    const DeviceDepthState* depth = blocks->depth;
    const DeviceRasterState* raster = blocks->raster;
    const DeviceStencilState* stencil = blocks->stencil;
    // The reference value is not part of the state blocks, so it is resolved separately even when
    // the blocks were found by key.
    int32_t stencilRef = m_State.ResolveStencilReference(properties, contextProperties);
    if (stateOverride != nullptr)
    {
        // Only the states whose bits are set are replaced, so one override can change depth and
        // leave blending to the pass. The stencil state and its reference value change together.
        const int32_t mask = stateOverride->mask;
        if ((mask & kStateOverrideBlend) != 0)
            blend = stateOverride->blend;
        if ((mask & kStateOverrideDepth) != 0)
            depth = stateOverride->depth;
        if ((mask & kStateOverrideRaster) != 0)
            raster = stateOverride->raster;
        if ((mask & kStateOverrideStencil) != 0)
        {
            stencil = stateOverride->stencil;
            stencilRef = stateOverride->stencilRef;
        }
    }

    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetRasterState(raster);
    // Without applyStencil the stencil state, overridden or not, is not set; only the reference
    // value is handed on.
    if (context.applyStencil != 0)
        device.SetStencilState(stencil, stencilRef);
    else
        device.StoreStencilRef(stencilRef);
    return channelMask;
}
} // namespace Prismal

// Stores plain function pointers without any state of their own, so running it again just writes
// the same values.
void InstallShaderStageDeviceServices()
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    services.getShaderStageProgram = &GetShaderStageProgram;
    services.writeShaderStageValues = &WriteShaderStageValues;
    services.findShaderSheetProperty = &FindShaderSheetProperty;
    services.shaderSheetValueBytes = &ShaderSheetValueBytes;
    services.buildShaderTextureBinding = &BuildShaderTextureBinding;
    services.shaderPropertySheetCount = &ShaderPropertySheetCount;
    services.flattenedShaderPropertySheetSize = &FlattenedShaderPropertySheetSize;
    services.writeFlattenedShaderPropertySheet = &WriteFlattenedShaderPropertySheet;
    services.applyFlattenedShaderProperties = &ApplyFlattenedShaderProperties;
}
