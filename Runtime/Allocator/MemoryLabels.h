/*
 * Defines the identity of a memory label: a small number wrapped in a struct, cheap to copy and
 * usable in constant expressions. One macro list is expanded here twice, first into enumerators
 * and then into ready-made label constants, and MemoryLabels.cpp expands it again for the name
 * table and its order check. Fixed labels therefore need no registration and work in any static
 * constructor. Custom labels share the same struct but get their number from CreateMemLabel. Both
 * kinds are passed to the allocation functions by value and turned back into text by
 * GetMemLabelName.
 */
#pragma once

#include <cstdint>

// Every allocation, string and container carries a memory label. Ids 0..149
// are the engine's named labels; ids above 149 are custom labels made at run
// time. An engine object keeps its label in 12 bits, so labels that objects
// are created under stay below 4096.
//
// The fixed ids below are relied on by stored data and by other modules. The
// table is the one place that names the 150 ids: each entry X(Name, id)
// declares the enumerator kMem<Name>Id and the constant kMem<Name>, and gives
// the name "<Name>" returned by GetMemLabelName.
#define VELTO_MEMORY_LABELS(X)                                                                                                             \
    X(Unknown, 0)                                                                                                                          \
    X(TempAlloc, 1)                                                                                                                        \
    X(TempJobAlloc, 2)                                                                                                                     \
    X(TempOverflow, 3)                                                                                                                     \
    X(AsyncReadback, 4)                                                                                                                    \
    X(PoolAlloc, 5)                                                                                                                        \
    X(Default, 6)                                                                                                                          \
    X(Permanent, 7)                                                                                                                        \
    X(Debug, 8)                                                                                                                            \
    X(NewDelete, 9)                                                                                                                        \
    X(Allocator, 10)                                                                                                                       \
    X(Thread, 11)                                                                                                                          \
    X(JobScheduler, 12)                                                                                                                    \
    X(Manager, 13)                                                                                                                         \
    X(GarbageCollector, 14)                                                                                                                \
    X(Mono, 15)                                                                                                                            \
    X(ScriptManager, 16)                                                                                                                   \
    X(ScriptingNativeRuntime, 17)                                                                                                          \
    X(LazyScriptCache, 18)                                                                                                                 \
    X(Particles, 19)                                                                                                                       \
    X(TextureCache, 20)                                                                                                                    \
    X(Texture, 21)                                                                                                                         \
    X(Shader, 22)                                                                                                                          \
    X(Material, 23)                                                                                                                        \
    X(VertexData, 24)                                                                                                                      \
    X(GfxDevice, 25)                                                                                                                       \
    X(GfxThread, 26)                                                                                                                       \
    X(Geometry, 27)                                                                                                                        \
    X(Audio, 28)                                                                                                                           \
    X(AudioMixer, 29)                                                                                                                      \
    X(AudioClip, 30)                                                                                                                       \
    X(AudioSource, 31)                                                                                                                     \
    X(FMOD, 32)                                                                                                                            \
    X(FMODStream, 33)                                                                                                                      \
    X(FMODSample, 34)                                                                                                                      \
    X(FMODExtraDSP, 35)                                                                                                                    \
    X(Physics, 36)                                                                                                                         \
    X(Cloth, 37)                                                                                                                           \
    X(Physics2D, 38)                                                                                                                       \
    X(Serialization, 39)                                                                                                                   \
    X(TypeTree, 40)                                                                                                                        \
    X(SerializedFile, 41)                                                                                                                  \
    X(PersistentManager, 42)                                                                                                               \
    X(AssetBundle, 43)                                                                                                                     \
    X(Archive, 44)                                                                                                                         \
    X(AsyncRead, 45)                                                                                                                       \
    X(PreloadManager, 46)                                                                                                                  \
    X(Animation, 47)                                                                                                                       \
    X(AnimationClip, 48)                                                                                                                   \
    X(Director, 49)                                                                                                                        \
    X(Playables, 50)                                                                                                                       \
    X(Transform, 51)                                                                                                                       \
    X(BaseObject, 52)                                                                                                                      \
    X(Resource, 53)                                                                                                                        \
    X(Renderer, 54)                                                                                                                        \
    X(GpuSkinning, 55)                                                                                                                     \
    X(File, 56)                                                                                                                            \
    X(FileSystem, 57)                                                                                                                      \
    X(Camera, 58)                                                                                                                          \
    X(Profiler, 59)                                                                                                                        \
    X(Culling, 60)                                                                                                                         \
    X(Light, 61)                                                                                                                           \
    X(Shadows, 62)                                                                                                                         \
    X(GpuSkinningRequests, 63)                                                                                                             \
    X(RenderLoop, 64)                                                                                                                      \
    X(RenderTexture, 65)                                                                                                                   \
    X(Mesh, 66)                                                                                                                            \
    X(SkinnedMesh, 67)                                                                                                                     \
    X(Font, 68)                                                                                                                            \
    X(String, 69)                                                                                                                          \
    X(UTF16String, 70)                                                                                                                     \
    X(DynamicArray, 71)                                                                                                                    \
    X(HashMap, 72)                                                                                                                         \
    X(STL, 73)                                                                                                                             \
    X(Math, 74)                                                                                                                            \
    X(Callbacks, 75)                                                                                                                       \
    X(UI, 76)                                                                                                                              \
    X(CanvasRenderer, 77)                                                                                                                  \
    X(Canvas, 78)                                                                                                                          \
    X(TextRendering, 79)                                                                                                                   \
    X(IMGUI, 80)                                                                                                                           \
    X(Input, 81)                                                                                                                           \
    X(Sprites, 82)                                                                                                                         \
    X(SpriteAtlas, 83)                                                                                                                     \
    X(Terrain, 84)                                                                                                                         \
    X(GI, 85)                                                                                                                              \
    X(LightProbes, 86)                                                                                                                     \
    X(ReflectionProbes, 87)                                                                                                                \
    X(Video, 88)                                                                                                                           \
    X(WebCam, 89)                                                                                                                          \
    X(VideoRecorder, 90)                                                                                                                   \
    X(ScreenCapture, 91)                                                                                                                   \
    X(GameObject, 92)                                                                                                                      \
    X(SceneManager, 93)                                                                                                                    \
    X(Component, 94)                                                                                                                       \
    X(MonoBehaviour, 95)                                                                                                                   \
    X(Messages, 96)                                                                                                                        \
    X(Instantiate, 97)                                                                                                                     \
    X(SceneLoad, 98)                                                                                                                       \
    X(Export, 99)                                                                                                                          \
    X(GCHandles, 100)                                                                                                                      \
    X(Coroutines, 101)                                                                                                                     \
    X(WebRequest, 102)                                                                                                                     \
    X(CloudService, 103)                                                                                                                   \
    X(Analytics, 104)                                                                                                                      \
    X(CrashReporter, 105)                                                                                                                  \
    X(Secure, 106)                                                                                                                         \
    X(Image, 107)                                                                                                                          \
    X(ImageConversion, 108)                                                                                                                \
    X(TextureStreaming, 109)                                                                                                               \
    X(EditorGui, 110)                                                                                                                      \
    X(VR, 111)                                                                                                                             \
    X(XRDevices, 112)                                                                                                                      \
    X(GameCenter, 113)                                                                                                                     \
    X(Connection, 114)                                                                                                                     \
    X(Utility, 115)                                                                                                                        \
    X(AssetReference, 116)                                                                                                                 \
    X(BootConfig, 117)                                                                                                                     \
    X(Logging, 118)                                                                                                                        \
    X(PlayerSettings, 119)                                                                                                                 \
    X(PlayerLoop, 120)                                                                                                                     \
    X(TimeManager, 121)                                                                                                                    \
    X(GraphicsSettings, 122)                                                                                                               \
    X(QualitySettings, 123)                                                                                                                \
    X(TagManager, 124)                                                                                                                     \
    X(Wind, 125)                                                                                                                           \
    X(Joints, 126)                                                                                                                         \
    X(PhysicsMeshes, 127)                                                                                                                  \
    X(ParticleSystemRenderer, 128)                                                                                                         \
    X(Trails, 129)                                                                                                                         \
    X(LineRenderer, 130)                                                                                                                   \
    X(Skybox, 131)                                                                                                                         \
    X(CommandBuffer, 132)                                                                                                                  \
    X(ComputeShader, 133)                                                                                                                  \
    X(GpuProgram, 134)                                                                                                                     \
    X(ConstantBuffer, 135)                                                                                                                 \
    X(DynamicVBO, 136)                                                                                                                     \
    X(RenderBufferManager, 137)                                                                                                            \
    X(ShaderProperties, 138)                                                                                                               \
    X(ShaderKeywords, 139)                                                                                                                 \
    X(Metal, 140)                                                                                                                          \
    X(OpenGLES, 141)                                                                                                                       \
    X(Display, 142)                                                                                                                        \
    X(Platform, 143)                                                                                                                       \
    X(Preferences, 144)                                                                                                                    \
    X(Posing, 145)                                                                                                                         \
    X(Frames, 146)                                                                                                                         \
    X(Recording, 147)                                                                                                                      \
    X(Share, 148)                                                                                                                          \
    X(Media, 149)

// clang-format off
enum MemLabelIdentifier : uint32_t
{
// Pastes the entry's name between kMem and Id, so X(TempAlloc, 1) becomes kMemTempAllocId = 1.
// Operands of ## are not macro-expanded first, so an unrelated macro that happens to share a
// label's name does not change the enumerator. The trailing comma belongs to the expansion because
// the list itself has no separators.
#define VELTO_MEMORY_LABEL_ENUM(name, id) kMem##name##Id = id,
    // The ids come from the list, but kMemLabelCount below is written by hand. A new fixed label
    // therefore needs three things to agree: the next free id in the list, its position at the
    // end, and a raised count. Raising the count also moves the first custom id and removes one
    // custom slot. kMemLabelCount and kMemLabelIdLimit are bounds and not labels, yet as a number
    // 150 is also the first custom id, so a test for a fixed label must read id < kMemLabelCount.
    VELTO_MEMORY_LABELS(VELTO_MEMORY_LABEL_ENUM)
#undef VELTO_MEMORY_LABEL_ENUM

    kMemLabelCount = 150,
    // Custom labels take the ids kMemLabelCount .. kMemLabelIdLimit - 1.
    kMemLabelIdLimit = 4096,
};
// clang-format on

struct MemLabelId
{
    // Holds a fixed id or a custom one. Values such as 151 have no enumerator, which is valid
    // because the enum has a fixed uint32_t underlying type and can hold any 32-bit value. There
    // is no default initialiser: MemLabelId{} gives id 0, which is kMemUnknown, while a local
    // declared without braces holds an indeterminate value until it is assigned.
    MemLabelIdentifier identifier;

    // Labels are equal when their ids are equal; names play no part. Two custom labels created
    // with the same name differ, and a failed CreateMemLabel compares equal to kMemDefault, which
    // is how a caller can notice the failure. Under C++20 rules the compiler also derives != from
    // this operator.
    constexpr bool operator==(const MemLabelId& other) const { return identifier == other.identifier; }
};

// Wraps an id that is already known, at compile time if the argument is a constant. Unlike
// CreateMemLabel it claims nothing and records no name, so calling it repeatedly with one id gives
// equal labels. The range is not checked. The parameter is the enum type, and C++ does not convert
// integers to an enum implicitly, so a caller holding a plain number has to write the cast.
constexpr MemLabelId MakeMemLabel(MemLabelIdentifier id)
{
    return MemLabelId{id};
}

// Gives each label a second, typed name: X(String, 69) yields kMemString, holding kMemStringId.
// The enumerator suits array indexes and case labels, and the constant suits function arguments.
// The struct matters there, because AllocateMemory takes alignment before label while
// AllocateMemoryNoOptions takes label before alignment. A bare enumerator would convert silently
// to size_t, whereas a MemLabelId in the wrong place does not compile.
#define VELTO_MEMORY_LABEL_CONSTANT(name, id) inline constexpr MemLabelId kMem##name{kMem##name##Id};
// Must come after both the enum and the struct, since every expansion uses them. No semicolon
// follows the list because each expanded entry brings its own. Being inline, each constant is one
// object shared by all source files that include this header, and being constexpr, it has its
// value before any static constructor runs, so early allocations can already name their label.
VELTO_MEMORY_LABELS(VELTO_MEMORY_LABEL_CONSTANT)
#undef VELTO_MEMORY_LABEL_CONSTANT

// The label's name ("TempAlloc", "String", ...). A custom label answers the
// name it was created with; an id that names nothing answers "Custom".
const char* GetMemLabelName(MemLabelId label);

// Makes a new custom label for an engine area; the name is copied and kept for
// the life of the process. Thread-safe. When every custom id is taken, logs an
// error and answers kMemDefault.
MemLabelId CreateMemLabel(const char* name);
