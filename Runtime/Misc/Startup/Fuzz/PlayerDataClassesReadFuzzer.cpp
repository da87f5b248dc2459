// Fuzz target of the reads of the classes the player's data holds besides
// those with targets of their own: game objects and transforms, cameras,
// scripts and text assets, the build, tag, quality and time settings, audio
// sources and clips, mesh filters, the 3D colliders and rigid bodies, and the
// UI's canvases and canvas renderers, each registered as the player registers
// its modules' classes.
//
// Input: the class (first byte, modulo the classes), a flag byte (bit 0: the
// data has the other byte order; bits 1-3: the stored version is 1 + their
// value), then the stored bytes. The bytes are read by the type-converting
// reader under the class's tree at that version and by the plain binary
// reader; after each read the object is checked and written back.
// Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and
// exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/RegisterClasses.h"

namespace
{
constexpr const char* kClasses[] = {"GameObject",    "Transform",  "RectTransform",   "Camera",         "MonoScript",
                                    "BuildSettings", "TagManager", "QualitySettings", "TimeManager",    "AudioSource",
                                    "AudioClip",     "MeshFilter", "BoxCollider",     "SphereCollider", "CapsuleCollider",
                                    "MeshCollider",  "Rigidbody",  "Canvas",          "CanvasRenderer", "TextAsset"};
constexpr int kClassCount = static_cast<int>(sizeof kClasses / sizeof kClasses[0]);
constexpr int kVersions = 8;

struct FuzzedClass
{
    const Type* type = nullptr;
    TypeTree* trees[kVersions] = {};
};
FuzzedClass s_Classes[kClassCount];

Object* Make(const Type* type)
{
    Object* object = type->factory(kMemBaseObject, kCreateObjectDefault);
    Object::AssignNewInstanceID(object);
    object->Reset();
    return object;
}

void WriteSeeds(const char* folder)
{
    for (int c = 0; c < kClassCount; ++c)
    {
        Object* object = Make(s_Classes[c].type);
        const std::vector<uint8_t> stored = StoredObjectBytes(*object);
        std::vector<uint8_t> seed{static_cast<uint8_t>(c), static_cast<uint8_t>((kVersions - 1) << 1)};
        seed.insert(seed.end(), stored.begin(), stored.end());
        WriteFuzzSeed(folder, kClasses[c], seed);
        seed[1] = 1 | (2 << 1);
        WriteFuzzSeed(folder, std::string(kClasses[c]) + "-swapped-version-3", seed);
        Object::DeleteInstance(object);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    // As the engine's start registers them: the engine's class list, then
    // the composed modules' classes.
    RegisterAllClasses();
    RegisterComposedModuleClasses();
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    InitializeManagerContext();
    // Build settings of a refused version end the player; here the read
    // goes on, so that what follows the version is fuzzed too.
    BuildSettingsVersionRefusal refusal;
    refusal.refused = +[] {};
    Seam<BuildSettingsVersionRefusal>::Install(refusal);
    for (int c = 0; c < kClassCount; ++c)
    {
        const Type* type = GetTypeRegistry().FindTypeByName(kClasses[c]);
        if (type == nullptr || type->factory == nullptr)
        {
            std::fprintf(stderr, "the player registers no class %s\n", kClasses[c]);
            std::abort();
        }
        s_Classes[c].type = type;
        Object* object = Make(type);
        MakeObjectTreesAtVersions(*object, s_Classes[c].trees, kVersions);
        Object::DeleteInstance(object);
    }
    WriteFuzzSeedsAndExitWhenAsked(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const FuzzedClass& fuzzed = s_Classes[data[0] % kClassCount];
    const TransferFlags flags = (data[1] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const TypeTree& tree = *fuzzed.trees[(data[1] >> 1) & 7];
    const std::vector<uint8_t> bytes(data + 2, data + size);
    BytesCache blocks(bytes);
    Object* object = Make(fuzzed.type);
    SafeReadObject(*object, blocks, bytes.size(), tree, flags);
    object->CheckConsistency();
    StoredObjectBytes(*object);
    BinaryReadObject(*object, blocks, bytes.size(), flags);
    object->CheckConsistency();
    StoredObjectBytes(*object);
    Object::DeleteInstance(object);
    return 0;
}
