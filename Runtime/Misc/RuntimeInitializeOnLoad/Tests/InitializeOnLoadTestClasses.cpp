#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/RuntimeInitializeOnLoad/Tests/InitializeOnLoadTestSupport.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

namespace initonloadtests
{
void Probe::First()
{
    s_Journal.push_back("First");
}

void Probe::Second()
{
    s_Journal.push_back("Second");
}

void Probe::Throws()
{
    s_Journal.push_back("Throws");
    managed::RaiseInvalidOperationException("thrown while initialising");
}

void Probe::EditsTheLists()
{
    s_Journal.push_back("EditsTheLists");
    RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager();
    const int32_t second = manager->GetBeforeMethodExecutionOrders().back();
    for (RuntimeInitializeOnLoadManager::OrderList* list :
         {&manager->GetBeforeVeltoMethodExecutionOrders(), &manager->GetAfterVeltoMethodExecutionOrders(),
          &manager->GetBeforeMethodExecutionOrders(), &manager->GetAfterMethodExecutionOrders()})
        list->clear_dealloc();
    manager->GetBeforeMethodExecutionOrders().push_back(second);
}

void Probe::DropsTheRecords()
{
    s_Journal.push_back("DropsTheRecords");
    GetRuntimeInitializeOnLoadManager()->GetClassMethodInfos().clear_dealloc();
}

void Probe::TakesOne(int32_t)
{
    s_Journal.push_back("TakesOne");
}

void Probe::Instance()
{
    s_Journal.push_back("Instance");
}

void Probe::Describe(managed::ClassBuilder<Probe>& d)
{
    d.Name("Game", "Probe", kTestAssembly);
    d.Method<&Probe::First>("First");
    d.Method<&Probe::Second>("Second");
    d.Method<&Probe::Throws>("Throws");
    d.Method<&Probe::EditsTheLists>("EditsTheLists");
    d.Method<&Probe::DropsTheRecords>("DropsTheRecords");
    d.Method<&Probe::TakesOne>("TakesOne").Params({"value"});
    d.Method<&Probe::Instance>("Instance");
}
MANAGED_CLASS_DEFINE(Probe)

void BaseProbe::FromBase()
{
    Probe::s_Journal.push_back("FromBase");
}

void BaseProbe::Describe(managed::ClassBuilder<BaseProbe>& d)
{
    d.Name("Game", "BaseProbe", kTestAssembly);
    d.Method<&BaseProbe::FromBase>("FromBase");
}
MANAGED_CLASS_DEFINE(BaseProbe)

void Derived::Describe(managed::ClassBuilder<Derived>& d)
{
    d.Name("Game", "Derived", kTestAssembly);
}
MANAGED_CLASS_DEFINE(Derived)

void EngineStartup::Boot()
{
    Probe::s_Journal.push_back("Boot");
}

void EngineStartup::Describe(managed::ClassBuilder<EngineStartup>& d)
{
    d.Name("VeltoEngine", "EngineStartup", kTestAssembly);
    d.Method<&EngineStartup::Boot>("Boot");
}
MANAGED_CLASS_DEFINE(EngineStartup)

namespace
{
void RegisterInitOnLoadTestAssembly(managed::Image& image)
{
    image.Register<Probe>();
    image.Register<BaseProbe>();
    image.Register<Derived>();
    image.Register<EngineStartup>();
}

ScriptingClass FindInitOnLoadTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    const managed::Image* image = managed::FindImage(assemblyFileName);
    return image != nullptr ? image->FindClass(nameSpace, name) : nullptr;
}

// The test class look-up, for the program's life.
Seam<ScriptingClassLookupServices>::ScopedOverride& TestLookupSeam()
{
    static Seam<ScriptingClassLookupServices>::ScopedOverride s_LookupSeam;
    return s_LookupSeam;
}

class InitializeOnLoadTestEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        // No look-up outlives the runtime.
        TestLookupSeam().Install(ScriptingClassLookupServices{});
        managed::ShutdownRuntime();
    }
};
testing::Environment* const s_InitializeOnLoadTestEnvironment = testing::AddGlobalTestEnvironment(new InitializeOnLoadTestEnvironment);
} // namespace

void EnsureInitializeOnLoadTestEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly({kTestAssembly, &RegisterInitOnLoadTestAssembly});
        EnsureObjectModelForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(RuntimeInitializeOnLoadManager, "Core");
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        RegisterAwakeQueueIndices();
        return true;
    }();
    (void)ready;
    TestLookupSeam()->classFromAssembly = &FindInitOnLoadTestClass;
}

void InitializeOnLoadTest::SetUp()
{
    EnsureInitializeOnLoadTestEnvironment();
    InitializeManagerContext();
    Probe::s_Journal.clear();
    m_Manager = CreateObjectFromCode<RuntimeInitializeOnLoadManager>(kMemManager);
    for (const char* assembly : {kTestAssembly, "Missing.dll"})
        m_Manager->GetAssemblyNames().push_back(core::string(assembly));
    for (const char* nameSpace : {"Game", "VeltoEngine"})
        m_Manager->GetNamespaceNames().push_back(core::string(nameSpace));
    struct Record
    {
        int32_t assembly;
        int32_t nameSpace;
        const char* name;
        bool engine;
    };
    const Record records[] = {
        {0, 0, "Probe", false}, {0, 1, "EngineStartup", true}, {0, 0, "Missing", false}, {0, 0, "Derived", false}, {1, 0, "Probe", false}};
    for (const Record& record : records)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = record.assembly;
        info.m_NamespaceIndex = record.nameSpace;
        info.m_ClassName = record.name;
        info.m_IsVeltoClass = record.engine;
        m_Manager->GetClassInfos().push_back(info);
    }
}

void InitializeOnLoadTest::TearDown()
{
    Object::DeleteInstance(m_Manager);
    m_Manager = nullptr;
}

int32_t InitializeOnLoadTest::AddMethod(int32_t classIndex, const char* name)
{
    RuntimeInitializeOnLoadManager::ClassMethodInfo method;
    method.m_ClassIndex = classIndex;
    method.m_MethodName = name;
    auto& methods = m_Manager->GetClassMethodInfos();
    method.m_OrderNumber = static_cast<int32_t>(methods.size());
    methods.push_back(method);
    if (classIndex >= 0 && static_cast<size_t>(classIndex) < m_Manager->GetClassInfos().size())
    {
        RuntimeInitializeOnLoadManager::ClassInfo& info = m_Manager->GetClassInfos()[static_cast<size_t>(classIndex)];
        if (info.m_NumOfMethods++ == 0)
            info.m_MethodIndex = method.m_OrderNumber;
    }
    return method.m_OrderNumber;
}

RuntimeInitializeOnLoadManager::OrderList InitializeOnLoadTest::Orders(std::initializer_list<int32_t> indices)
{
    RuntimeInitializeOnLoadManager::OrderList list(kMemDynamicArray);
    for (int32_t index : indices)
        list.push_back(index);
    return list;
}
} // namespace initonloadtests
