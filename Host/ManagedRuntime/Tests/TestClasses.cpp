/*
 * Supplies the managed descriptions of the test classes: the names, fields, methods and flags by
 * which the runtime knows them, which may differ from the C++ side. Each Describe fills a
 * ClassBuilder for its own type, and RegisterTestClasses then adds the classes to an Image. The
 * generic holder is the exception: only its open definition is made and registered here, while its
 * instances are described in the header.
 */
#include "Host/ManagedRuntime/Tests/TestClasses.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

using namespace managed;

namespace managedtest
{

void TestEngineObject::Describe(ClassBuilder<TestEngineObject>& d)
{
    d.Name("ManagedTests", "EngineObject", kTestAssembly);
    d.Field("m_CachedPtr", &TestEngineObject::m_CachedPtr, kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestEngineObject)

void TestPlayer::Fail()
{
    RaiseInvalidOperationException("the player failed");
}

void TestPlayer::Describe(ClassBuilder<TestPlayer>& d)
{
    d.Name("ManagedTests", "Player", kTestAssembly).Serializable();
    // The private flag is managed metadata only: the C++ member is public, which lets this code
    // and the tests name it directly.
    d.Field("m_Health", &TestPlayer::m_Health, kFieldPrivate).SerializeField().FormerlySerializedAs("health");
    d.Field("m_Speed", &TestPlayer::m_Speed, kFieldPublic);
    d.Field("m_Name", &TestPlayer::m_Name, kFieldPublic);
    d.Field("m_Friend", &TestPlayer::m_Friend, kFieldPrivate);
    // Params names the arguments in order, so the list has to follow the C++ signature when that
    // changes.
    d.Method<&TestPlayer::Heal>("Heal").Params({"amount"});
    d.Method<&TestPlayer::Rename>("Rename").Params({"name"});
    d.Method<&TestPlayer::Twice>("Twice").Params({"value"});
    d.Method<&TestPlayer::Fail>("Fail");
}
MANAGED_CLASS_DEFINE(TestPlayer)

void TestVector::Describe(ClassBuilder<TestVector>& d)
{
    d.Name("ManagedTests", "Vector", kTestAssembly).Serializable();
    d.Field("x", &TestVector::x, kFieldPublic);
    d.Field("y", &TestVector::y, kFieldPublic);
    d.Field("z", &TestVector::z, kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestVector)

void TestEntry::Describe(ClassBuilder<TestEntry>& d)
{
    d.Name("ManagedTests", "Entry", kTestAssembly);
    d.Field("key", &TestEntry::key, kFieldPublic);
    d.Field("value", &TestEntry::value, kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestEntry)

void ITestShape::Describe(ClassBuilder<ITestShape>& d)
{
    d.Name("ManagedTests", "IShape", kTestAssembly);
    // Flagged abstract to match the pure virtual in C++; the implementation in TestSquare is
    // described as virtual without that flag.
    d.Method<&ITestShape::CountCorners>("CountCorners", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(ITestShape)

void TestSquareFields::Describe(ClassBuilder<TestSquareFields>& d)
{
    // The managed name is SquareBase, so a lookup by the C++ name would not match this
    // description.
    d.Name("ManagedTests", "SquareBase", kTestAssembly);
    d.Field("m_Side", &TestSquareFields::m_Side, kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestSquareFields)

void TestSquare::Describe(ClassBuilder<TestSquare>& d)
{
    d.Name("ManagedTests", "Square", kTestAssembly).Implements<ITestShape>();
    d.Method<&TestSquare::CountCorners>("CountCorners", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(TestSquare)

const Class* GetTestHolderDefinition()
{
    // The `1 suffix is the .NET way of writing one type parameter and has to agree with the count
    // passed last.
    return DefineGenericClass("ManagedTests", "Holder`1", kTestAssembly, 1);
}

void RegisterTestClasses(Image& image)
{
    image.Register<TestEngineObject>();
    image.Register<TestPlayer>();
    image.Register<TestVector>();
    image.Register<TestEntry>();
    image.Register<TestColor>();
    image.Register<ITestShape>();
    image.Register<TestSquareFields>();
    image.Register<TestSquare>();
    // A template is not itself a type, so the holder goes in through its definition rather than
    // through Register<T>.
    image.Register(GetTestHolderDefinition());
}

} // namespace managedtest

// An enum cannot have member functions, so its description belongs to the ClassOf specialization.
// That lives in namespace managed, which is why this definition stands outside managedtest.
void managed::ClassOf<managedtest::TestColor>::Describe(ClassBuilder<managedtest::TestColor>& d)
{
    d.Name("ManagedTests", "Color", managedtest::kTestAssembly);
}
MANAGED_ENUM_DEFINE(managedtest::TestColor)
