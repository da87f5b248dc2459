#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material/SavedProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/CoreString.h"

// A property key as sheets before version 3 stored it.
struct StoredLegacyPropertyKey
{
    core::string name;

    StoredLegacyPropertyKey() = default;
    StoredLegacyPropertyKey(const char* text) : name(text) {}
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(name); }
};

// A material as some version of the engine (or hostile data) stored it: the
// fields of the material's transfer laid out freely, so that tests and the
// fuzz target's seeds can state older versions, duplicate keys and fields
// left out. Key is core::string (version 3 sheets) or StoredLegacyPropertyKey.
template <class Key> struct StoredMaterialOf
{
    int32_t version = 6;
    int32_t sheetVersion = 3;
    bool withKeywords = true;

    core::string m_Name;
    PPtr<Shader> m_Shader;
    core::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = 4;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    int32_t m_CustomRenderQueue = -1;
    std::vector<std::pair<core::string, core::string>> stringTagMap;
    std::vector<core::string> disabledShaderPasses;
    std::vector<std::pair<Key, VeltoTexEnv>> m_TexEnvs;
    std::vector<std::pair<Key, float>> m_Floats;
    std::vector<std::pair<Key, ColorRGBAf>> m_Colors;

    struct Sheet
    {
        StoredMaterialOf& owner;
        static const char* GetTypeString() { return "VeltoPropertySheet"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(owner.sheetVersion);
            transfer.TransferWithTypeString(owner.m_TexEnvs, "m_TexEnvs", "map");
            transfer.TransferWithTypeString(owner.m_Floats, "m_Floats", "map");
            transfer.TransferWithTypeString(owner.m_Colors, "m_Colors", "map");
        }
    };

    static const char* GetTypeString() { return "Material"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(m_Name);
        TRANSFER(m_Shader);
        if (withKeywords)
            TRANSFER(m_ShaderKeywords);
        TRANSFER(m_LightmapFlags);
        TRANSFER(m_EnableInstancingVariants);
        TRANSFER(m_DoubleSidedGI);
        transfer.Align();
        TRANSFER(m_CustomRenderQueue);
        transfer.TransferWithTypeString(stringTagMap, "stringTagMap", "map");
        TRANSFER(disabledShaderPasses);
        Sheet sheet{*this};
        transfer.Transfer(sheet, "m_SavedProperties");
    }
};

using StoredMaterial = StoredMaterialOf<core::string>;
using StoredLegacyMaterial = StoredMaterialOf<StoredLegacyPropertyKey>;
