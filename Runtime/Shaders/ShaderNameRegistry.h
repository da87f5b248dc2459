#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Names compare byte for byte (unsigned), shorter first at an equal prefix.
struct ShaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const { return std::string_view(a) < std::string_view(b); }
};

struct ShaderPPtrLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

// Shaders and their names. Only m_ObjectToName is stored; the name index is
// rebuilt from it after every read (equal names in ascending id order).
struct NameToObjectMap
{
    std::map<PPtr<Shader>, core::string, ShaderPPtrLess> m_ObjectToName;
    std::multimap<core::string, PPtr<Shader>, ShaderNameLess> m_NameToObject;

    void RebuildNameIndex();

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The project's map from shader names to shaders (manager slot 4, loaded
// with the global managers). Older built-in names are accepted through the
// legacy name table.
class ScriptMapper : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 94;
    static constexpr int kManagerSlot = 4;

    ScriptMapper(MemLabelId label, ObjectCreationMode mode);

    // By current name, else once by the legacy table's current name.
    Shader* FindShader(const core::string& name);
    // The last resolvable shader of that name, skipping one whose hide flags
    // hold every bit of 0x3D in favour of an earlier one.
    Shader* FindShaderInMap(const core::string& name);

    NameToObjectMap& GetShaders() { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

private:
    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

// The transfer leaves out "m_Shaders" under this flag unless the shaders are
// preloaded.
constexpr TransferFlags kTransferFlagShaderMapOnlyWhenPreloaded = 0x2000000;

ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperPtr();

struct LegacyShaderName
{
    const char* oldName;
    const char* currentName;
};
constexpr int32_t kLegacyShaderNameCount = 78;
extern const LegacyShaderName kLegacyShaderNameTable[kLegacyShaderNameCount];

// The current name of an old built-in shader name (whole, case-sensitive); null.
const char* LookupLegacyShaderName(std::string_view name);

// A shader named by a fallback, a UsePass or a dependency. listOnly: only the
// ids of shaderIds are searched (by name or legacy name); otherwise the
// project's map is asked and the result's id joins shaderIds once. The result
// is built when it asks to be.
Shader* FindDependencyShader(const core::string& name, dynamic_array<InstanceID>& shaderIds, bool listOnly);

void RegisterClass_ScriptMapper(const char* moduleName);
