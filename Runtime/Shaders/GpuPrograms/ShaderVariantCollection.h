#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class DynamicVBO;
class ModuleRegistration;
class Shader;
class ShaderPassContext;
namespace Prismal
{
class Pass;
}

// One variant a collection lists: a keyword set and the LightMode index of
// the passes it is for (0 to 14).
struct ShaderVariant
{
    ShaderKeywordSet keywords;
    int32_t passType = 0;

    bool operator==(const ShaderVariant& other) const { return keywords == other.keywords && passType == other.passType; }
};

// The stored form of one variant: its keywords by name, as materials store
// theirs, so that files never depend on the keyword registry's numbers.
struct StoredShaderVariant
{
    core::string keywords;
    int32_t passType = 0;

    static const char* GetTypeString() { return "VariantInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The stored form of one shader's entry.
struct StoredShaderVariants
{
    PPtr<Shader> shader;
    dynamic_array<StoredShaderVariant> variants{kMemShader};

    static const char* GetTypeString() { return "ShaderInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Orders shader references by instance id without resolving them.
struct ShaderReferenceLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

// Shaders with the keyword sets and pass types that will be drawn. Warming a
// collection up applies every pass such a variant selects once and draws an
// invisible triangle with it, so that the device makes those GPU programs
// before the first frame needs them; a collection is warmed up at most once
// in its life.
//
// Stored as "m_Shaders", one "ShaderInfo" per shader in the order of their
// instance ids: "first" the shader, "variants" its "VariantInfo" records of
// "keywords" (names joined by single blanks) and "passType".
//
// Threads: main thread only, with the graphics device.
class ShaderVariantCollection : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 200;
    static constexpr int32_t kMaxPassType = 14;
    using VariantMap = std::map<PPtr<Shader>, dynamic_array<ShaderVariant>, ShaderReferenceLess>;

    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);

    // Adds the variant to its shader's list unless listed there; false when
    // it was listed already or there is no shader.
    bool Add(const PPtr<Shader>& shader, const ShaderVariant& variant);
    // False when the variant was not listed; a shader left without variants
    // leaves the map.
    bool Remove(const PPtr<Shader>& shader, const ShaderVariant& variant);
    bool Contains(const PPtr<Shader>& shader, const ShaderVariant& variant) const;
    void Clear() { m_Variants.clear(); }
    int32_t GetShaderCount() const { return static_cast<int32_t>(m_Variants.size()); }
    int32_t GetVariantCount() const;
    const VariantMap& GetVariants() const { return m_Variants; }

    // Warms every listed variant up, once in the collection's life: inside a
    // frame of the device (one begun and ended here when none is open), with
    // the full-screen orthographic projection, each selected pass applied and
    // the warm-up triangle drawn with it.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

private:
    VariantMap m_Variants;
    bool m_WarmedUp = false;
};

// Called for every pass a listed variant selects; the answer is not looked
// at.
using VariantPassCallback = bool (*)(Shader& shader, int32_t subShaderIndex, Prismal::Pass& pass, const ShaderVariant& variant,
                                     DynamicVBO* triangle, void* userData, ShaderPassContext& context);

// For each shader that resolves to a built runtime shader, in key order, and
// each of its variants in order: the normal passes, over the subshaders whose
// LOD is at most the global maximum LOD, whose LightMode index is the
// variant's pass type (none above 14), with a copy of the global pass context.
void ForEachVariantPass(const ShaderVariantCollection& collection, VariantPassCallback callback, DynamicVBO* triangle, void* userData);

// Declares the warm-up triangle's vertex format (the first six channels) as a
// static format, resolved when the graphics start; the start-up's initialise
// pass calls it. Nothing when declared already.
void DeclareWarmupVertexFormat();

// The device's dynamic buffer holding the warm-up triangle (three zeroed
// 60-byte vertices); null on the null device or when no chunk can be had.
DynamicVBO* GetWarmupTriangle();

// Applies the pass with the runtime shader's default properties and the
// context and draws the triangle with it (an instancing variant once per 32
// instances up to its layout's count, the defaults filled first); false when
// the pass was not applied.
bool WarmupPass(Shader& shader, Prismal::Pass& pass, ShaderPassContext& context, DynamicVBO& triangle);

void RegisterClass_ShaderVariantCollection(const char* moduleName);
void RegisterShaderVariantsModule(ModuleRegistration& registration);
