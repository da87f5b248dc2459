/*
 * Checks an indexed set, an object pool and the pools of lists kept per element type. Set tests
 * build a set from C strings, change it, and read it back through Contents, which compares each
 * element's recorded index with its real position. Pool tests compare object identity, since
 * getting the same object back is the point of a pool. All of them need the managed environment
 * that the fixture brings up first.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"

namespace
{
using managed::Ref;
using managed::String;
using StringRef = Ref<String>;
using StringSet = VeltoEngine::UI::IndexedSet<StringRef>;
using IntList = managed::Collections::Generic::List<int32_t>;

// Lookups pass strings made here, not the stored reference, so they succeed by value.
StringRef MakeText(const char* text)
{
    return String::Create(text);
}

// Uses Add, which raises on a duplicate, so the names in one list must differ.
Ref<StringSet> SetOf(const std::vector<const char*>& elements)
{
    Ref<StringSet> set = managed::New<StringSet>();
    for (const char* element : elements)
        set->Add(MakeText(element));
    return set;
}

// The elements in set order, each checked against its recorded index.
std::vector<std::string> Contents(StringSet& set)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < set.get_Count(); ++i)
    {
        StringRef element = set.get_Item(i);
        // Catches an index left stale by a move even when the order of the elements is right.
        EXPECT_EQ(set.IndexOf(element), i) << String::ToUTF8(element.Get()).c_str();
        out.push_back(String::ToUTF8(element.Get()).c_str());
    }
    return out;
}

class CollectionsTest : public ::testing::Test
{
protected:
    void SetUp() override { uitest::EnsureUIToolkitEnvironment(); }
};

TEST_F(CollectionsTest, RemovalMovesTheLastElementIntoTheGapAndKeepsEveryIndex)
{
    // Taking "b" out of a, b, c, d moves the last element, d, into index 1 and shortens the set to
    // a, d, c. Removing the last or the only element leaves nothing to move.
    const struct
    {
        const char* name;
        std::vector<const char*> start;
        const char* removed;
        std::vector<std::string> after;
    } cases[] = {
        {"middle", {"a", "b", "c", "d"}, "b", {"a", "d", "c"}},
        {"last", {"a", "b", "c", "d"}, "d", {"a", "b", "c"}},
        {"first", {"a", "b", "c"}, "a", {"c", "b"}},
        {"only", {"a"}, "a", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<StringSet> set = SetOf(c.start);
        EXPECT_TRUE(set->Remove(MakeText(c.removed)));
        EXPECT_EQ(Contents(*set), c.after);
        EXPECT_FALSE(set->Contains(MakeText(c.removed)));
        // An absent element has index -1, and a second Remove answers false.
        EXPECT_EQ(set->IndexOf(MakeText(c.removed)), -1);
        EXPECT_FALSE(set->Remove(MakeText(c.removed)));
    }
    Ref<StringSet> set = SetOf({"a", "b", "c", "d"});
    set->Remove(MakeText("b"));
    // The moved element's index went from 3 to 1, while c, which did not move, keeps 2.
    EXPECT_EQ(set->IndexOf(MakeText("d")), 1);
    EXPECT_EQ(set->IndexOf(MakeText("c")), 2);
}

TEST_F(CollectionsTest, AddingPresentElementsReplacingSortingAndFilteringKeepTheSetExact)
{
    Ref<StringSet> set = SetOf({"a", "b", "c"});
    // Elements are compared by value: an equal string is present.
    EXPECT_FALSE(set->AddUnique(MakeText("b")));
    // Add raises on a duplicate where AddUnique just answers false; both leave the set as it was.
    EXPECT_EQ(uitest::CallAndCatch([&] { set->Add(MakeText("c")); }), "System.ArgumentException: The element is already in the set.");
    EXPECT_EQ(Contents(*set), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(set->AddUnique(MakeText("e")));
    EXPECT_EQ(set->IndexOf(MakeText("e")), 3);

    // Replacing must drop the old element from the lookup as well as enter the new one at the same
    // index.
    set->set_Item(1, MakeText("x"));
    EXPECT_FALSE(set->Contains(MakeText("b")));
    EXPECT_EQ(set->IndexOf(MakeText("x")), 1);
    EXPECT_EQ(Contents(*set), (std::vector<std::string>{"a", "x", "c", "e"}));

    // The operands are swapped, which turns the ordinary comparison into a descending one.
    Ref<managed::Comparison<StringRef>> descending = managed::Comparison<StringRef>::Create(
        [](const StringRef& l, const StringRef& r) { return managed::Strings::Compare(r.Get(), l.Get()); });
    set->Sort(descending.Get());
    EXPECT_EQ(Contents(*set), (std::vector<std::string>{"x", "e", "c", "a"}));

    Ref<StringSet> five = SetOf({"a", "b", "c", "d", "e"});
    Ref<managed::Predicate<StringRef>> bOrD = managed::Predicate<StringRef>::Create(
        [](const StringRef& s) { return String::ToUTF8(s.Get()) == core::string("b") || String::ToUTF8(s.Get()) == core::string("d"); });
    // The result follows the move-last rule: b at index 1 is replaced by e, giving a, e, c, d;
    // then d, now the last, is simply dropped.
    five->RemoveAll(bOrD.Get());
    EXPECT_EQ(Contents(*five), (std::vector<std::string>{"a", "e", "c"}));

    Ref<managed::Array<StringRef>> array = managed::NewArray<StringRef>(4);
    // Three elements copied from index 1 fill slots 1 to 3 of the four and leave slot 0 null.
    five->CopyTo(array.Get(), 1);
    EXPECT_FALSE((*array)[0]);
    EXPECT_EQ(std::string(String::ToUTF8((*array)[3].Get()).c_str()), "c");

    five->Clear();
    EXPECT_EQ(five->get_Count(), 0);
    EXPECT_FALSE(five->Contains(MakeText("a")));
    EXPECT_FALSE(five->get_IsReadOnly());
}

TEST_F(CollectionsTest, InsertAndEnumerationAreRefused)
{
    Ref<StringSet> set = SetOf({"a"});
    EXPECT_EQ(uitest::CallAndCatch([&] { set->Insert(0, MakeText("b")); }),
              "System.NotSupportedException: An indexed set keeps its own order and cannot insert at a position: add the element, or replace the "
              "one at the index.");
    // rfind with position 0 is a prefix test: only the exception's type is fixed, not its message.
    EXPECT_EQ(uitest::CallAndCatch([&] { set->GetEnumerator(); }).rfind("System.NotImplementedException", 0), 0u);
    EXPECT_EQ(Contents(*set), (std::vector<std::string>{"a"}));
}

TEST_F(CollectionsTest, APoolCountsWhatItMadeAndHandsBackTheLastReleased)
{
    using Pool = VeltoEngine::UI::ObjectPool<IntList>;
    static int s_Gets = 0;
    static int s_Releases = 0;
    // Statics keep their values if the test is repeated in one process, so they are reset here.
    s_Gets = 0;
    s_Releases = 0;
    Ref<Pool> pool = managed::New<Pool>(Pool::ObjectAction::Create([](IntList*) { ++s_Gets; }).Get(),
                                        Pool::ObjectAction::Create([](IntList*) { ++s_Releases; }).Get());
    Ref<IntList> first = pool->Get();
    Ref<IntList> second = pool->Get();
    Ref<IntList> third = pool->Get();
    pool->Release(first.Get());
    pool->Release(second.Get());
    // Three objects made and two handed back leave 3 - 2 = 1 active. countAll counts objects
    // created, not calls to Get.
    EXPECT_EQ(pool->get_countAll(), 3);
    EXPECT_EQ(pool->get_countInactive(), 2);
    EXPECT_EQ(pool->get_countActive(), 1);
    EXPECT_EQ(s_Gets, 3);
    EXPECT_EQ(s_Releases, 2);

    // The pool is a stack: second was released last, so it comes out first. No object is made
    // until both are out again.
    EXPECT_EQ(pool->Get().Get(), second.Get());
    EXPECT_EQ(pool->Get().Get(), first.Get());
    EXPECT_EQ(pool->get_countAll(), 3);
    Ref<IntList> fourth = pool->Get();
    EXPECT_NE(fourth.Get(), third.Get());
    EXPECT_EQ(pool->get_countAll(), 4);
}

TEST_F(CollectionsTest, ADoubleReleaseIsLoggedOnceAndTheObjectIsHandedOutOnce)
{
    using Pool = VeltoEngine::UI::ObjectPool<IntList>;
    // Both actions may be null; getting and releasing then work without them.
    Ref<Pool> pool = managed::New<Pool>(nullptr, nullptr);
    Ref<IntList> o = pool->Get();
    uitest::ApiLogWatch log;
    pool->Release(o.Get());
    pool->Release(o.Get());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"error: Trying to release an object that has already been released to the pool."}));
    EXPECT_EQ(pool->get_countInactive(), 1);
    EXPECT_EQ(pool->Get().Get(), o.Get());
    // If the second release had been stored too, this Get would hand out the same object to a
    // second user.
    EXPECT_NE(pool->Get().Get(), o.Get());
}

TEST_F(CollectionsTest, AListComesBackFromItsPoolEmptyWithItsCapacity)
{
    using IntPool = VeltoEngine::UI::ListPool<int32_t>;
    Ref<IntList> list = IntPool::Get();
    for (int32_t i = 0; i < 9; ++i)
        list->Add(i);
    // Read after nine additions have made the list grow, so the later comparison shows that
    // clearing keeps the storage.
    const int32_t capacity = list->GetCapacity();
    IntPool::Release(list.Get());
    Ref<IntList> again = IntPool::Get();
    EXPECT_EQ(again.Get(), list.Get());
    EXPECT_EQ(again->GetCount(), 0);
    EXPECT_EQ(again->GetCapacity(), capacity);
    // Another element type has a pool of its own.
    Ref<managed::Collections::Generic::List<float>> floats = VeltoEngine::UI::ListPool<float>::Get();
    // The two list types are unrelated, so both are cast to the common base to compare identity.
    EXPECT_NE(static_cast<managed::Object*>(floats.Get()), static_cast<managed::Object*>(again.Get()));
    VeltoEngine::UI::ListPool<float>::Release(floats.Get());
    // These pools are reached through static calls and are not owned by the test, so what was
    // taken is given back.
    IntPool::Release(again.Get());
}
} // namespace
