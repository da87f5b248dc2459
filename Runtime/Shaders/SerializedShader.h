#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Utilities/CoreString.h"

// The parsed form of a shader asset: properties, subshaders with their
// passes (state, tags and the programs of each stage), the fallback name and
// named dependencies. Every record's Transfer is instantiated for the
// type-tree build, the binary writer, the binary reader and the
// type-converting reader; none holds persistent pointers.

struct SerializedTextureProperty
{
    core::string m_DefaultName;
    int32_t m_TexDim = 1;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    static constexpr size_t kSerializedMinimumSize = 8;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};

struct SerializedProperty
{
    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    int32_t m_Type = kSerializedPropertyColor;
    // Bits 4 and 5 decide whether the default is a colour for colour-space
    // conversion.
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    static constexpr size_t kSerializedMinimumSize = 48;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A named dependency: "from" names it, "to" names the shader it refers to.
struct SerializedShaderDependency
{
    core::string from;
    core::string to;

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    static constexpr size_t kSerializedMinimumSize = 8;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

// Program slots by stage; slot 0 is never stored.
enum ShaderProgramSlot : int32_t
{
    kShaderSlotVertex = 1,
    kShaderSlotFragment = 2,
    kShaderSlotGeometry = 3,
    kShaderSlotHull = 4,
    kShaderSlotDomain = 5,
    kShaderProgramSlotCount = 6,
};

struct SerializedPass
{
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    // Bit i: slot i holds a program.
    uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kShaderProgramSlotCount];
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;
    // Every parameter and keyword name the sub-programs use, by the small
    // number their records store.
    std::map<core::string, int32_t> m_NameIndices;

    static const char* GetTypeString() { return "SerializedPass"; }
    static constexpr size_t kSerializedMinimumSize = 64;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Before writing: numbers every name of the programs in the masked slots
    // (first met, first numbered) into m_NameIndices and the records.
    void BuildNameIndices();
    // After reading: names the records and keyword sets from m_NameIndices;
    // numbers not in the table are skipped.
    void ResolveNameIndices();
    // Data stored before procedural instancing: source channel 2 was dropped
    // and the channels after it moved; channel 7 became 2.
    void UpgradeOlderChannelSources();
};

struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    static constexpr size_t kSerializedMinimumSize = 12;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SerializedShader
{
    std::vector<SerializedProperty> m_Props;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    static constexpr size_t kSerializedMinimumSize = 28;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
