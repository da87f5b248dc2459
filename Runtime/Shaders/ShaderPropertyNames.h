#pragma once

#include <cstdint>

// Shader property names interned into 32-bit ids. Every name the shader
// system passes around (material properties, constants, constant buffers,
// textures, buffers, global properties) is looked up once; later look-ups
// compare integers.
//
// Ids: -1 no name; 0 the empty name; 1.. registered names in order of
// registration; built-in device parameters carry their table in the top two
// bits and their index in the low 30: vectors 0x40000000 + i, matrices
// 0x80000000 + i, textures 0xC0000000 + i.
//
// Threads: any thread may intern and name ids once the registry exists
// (look-ups share its spin lock, registration takes it exclusively). Names
// interned before the registry exists (static objects at program load) wait
// in a pending list, single-threaded, and get their ids at start-up, in order.
struct FastPropertyName
{
    static constexpr int32_t kBuiltinVectorTag = 0x40000000;
    static constexpr int32_t kBuiltinMatrixTag = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t kBuiltinTextureTag = static_cast<int32_t>(0xC0000000u);
    static constexpr int32_t kBuiltinTagMask = static_cast<int32_t>(0xC0000000u);
    static constexpr int32_t kBuiltinIndexMask = 0x3FFFFFFF;

    int32_t index = -1;

    FastPropertyName() = default;
    // Interns the name (see Init).
    explicit FastPropertyName(const char* name) { Init(name); }

    // Sets index from the name: "<noninit>" gives -1 and registers nothing, a
    // built-in parameter name (aliases and array names included) its tagged
    // id, any other name its registered id, registering it when new. Before
    // the registry exists the call is only recorded, with a copy of the text:
    // this object must stay alive until start-up, which writes the id here.
    void Init(const char* name);
    // The name of the id: the registered text, the canonical built-in name
    // (never an alias), "" for 0 and "<noninit>" for -1 and for every id that
    // names nothing. The text lives until shut-down.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (index & kBuiltinTagMask) != 0; }
    int32_t GetBuiltinTag() const { return index & kBuiltinTagMask; }
    int32_t GetBuiltinIndex() const { return index & kBuiltinIndexMask; }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }
};

// The id of a name, interned through a fresh FastPropertyName; -1, with
// nothing recorded, before start-up.
int ShaderPropertyIdFromName(const char* name);

// CRC-32 of the name's bytes, masked to its low 28 bits.
uint32_t GetPropertyNameHash(const char* name);
// The id of an interned name with that hash, -1 when none has it. Among names
// sharing a hash the last in byte order wins. Built-in names count once they
// have been interned.
int FindPropertyIdByNameHash(uint32_t hash);

// The constant buffers whose layout the engine fixes; sub-program loading
// compares a shader's buffer sizes with the expected ones.
enum WellKnownConstantBuffer : int32_t
{
    kStereoGlobalsConstantBuffer,                // "VeltoStereoGlobals", 1088 bytes
    kStereoGlobalsLeftRightConstantBuffer,       // "VeltoStereoGlobals_LeftRight", 1088
    kStereoEyeIndexConstantBuffer,               // "VeltoStereoEyeIndex", 16
    kEyeIndexLeftConstantBuffer,                 // "VeltoEyeIndex_Left", 16
    kEyeIndexRightConstantBuffer,                // "VeltoEyeIndex_Right", 16
    kStereoEyeIndicesConstantBuffer,             // "VeltoStereoEyeIndices", 32
    kStereoEyeIndicesLeftRightConstantBuffer,    // "VeltoStereoEyeIndices_LeftRight", 32
    kDrawCallInfoConstantBuffer,                 // "VeltoDrawCallInfo", 16
    kWellKnownConstantBufferCount
};

struct ConstantBufferNameAndSize
{
    int32_t nameID;
    int32_t size;
};

// {id, expected size}; the id is -1 until start-up interns the names.
const ConstantBufferNameAndSize& GetWellKnownConstantBuffer(WellKnownConstantBuffer which);

// Start-up and shut-down of the registry, also registered as initialise and
// clean-up callbacks (order 0: the registry; order 1: the constant-buffer
// names). InitializeShaderPropertyNames builds the device's built-in name
// tables when missing, creates the registry with the empty name as id 0,
// interns the pending names and installs the device's property-name hook;
// CleanupShaderPropertyNames frees every copy, resets the counter and destroys
// the built-in tables. Both do nothing when already done.
void InitializeShaderPropertyNames();
void InitializeWellKnownConstantBufferNames();
void CleanupShaderPropertyNames();
bool AreShaderPropertyNamesInitialized();
