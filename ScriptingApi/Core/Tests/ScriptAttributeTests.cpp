/*
 * Declares script classes that differ in the attributes they carry, loads them as one managed
 * assembly, and checks what AttributeHelperEngine and the component-adding calls make of them. A
 * class gets its name and attributes in its Describe function, RegisterAttributeTestAssembly puts
 * it in the image, and the fixture loads that image before a test asks for a class. Three tests
 * only query types and attribute records. The other two add components to game objects, which
 * needs the rule tables, then the attribute caches, then the add rules; both put default rules
 * back before they destroy the caches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/ManagedAttributeCaches.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

// Script classes carrying the attributes, in "AttributeTests.dll".
class RequireOne : public ve::MonoBehaviour
{
    MANAGED_CLASS(RequireOne, ve::MonoBehaviour)
};
// Adds its own RequireComponent to the one on its base, so a walk from here up to MonoBehaviour
// meets two of them.
class RequireMore final : public RequireOne
{
    MANAGED_CLASS(RequireMore, RequireOne)
};
class SingleBase : public ve::MonoBehaviour
{
    MANAGED_CLASS(SingleBase, ve::MonoBehaviour)
};
// Repeats the DisallowMultipleComponent of its base, so a test can tell the most basic carrier
// from the nearest one. It has no execution order of its own and must be given the one of
// SingleBase.
class SingleDerived final : public SingleBase
{
    MANAGED_CLASS(SingleDerived, SingleBase)
};
class EditModeBase : public ve::MonoBehaviour
{
    MANAGED_CLASS(EditModeBase, ve::MonoBehaviour)
};
// Has the stronger edit mode attribute on top of a base with the weaker one, so the two possible
// answers of the edit mode check differ.
class AlwaysDerived final : public EditModeBase
{
    MANAGED_CLASS(AlwaysDerived, EditModeBase)
};
class AbstractRule : public ve::MonoBehaviour
{
    MANAGED_CLASS(AbstractRule, ve::MonoBehaviour)
};
// Menu placements and layout spaces as script classes write them.
class MenuPathOnly final : public ve::MonoBehaviour
{
    MANAGED_CLASS(MenuPathOnly, ve::MonoBehaviour)
};
class MenuWithOrder final : public ve::MonoBehaviour
{
    MANAGED_CLASS(MenuWithOrder, ve::MonoBehaviour)
};
class MenuWithSemicolon final : public ve::MonoBehaviour
{
    MANAGED_CLASS(MenuWithSemicolon, ve::MonoBehaviour)
};
class SpacedDefault final : public ve::MonoBehaviour
{
    MANAGED_CLASS(SpacedDefault, ve::MonoBehaviour)
};
class SpacedTall final : public ve::MonoBehaviour
{
    MANAGED_CLASS(SpacedTall, ve::MonoBehaviour)
};

void RequireOne::Describe(managed::ClassBuilder<RequireOne>& d)
{
    // The text holds three type names split by semicolons. The two empty fields at the end read
    // back as a null m_Type1 and m_Type2.
    d.Name("Game", "RequireOne", "AttributeTests.dll").Attribute<ve::RequireComponent>("Game.PlainScript;;");
}
MANAGED_CLASS_DEFINE(RequireOne)
void RequireMore::Describe(managed::ClassBuilder<RequireMore>& d)
{
    // HoverScript is required here and PlainScript by the base; the order in which the two are
    // gathered is part of what is tested.
    d.Name("Game", "RequireMore", "AttributeTests.dll")
        .Attribute<ve::RequireComponent>("Game.HoverScript")
        .Attribute<ve::DefaultExecutionOrder>("-100");
}
MANAGED_CLASS_DEFINE(RequireMore)
void SingleBase::Describe(managed::ClassBuilder<SingleBase>& d)
{
    // The order 25 stands on the base alone, so that SingleDerived can show it is inherited.
    d.Name("Game", "SingleBase", "AttributeTests.dll")
        .Attribute<ve::DisallowMultipleComponent>()
        .Attribute<ve::DefaultExecutionOrder>("25");
}
MANAGED_CLASS_DEFINE(SingleBase)
void SingleDerived::Describe(managed::ClassBuilder<SingleDerived>& d)
{
    d.Name("Game", "SingleDerived", "AttributeTests.dll").Attribute<ve::DisallowMultipleComponent>();
}
MANAGED_CLASS_DEFINE(SingleDerived)
void EditModeBase::Describe(managed::ClassBuilder<EditModeBase>& d)
{
    d.Name("Game", "EditModeBase", "AttributeTests.dll").Attribute<ve::ExecuteInEditMode>();
}
MANAGED_CLASS_DEFINE(EditModeBase)
void AlwaysDerived::Describe(managed::ClassBuilder<AlwaysDerived>& d)
{
    d.Name("Game", "AlwaysDerived", "AttributeTests.dll").Attribute<ve::ExecuteAlways>();
}
MANAGED_CLASS_DEFINE(AlwaysDerived)
void AbstractRule::Describe(managed::ClassBuilder<AbstractRule>& d)
{
    // This flag is what makes the class count as abstract when it is added to an object; the
    // refusal messages in the last test depend on it.
    d.Name("Game", "AbstractRule", "AttributeTests.dll").Flags(managed::kTypeAbstract);
}
MANAGED_CLASS_DEFINE(AbstractRule)
void MenuPathOnly::Describe(managed::ClassBuilder<MenuPathOnly>& d)
{
    // There is no order field, so the order reads back as 0.
    d.Name("Game", "MenuPathOnly", "AttributeTests.dll").Attribute<ve::AddComponentMenu>("Posing/Limb IK");
}
MANAGED_CLASS_DEFINE(MenuPathOnly)
void MenuWithOrder::Describe(managed::ClassBuilder<MenuWithOrder>& d)
{
    // The part after the semicolon is a number, so it is split off: path "Posing/Chain IK", order
    // -10.
    d.Name("Game", "MenuWithOrder", "AttributeTests.dll").Attribute<ve::AddComponentMenu>("Posing/Chain IK;-10");
}
MANAGED_CLASS_DEFINE(MenuWithOrder)
void MenuWithSemicolon::Describe(managed::ClassBuilder<MenuWithSemicolon>& d)
{
    // "B" is no number, so the semicolon belongs to the path, which stays "Posing/A;B" with order
    // 0.
    d.Name("Game", "MenuWithSemicolon", "AttributeTests.dll").Attribute<ve::AddComponentMenu>("Posing/A;B");
}
MANAGED_CLASS_DEFINE(MenuWithSemicolon)
void SpacedDefault::Describe(managed::ClassBuilder<SpacedDefault>& d)
{
    // Without an argument the height falls back to 8. The second attribute makes the lookup choose
    // by type among several on one class.
    d.Name("Game", "SpacedDefault", "AttributeTests.dll").Attribute<ve::LayoutSpaceAttribute>().Attribute<ve::ExtensionOfNativeClassAttribute>();
}
MANAGED_CLASS_DEFINE(SpacedDefault)
void SpacedTall::Describe(managed::ClassBuilder<SpacedTall>& d)
{
    d.Name("Game", "SpacedTall", "AttributeTests.dll").Attribute<ve::LayoutSpaceAttribute>("12.5");
}
MANAGED_CLASS_DEFINE(SpacedTall)

void RegisterAttributeTestAssembly(managed::Image& image)
{
    // A class declared above has to be listed here as well to be part of the loaded assembly.
    image.Register<RequireOne>();
    image.Register<RequireMore>();
    image.Register<SingleBase>();
    image.Register<SingleDerived>();
    image.Register<EditModeBase>();
    image.Register<AlwaysDerived>();
    image.Register<AbstractRule>();
    image.Register<MenuPathOnly>();
    image.Register<MenuWithOrder>();
    image.Register<MenuWithSemicolon>();
    image.Register<SpacedDefault>();
    image.Register<SpacedTall>();
}

// Adds the attribute assembly to the shared scripting fixture, with helpers that turn classes into
// the managed types the engine calls expect and back.
class ScriptAttributeTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // A local static is initialised once per process, so the assembly is loaded by the first
        // test only. The result is kept, so a failed load fails the setup of each later test too,
        // and their bodies don't run.
        static const bool loaded = managed::LoadAssembly({"AttributeTests.dll", &RegisterAttributeTestAssembly});
        ASSERT_TRUE(loaded);
    }

    // The result owns the type, so TypeOf(...).Get() is good only within the full expression that
    // uses it. The name hides the global TypeOf template inside the fixture, which is why the
    // tests write ::TypeOf<MonoBehaviour>().
    static Ref<managed::Type> TypeOf(const managed::Class* klass) { return managed::Type::Of(klass); }
    static std::vector<const managed::Class*> Classes(ve::AttributeHelperEngine::TypeArray* types)
    {
        // Empty slots are kept as null entries, so comparing the vectors also checks the length of
        // the array and the position of each type.
        std::vector<const managed::Class*> classes;
        for (int32_t i = 0; i < types->GetLength(); ++i)
            classes.push_back((*types)[i] ? (*types)[i]->GetTypeClass() : nullptr);
        return classes;
    }
};

// The result has two shapes. One attribute on a class directly below MonoBehaviour gives its three
// slots as they stand, empty ones included; attributes on several levels give a packed list
// without empty slots.
TEST_F(ScriptAttributeTest, RequiredComponentsKeepTheThreeSlotsOnlyForOneAttributeRightBelowTheScriptBase)
{
    Ref<ve::AttributeHelperEngine::TypeArray> slots =
        ve::AttributeHelperEngine::GetRequiredComponents(TypeOf(RequireOne::StaticClass()).Get());
    ASSERT_TRUE(slots);
    EXPECT_EQ(Classes(slots.Get()), (std::vector<const managed::Class*>{apitest::PlainScript::StaticClass(), nullptr, nullptr}));

    // Own requirements come before inherited ones: HoverScript from RequireMore, then PlainScript
    // from RequireOne. The two empty fields of the base are dropped, so the length is 2 and not 4.
    Ref<ve::AttributeHelperEngine::TypeArray> gathered =
        ve::AttributeHelperEngine::GetRequiredComponents(TypeOf(RequireMore::StaticClass()).Get());
    ASSERT_TRUE(gathered);
    EXPECT_EQ(Classes(gathered.Get()),
              (std::vector<const managed::Class*>{apitest::HoverScript::StaticClass(), apitest::PlainScript::StaticClass()}));

    // With nothing required the result is null and not an empty array, so a caller has to test it
    // before reading its length.
    EXPECT_FALSE(ve::AttributeHelperEngine::GetRequiredComponents(TypeOf(apitest::PlainScript::StaticClass()).Get()));
}

// The same record can be built from the argument text in the metadata or by a constructor call in
// code; both ways have to give the same values and defaults.
TEST_F(ScriptAttributeTest, RecordsStoreTheirArgumentsWhetherConstructedOrReadFromTheMetadata)
{
    using Helper = ve::AttributeHelperEngine;
    // One row for each form of menu text: no order, a numeric order, and a semicolon that is part
    // of the path.
    const struct
    {
        const managed::Class* klass;
        const char* path;
        int32_t order;
    } menus[] = {{MenuPathOnly::StaticClass(), "Posing/Limb IK", 0},
                 {MenuWithOrder::StaticClass(), "Posing/Chain IK", -10},
                 {MenuWithSemicolon::StaticClass(), "Posing/A;B", 0}};
    for (const auto& menu : menus)
    {
        Ref<ve::AddComponentMenu> read = Helper::FindAttributeOfType<ve::AddComponentMenu>(TypeOf(menu.klass).Get());
        // The record is dereferenced next, so a missing one must end the test here.
        ASSERT_TRUE(read) << menu.path;
        EXPECT_EQ(managed::String::ToUTF8(read->GetMenuPath().Get()), menu.path);
        EXPECT_EQ(read->GetOrder(), menu.order) << menu.path;
    }
    Ref<ve::AddComponentMenu> made = managed::New<ve::AddComponentMenu>(managed::String::Create("Posing/Look At").Get());
    EXPECT_EQ(made->GetOrder(), 0);
    EXPECT_EQ(managed::New<ve::AddComponentMenu>(managed::String::Create("Posing/Look At").Get(), 3)->GetOrder(), 3);

    // These heights have exact binary values, so they can be compared without a tolerance.
    EXPECT_EQ(Helper::FindAttributeOfType<ve::LayoutSpaceAttribute>(TypeOf(SpacedDefault::StaticClass()).Get())->GetHeight(), 8.0f);
    EXPECT_EQ(Helper::FindAttributeOfType<ve::LayoutSpaceAttribute>(TypeOf(SpacedTall::StaticClass()).Get())->GetHeight(), 12.5f);
    EXPECT_EQ(managed::New<ve::LayoutSpaceAttribute>()->GetHeight(), 8.0f);
    EXPECT_EQ(managed::New<ve::LayoutSpaceAttribute>(3.0f)->GetHeight(), 3.0f);
    EXPECT_TRUE(Helper::FindAttributeOfType<ve::ExtensionOfNativeClassAttribute>(TypeOf(SpacedDefault::StaticClass()).Get()));

    Ref<ve::RequireComponent> required = Helper::FindAttributeOfType<ve::RequireComponent>(TypeOf(RequireOne::StaticClass()).Get());
    ASSERT_TRUE(required);
    EXPECT_EQ(required->m_Type0->GetTypeClass(), apitest::PlainScript::StaticClass());
    EXPECT_FALSE(required->m_Type1);
    EXPECT_FALSE(required->m_Type2);
    // The constructor with two types leaves the third slot null, just as an empty field in the
    // text does.
    Ref<ve::RequireComponent> two = managed::New<ve::RequireComponent>(TypeOf(apitest::PlainScript::StaticClass()).Get(),
                                                                        TypeOf(apitest::HoverScript::StaticClass()).Get());
    EXPECT_EQ(two->m_Type1->GetTypeClass(), apitest::HoverScript::StaticClass());
    EXPECT_FALSE(two->m_Type2);
}

TEST_F(ScriptAttributeTest, WalksFindTheMostBasicSingleClassTheEditModeAndTheOrder)
{
    // The walk doesn't stop at the first carrier. SingleDerived has the attribute itself, yet the
    // answer is SingleBase, the carrier closest to MonoBehaviour.
    Ref<managed::Type> single =
        ve::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(SingleDerived::StaticClass()).Get());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetTypeClass(), SingleBase::StaticClass());
    // Neither RequireMore nor RequireOne has the attribute, so the walk ends with null.
    EXPECT_FALSE(ve::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(RequireMore::StaticClass()).Get()));

    // The result is a code: 2 for ExecuteAlways, 1 for ExecuteInEditMode, 0 for neither.
    // AlwaysDerived meets both on its way up, and its own attribute decides.
    EXPECT_EQ(ve::AttributeHelperEngine::CheckIsEditorScript(TypeOf(AlwaysDerived::StaticClass()).Get()), 2);
    EXPECT_EQ(ve::AttributeHelperEngine::CheckIsEditorScript(TypeOf(EditModeBase::StaticClass()).Get()), 1);
    EXPECT_EQ(ve::AttributeHelperEngine::CheckIsEditorScript(TypeOf(RequireOne::StaticClass()).Get()), 0);

    // An own order is used first (-100), then an inherited one (25), and 0 stands for no order on
    // any level.
    EXPECT_EQ(ve::AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOf(RequireMore::StaticClass()).Get()), -100);
    EXPECT_EQ(ve::AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOf(SingleDerived::StaticClass()).Get()), 25);
    EXPECT_EQ(ve::AttributeHelperEngine::GetDefaultExecutionOrderFor(TypeOf(RequireOne::StaticClass()).Get()), 0);
}

TEST_F(ScriptAttributeTest, ASecondScriptOfASingleInstanceClassIsRefusedWithItsMessage)
{
    Seam<ScriptComponentAddRules>::ScopedOverride scriptComponentAddRulesSeam;
    // No module registration or script manager start runs here: the engine's
    // own tables (script hosts take several instances) without module
    // requirements, and the attribute caches the script manager would make.
    BuildComponentRuleTables(nullptr, 0);
    CreateManagedAttributeCaches();
    InstallScriptComponentAddRules();
    // The first class is added and must be accepted; adding the second to the same object must
    // then fail with exactly this message.
    struct Case
    {
        const managed::Class* first;
        const managed::Class* second;
        std::string message;
    };
    // The message names the class asked for and the one found on the object. When they differ, a
    // second line names the single-instance class behind the refusal: a SingleDerived on the
    // object blocks a SingleBase, because the rule counts from SingleBase down.
    const Case cases[] = {
        {SingleBase::StaticClass(), SingleBase::StaticClass(),
         "Can't add 'SingleBase' to Holder because a 'SingleBase' is already added to the game object!"},
        {SingleDerived::StaticClass(), SingleBase::StaticClass(),
         "Can't add 'SingleBase' to Holder because a 'SingleDerived' is already added to the game object!\nA GameObject can only contain one "
         "'SingleBase' component."},
    };
    for (const Case& c : cases)
    {
        // A new object for each case keeps the scripts of the previous case from causing the
        // refusal.
        GameObject& holder = MakeGameObject("Holder");
        core::string error;
        Component* first = AddComponent(holder, ::TypeOf<MonoBehaviour>(), c.first, &error);
        ASSERT_NE(first, nullptr) << error.c_str();
        EXPECT_EQ(static_cast<MonoBehaviour*>(first)->GetClass(), c.first);
        // Counted after the first addition, so the check below proves that the refused one left
        // nothing behind.
        const size_t count = holder.GetComponentCount();
        EXPECT_EQ(AddComponent(holder, ::TypeOf<MonoBehaviour>(), c.second, &error), nullptr);
        EXPECT_EQ(std::string(error.c_str()), c.message);
        EXPECT_EQ(holder.GetComponentCount(), count);
    }
    // The counterpart: a class without the attribute on any level can be added twice, so the
    // refusals above come from the attribute and not from a general limit on scripts.
    GameObject& plain = MakeGameObject("Plain");
    core::string error;
    EXPECT_NE(AddComponent(plain, ::TypeOf<MonoBehaviour>(), RequireMore::StaticClass(), &error), nullptr) << error.c_str();
    EXPECT_NE(AddComponent(plain, ::TypeOf<MonoBehaviour>(), RequireMore::StaticClass(), &error), nullptr) << "no single-instance class";
    // Undone in the reverse order of the setup: default rules replace the installed ones first, so
    // those are no longer in force once the caches are gone.
    scriptComponentAddRulesSeam.Install(ScriptComponentAddRules());
    DestroyManagedAttributeCaches();
}

// A script asset listed with the script manager, named like its class; a
// null class leaves it without a cache, as a script still being built.
MonoScript& ListScript(const char* nameSpace, const char* className, const managed::Class* klass)
{
    // The caller has to delete the returned script; the manager is given only its instance ID.
    MonoScript* script = CreateObjectFromCode<MonoScript>();
    script->SetName(className);
    script->SetNameSpace(core::string(nameSpace));
    script->SetClassName(core::string(className));
    if (klass != nullptr)
        script->Rebuild(klass);
    GetScriptingManager()->AddScript(script->GetInstanceID());
    return *script;
}

TEST_F(ScriptAttributeTest, ScriptsAreFoundByNameAndAddedOnlyWhenTheirStatusAllows)
{
    Seam<ScriptComponentAddRules>::ScopedOverride scriptComponentAddRulesSeam;
    BuildComponentRuleTables(nullptr, 0);
    CreateManagedAttributeCaches();
    InstallScriptComponentAddRules();
    // One script for each status: usable, abstract, not derived from MonoBehaviour, and without a
    // class yet.
    MonoScript* scripts[] = {&ListScript("Game", "PlainScript", apitest::PlainScript::StaticClass()),
                             &ListScript("Game", "AbstractRule", AbstractRule::StaticClass()),
                             &ListScript("Game", "Data", apitest::Data::StaticClass()), &ListScript("Game", "Pending", nullptr)};
    struct Case
    {
        const char* name;
        std::string message; // empty: added
    };
    // A name works with or without its namespace, but a wrong namespace isn't ignored:
    // "Other.PlainScript" fails although a PlainScript is listed. When no script is found, the
    // message repeats the name as it was asked for.
    const Case cases[] = {
        {"Game.PlainScript", ""},
        {"PlainScript", ""},
        {"Other.PlainScript", "Can't add component because class 'Other.PlainScript' doesn't exist!"},
        {"AbstractRule", "Can't add script behaviour AbstractRule. The script class can't be abstract!"},
        {"Data", "Can't add script behaviour Data. The script needs to derive from MonoBehaviour!"},
        {"Pending", "Script Pending has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {"Nowhere", "Can't add component because class 'Nowhere' doesn't exist!"},
    };
    for (const Case& c : cases)
    {
        GameObject& holder = MakeGameObject("Holder");
        core::string error;
        Component* added = AddComponentByName(holder, c.name, &error);
        if (c.message.empty())
        {
            ASSERT_NE(added, nullptr) << c.name << ": " << error.c_str();
            // Both spellings have to lead to the same class.
            EXPECT_EQ(static_cast<MonoBehaviour*>(added)->GetClass(), apitest::PlainScript::StaticClass());
            continue;
        }
        EXPECT_EQ(added, nullptr) << c.name;
        EXPECT_EQ(std::string(error.c_str()), c.message);
        EXPECT_EQ(holder.GetComponentCount(), 1u) << "only the Transform";
    }
    // The status check sits in every addition of a script, not only by name.
    GameObject& holder = MakeGameObject("Holder");
    core::string error;
    // Here the class is passed directly, with no lookup by name, and the refusal has the same
    // text.
    EXPECT_EQ(AddComponent(holder, ::TypeOf<MonoBehaviour>(), AbstractRule::StaticClass(), &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add script behaviour AbstractRule. The script class can't be abstract!");

    for (MonoScript* script : scripts)
        Object::DeleteInstance(script);
    scriptComponentAddRulesSeam.Install(ScriptComponentAddRules());
    DestroyManagedAttributeCaches();
}
} // namespace
