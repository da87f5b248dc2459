// Fuzz target of the input manager's type-converting read.
//
// Input: one flag byte (bit 0: the data has the other byte order; bit 1: the
// tree says the stored manager is version 1, so the submit-and-cancel axes are
// appended), then the manager's bytes, read under the manager's own type tree
// by the type-converting reader and by the binary reader. The axes read are
// then updated and looked up, so stored joystick numbers, axis indices and key
// names reach the code that uses them. VELTO_FUZZ_WRITE_SEEDS=<folder> writes
// the seed corpus there and exits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"

namespace
{
std::vector<uint8_t> ManagerBytes(InputManager& manager, TransferFlags flags)
{
    return WriteBinaryWith([&manager](StreamBinaryWriter& writer) { manager.DispatchTransferWrite(writer); }, flags);
}

std::vector<uint8_t> WithFlags(uint8_t flags, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed(1, flags);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

void WriteInputManagerSeeds(const char* folder)
{
    InputManager* manager = CreateObjectFromCode<InputManager>();
    WriteFuzzSeed(folder, "default-axes", WithFlags(0, ManagerBytes(*manager, kNoTransferFlags)));
    WriteFuzzSeed(folder, "default-axes-swapped", WithFlags(1, ManagerBytes(*manager, kSwapEndianess)));
    WriteFuzzSeed(folder, "default-axes-version-1", WithFlags(2, ManagerBytes(*manager, kNoTransferFlags)));
    InputAxis& axis = manager->GetAxes()[9];
    axis.m_JoyNum = 16;
    axis.m_Axis = 27;
    manager->GetAxes()[0].m_PositiveButton = 669;
    WriteFuzzSeed(folder, "far-joystick", WithFlags(0, ManagerBytes(*manager, kNoTransferFlags)));
    Object::DeleteInstance(manager);
}

void ExerciseAxes(InputManager& manager)
{
    manager.SetKeyPressed(kKeyMouse0, true);
    manager.SetJoystickAxisValue(3, 1, -0.75f);
    manager.UpdateAxes(0.25f);
    for (const InputAxis& axis : manager.GetAxes())
    {
        (void)manager.AxisValue(axis.GetName().c_str());
        (void)manager.ButtonPressedThisFrame(axis.GetName().c_str());
    }
    manager.ClearFrameInput();
}

TypeTree* s_ManagerTree = nullptr;
TypeTree* s_VersionOneTree = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterObjectModelClasses();
    RegisterClass_InputManager("Core");
    InitializeTypeRegistry();
    InitializeManagerContext();
    InitializeObjectSerialization();
    InputManager::InitializeClass();
    WriteFuzzSeedsAndExitWhenAsked(&WriteInputManagerSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    InputManager* manager = CreateObjectFromCode<InputManager>();
    s_ManagerTree = new TypeTree();
    GenerateTypeTree(*manager, *s_ManagerTree, kNoTransferFlags);
    s_VersionOneTree = new TypeTree(*s_ManagerTree);
    s_VersionOneTree->GetNode(0).m_Version = 1;
    Object::DeleteInstance(manager);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const TypeTree& tree = (data[0] & 2) != 0 ? *s_VersionOneTree : *s_ManagerTree;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    {
        InputManager* manager = CreateObjectFromCode<InputManager>();
        BytesCache cache(bytes);
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        manager->DispatchTransferSafeRead(reader);
        ExerciseAxes(*manager);
        Object::DeleteInstance(manager);
    }
    InputManager* plain = CreateObjectFromCode<InputManager>();
    BytesCache cache(bytes);
    StreamBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    plain->DispatchTransferRead(reader);
    ExerciseAxes(*plain);
    Object::DeleteInstance(plain);
    return 0;
}
