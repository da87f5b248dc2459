/*
 * Checks that reading settings of too old a version ends the process with status 1 and the logged
 * error, and that an installed override lets the read continue instead. The exit cases do all
 * their work inside the EXPECT_EXIT statement, so the hook, the manager table and the objects
 * exist only in the child process. Each case writes settings to bytes and reads those into a
 * second object.
 */
#include <cstdarg>
#include <cstdio>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/BuildSettings/Tests/BuildSettingsTestSupport.h"

using namespace buildsettingstests;

namespace
{
// Death tests see the child's standard error only.
bool BuildSettingsDeathStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

enum class Reader
{
    kBinary,
    kTypeConverting,
};

// Reads settings written with the version (the made default when null) as
// a file would, with the reader given.
void LoadSettingsOfVersion(const char* version, Reader readerKind)
{
    SetConsoleHook(BuildSettingsDeathStderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    EnsureBuildSettingsClassesForTests();
    InitializeManagerContext();
    BuildSettings* stored = CreateObjectFromCode<BuildSettings>(kMemManager);
    if (version != nullptr)
        stored->SetVersion(version);
    // Writing does not check the version, only reading does, so bytes with a refused version can
    // be made here.
    const std::vector<uint8_t> bytes = WriteSettings(*stored);
    TypeTree tree;
    GenerateTypeTree(*stored, tree, kNoTransferFlags);
    BuildSettings* loaded = CreateObjectFromCode<BuildSettings>(kMemManager);
    if (readerKind == Reader::kBinary)
        ReadSettings(bytes, *loaded);
    else
        SafeReadSettings(bytes, tree, *loaded);
    // Reached only when the version was accepted; the statement then returns without exiting and
    // EXPECT_EXIT fails.
    Object::DeleteInstance(loaded);
    Object::DeleteInstance(stored);
}

TEST(BuildSettingsDeathTest, DataOlderThanTheOldestCompatibleEngineEndsTheProcess)
{
    struct Case
    {
        const char* version;
        Reader reader;
    };
    // The null version keeps the made default "1.6.0". "5.0.0a0" lies just below the limit
    // "5.0.0a1", so it pins the boundary from the refused side.
    const Case cases[] = {
        {"4.9.9f1", Reader::kBinary}, {"4.9.9f1", Reader::kTypeConverting}, {nullptr, Reader::kBinary}, {"5.0.0a0", Reader::kBinary},
        {"", Reader::kBinary},
    };
    for (const Case& entry : cases)
        EXPECT_EXIT(LoadSettingsOfVersion(entry.version, entry.reader), testing::ExitedWithCode(1), "Incompatible build settings\\.")
            << (entry.version != nullptr ? entry.version : "(default)");
}

int s_Refusals = 0;

// With the refusal overridden (as a fuzz target has it) the refused version
// is reported there and the read goes on to the fields after it.
TEST(BuildSettingsDeathTest, AnOverriddenRefusalLetsTheReadGoOn)
{
    SetConsoleHook(BuildSettingsDeathStderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    EnsureBuildSettingsClassesForTests();
    InitializeManagerContext();
    // The counter is a global that outlives the test, so a repeated run in the same process has to
    // start again from zero.
    s_Refusals = 0;
    // The override holds a plain function pointer, which only a lambda without captures converts
    // to; that is why the count is a global and not a local.
    Seam<BuildSettingsVersionRefusal>::ScopedOverride refusal(BuildSettingsVersionRefusal{+[] { ++s_Refusals; }});
    BuildSettings* stored = CreateObjectFromCode<BuildSettings>(kMemManager);
    stored->SetVersion("4.9.9f1");
    dynamic_array<int32_t> apis(kMemManager);
    // The graphics APIs are the last field transferred, so getting 11 and 8 back shows that the
    // read went on to the end after the refusal.
    apis.push_back(11);
    apis.push_back(8);
    stored->SetGraphicsAPIs(apis);
    BuildSettings* loaded = CreateObjectFromCode<BuildSettings>(kMemManager);
    ReadSettings(WriteSettings(*stored), *loaded);
    EXPECT_EQ(s_Refusals, 1);
    ASSERT_EQ(loaded->GetGraphicsAPIs().size(), 2u);
    EXPECT_EQ(loaded->GetGraphicsAPIs()[0], 11);
    EXPECT_EQ(loaded->GetGraphicsAPIs()[1], 8);
    Object::DeleteInstance(loaded);
    Object::DeleteInstance(stored);
}

// Build settings stored with their scenes alone.
struct StoredScenesOnly
{
    // Gives the root of the stored tree the type name of the real class.
    static const char* GetTypeString() { return "BuildSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(scenes, "scenes"); }
    std::vector<core::string> scenes;
};

TEST(BuildSettingsDeathTest, StoredDataWithoutAVersionIsRefused)
{
    // A stored tree without "m_Version" leaves the made default, "1.6.0".
    auto load = []
    {
        SetConsoleHook(BuildSettingsDeathStderrHook, nullptr);
        SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
        EnsureBuildSettingsClassesForTests();
        InitializeManagerContext();
        StoredScenesOnly stored;
        stored.scenes.push_back(core::string("Assets/A.velto"));
        TypeTree tree;
        BuildTypeTree(stored, tree);
        BuildSettings* loaded = CreateObjectFromCode<BuildSettings>(kMemManager);
        // Only the type-converting reader can take these bytes, since it matches fields by the
        // stored tree; the plain binary reader would expect every field in turn.
        SafeReadSettings(WriteBinary(stored), tree, *loaded);
    };
    EXPECT_EXIT(load(), testing::ExitedWithCode(1), "Incompatible build settings\\.");
}
} // namespace
