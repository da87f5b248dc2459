/*
 * Checks the lookups that turn names into managed classes and methods: which text a miss logs and
 * when it stays silent, how nested paths and flags steer a search, and in what order module
 * namespaces are tried. It also fills and clears a table of common classes and methods, which runs
 * the registered domain reload callbacks too. Module lookups go through a replaceable service, so
 * one test puts in a recorder to see the questions asked. The recorder and the callbacks keep
 * their findings in namespace-scope variables, which their tests reset before use.
 */
#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
using ScriptingLookupTest = ScriptingTest;

TEST_F(ScriptingLookupTest, MissesReportTheirTextsAsErrorRecordsWithTheirLines)
{
    LogCapture log;
    EXPECT_EQ(FindScriptingClassOrLog(kTestAssembly, "Game", "Missing"), nullptr);
    EXPECT_EQ(FindScriptingMethod(kTestAssembly, "Game", "Walker", "Fly"), nullptr);
    EXPECT_EQ(FindCorlibClass("System", "Missing"), nullptr);
    EXPECT_EQ(FindCorlibMethod("System", "String", "Fly"), nullptr);

    // Listed in the order of the four calls above, since the records are compared by position.
    const struct
    {
        const char* message;
        int line;
    } expected[] = {
        {"Unable to find type [ScriptingTests.dll]Game.Missing", 126},
        {"Unable to find method Fly in [ScriptingTests.dll]Game.Walker", 143},
        {"Unable to find corlib type System.Missing", 151},
        {"Unable to find method Fly in corlib System.String", 160},
    };
    ASSERT_EQ(log.entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(log.entries[i].message, expected[i].message);
        EXPECT_EQ(log.entries[i].line, expected[i].line);
        EXPECT_EQ(log.entries[i].mode, 0x1u);
        EXPECT_EQ(log.entries[i].file, "");
        EXPECT_EQ(log.entries[i].rawStackTrace, "");
    }
}

TEST_F(ScriptingLookupTest, NestedPathsFindTheInnerClassAndMissSilentlyOrReported)
{
    LogCapture log;
    // A slash steps into a nested class. A miss at the second or third step gives null in silence;
    // the OrLog form reports it, with the whole path.
    EXPECT_EQ(FindScriptingClass(kTestAssembly, "Game", "Outer/Inner"), Inner::StaticClass());
    EXPECT_EQ(FindScriptingClass(kTestAssembly, "Game", "Outer/Missing"), nullptr);
    EXPECT_EQ(FindScriptingClass(kTestAssembly, "Game", "Outer/Inner/Deeper"), nullptr);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(FindScriptingClassOrLog(kTestAssembly, "Game", "Outer/Missing"), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "Unable to find type [ScriptingTests.dll]Game.Outer/Missing");
}

TEST_F(ScriptingLookupTest, MethodFlagsChooseAmongTheClassAndItsBases)
{
    ScriptingClass runner = Runner::StaticClass();
    // A count of -1 accepts any number of parameters, and the class's own method is found ahead of
    // the one in its base.
    ScriptingMethod ownJump = FindScriptingMethodByArgCount(runner, "Jump", -1);
    ASSERT_NE(ownJump, nullptr);
    EXPECT_EQ(GetScriptingMethodClass(ownJump), runner);

    // Runner's own Jump takes parameters, so asking for none passes over it and finds the one in
    // Walker.
    ScriptingMethod baseJump = FindScriptingMethodWithFlags(runner, "Jump", -1, kScriptingMethodNoParameters);
    ASSERT_NE(baseJump, nullptr);
    EXPECT_EQ(GetScriptingMethodClass(baseJump), Walker::StaticClass());

    // Land is inherited: it is found from Runner with no flags but not when the search is kept to
    // the class itself.
    EXPECT_EQ(FindScriptingMethodWithFlags(runner, "Land", -1, kScriptingMethodThisClassOnly), nullptr);
    EXPECT_NE(FindScriptingMethodWithFlags(runner, "Land", -1, 0), nullptr);
    EXPECT_EQ(FindScriptingMethodWithFlags(runner, "Jump", -1, kScriptingMethodStaticOnly), nullptr);
    EXPECT_NE(FindScriptingMethodWithFlags(Calls::StaticClass(), "Yes", 0, kScriptingMethodStaticOnly), nullptr);
    EXPECT_EQ(FindScriptingMethodWithFlags(Calls::StaticClass(), "Yes", 0, kScriptingMethodInstanceOnly), nullptr);
}

std::vector<std::string> s_AskedAssemblies;
std::vector<std::string> s_AskedNamespaces;
// Answers null to every question, which makes the search go on through its whole list of
// namespaces.
ScriptingClass RecordModuleLookup(const char* assembly, const char* nameSpace, const char* name)
{
    s_AskedAssemblies.emplace_back(assembly);
    s_AskedNamespaces.emplace_back(nameSpace);
    (void)name;
    return nullptr;
}

TEST_F(ScriptingLookupTest, ModuleClassesAreSoughtInTheModulesAssemblyInNamespaceOrder)
{
    s_AskedAssemblies.clear();
    s_AskedNamespaces.clear();
    Seam<ScriptingClassLookupServices>::ScopedOverride scriptingClassLookupServicesSeam(
        ScriptingClassLookupServices{.classFromAssembly = &RecordModuleLookup});
    EXPECT_EQ(FindScriptingClassInModules("Collision", "Physics"), nullptr);
    // Needed for the last check below: the recorder answers null to everything, so TestAsset could
    // not be found through it.
    EnsureScriptingTestEnvironment();

    // The module name Physics becomes one assembly name, asked for once per namespace, 14 times in
    // all.
    EXPECT_EQ(s_AskedAssemblies, std::vector<std::string>(14, "VeltoEngine.PhysicsModule.dll"));
    const std::vector<std::string> namespaces(kScriptingModuleNamespaces, kScriptingModuleNamespaces + 14);
    EXPECT_EQ(s_AskedNamespaces, namespaces);
    EXPECT_EQ(namespaces.front(), "VeltoEngine");
    EXPECT_EQ(namespaces.back(), "VeltoEngine.Experimental.VFX");
    EXPECT_EQ(FindScriptingClassInModules("TestAsset", "Tests"), EngineTestAsset::StaticClass());
}

TEST_F(ScriptingLookupTest, CommonClassesFillInTheirSlotsAndMissingOnesStayNull)
{
    CommonScriptingClasses table = {};
    LogCapture log;
    FillCommonScriptingClasses(table);

    // Reads the table as a row of pointers to pin where members lie. This works only while the
    // table holds nothing but pointer-sized members.
    auto slots = reinterpret_cast<const void* const*>(&table);
    EXPECT_EQ(slots[28], GetScriptingArrayClass(managed::ClassOf<float>::Get(), 1));
    EXPECT_EQ(slots[27], managed::ClassOf<float>::Get());
    EXPECT_EQ(slots[26], managed::ClassOf<managed::String>::Get());
    EXPECT_EQ(slots[13], managed::ClassOf<int32_t>::Get());
    ASSERT_NE(slots[30], nullptr);
    EXPECT_STREQ(GetScriptingMethodName(table.iEnumeratorMoveNext), "MoveNext");
    EXPECT_STREQ(GetScriptingMethodName(table.iEnumeratorCurrent), "get_Current");
    ASSERT_NE(table.iDisposableDispose, nullptr);
    EXPECT_STREQ(GetScriptingClassName(GetScriptingMethodClass(table.iDisposableDispose)), "IDisposable");
    EXPECT_EQ(slots[30], table.iEnumeratorMoveNext);
    EXPECT_EQ(slots[31], table.iEnumeratorCurrent);
    EXPECT_EQ(slots[32], table.iDisposableDispose);

    // The class library's non-generic collections fill their slots; no class
    // or method of the table is reported missing (records that other tests
    // registered report the engine classes these tests do not load).
    EXPECT_STREQ(GetScriptingClassName(table.hashtable), "Hashtable");
    EXPECT_STREQ(GetScriptingClassName(table.arrayList), "ArrayList");
    EXPECT_STREQ(GetScriptingClassName(table.iList), "IList");
    EXPECT_STREQ(GetScriptingClassName(table.iDictionary), "IDictionary");
    // This text belongs to the report of a missing corlib method; the loop after it uses rfind
    // from position 0 as a starts-with test for missing types.
    for (const LogCapture::Entry& entry : log.entries)
        EXPECT_EQ(entry.message.find("in corlib"), std::string::npos) << entry.message;
    for (const LogCapture::Entry& entry : log.entries)
        EXPECT_EQ(entry.message.rfind("Unable to find corlib type", 0), std::string::npos) << entry.message;

    ClearCommonScriptingClasses(table);
    // Slots 0 to 32 all have to be null after a clear, the three method slots included.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(slots[i], nullptr) << i;
}

int s_Fills = 0;
int s_Clears = 0;
void CountFill()
{
    ++s_Fills;
}
void CountClear()
{
    ++s_Clears;
}

TEST_F(ScriptingLookupTest, DomainCallbacksRegisterOnceAndRunOnFillAndClear)
{
    // Taken first because other code in the same process may have registered callbacks; only the
    // difference counts.
    const uint32_t fills = GetDomainReloadFillCallbackCount();
    const uint32_t clears = GetDomainReloadClearCallbackCount();
    RegisterDomainReloadCallbacks(&CountFill, &CountClear);
    // The same pair again is ignored, so each count rises by one and not by two.
    RegisterDomainReloadCallbacks(&CountFill, &CountClear);
    EXPECT_EQ(GetDomainReloadFillCallbackCount(), fills + 1);
    EXPECT_EQ(GetDomainReloadClearCallbackCount(), clears + 1);

    s_Fills = s_Clears = 0;
    CommonScriptingClasses table = {};
    FillCommonScriptingClasses(table);
    ClearCommonScriptingClasses(table);
    EXPECT_EQ(s_Fills, 1);
    EXPECT_EQ(s_Clears, 1);
}
} // namespace
} // namespace scriptingtest
