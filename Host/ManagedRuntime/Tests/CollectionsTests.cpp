/*
 * Checks the managed generic list: its field offsets, growth, version counter, enumeration,
 * editing, searching and sorting. The version counter ties several tests together, because edits
 * raise it and an enumeration that finds it changed raises an exception. Items and Texts copy a
 * list into a plain vector for comparison, and CatchManaged turns a raised exception into text of
 * the form "class: message". The steps within a test build on one another, so a changed edit
 * shifts the contents that later lines expect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/List.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using managed::New;
using managed::Ref;
using managed::String;
using managed::Collections::Generic::List;
using managedtest::CatchManaged;

// Compared as a whole, so both the class and the exact wording of the message are fixed.
const char* kModified = "System.InvalidOperationException: Collection was modified; enumeration operation may not execute.";

class CollectionsTest : public managedtest::ManagedTest
{
};

template <class T> std::vector<T> Items(const List<T>& list)
{
    std::vector<T> items;
    for (T item : list)
        items.push_back(item);
    return items;
}

// Shows a null element as "<null>", so that it cannot be mistaken for an empty text.
std::vector<std::string> Texts(const List<Ref<String>>& list)
{
    std::vector<std::string> texts;
    for (const Ref<String>& item : list)
        texts.push_back(item ? String::ToUTF8(item.Get()).c_str() : "<null>");
    return texts;
}

TEST_F(CollectionsTest, ListKeepsTheEngineLayout)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    list->Add(7);
    list->Add(8);
    // Reads the object's raw bytes at fixed offsets and compares them with the accessors: the
    // backing array at 16, the count at 24, the version at 28. Two elements were added so that the
    // count is not zero.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(list.Get());
    EXPECT_EQ(*reinterpret_cast<managed::Object* const*>(bytes + 16), list->GetBackingArray());
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes + 24), 2);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes + 28), list->GetVersion());

    const managed::Class* klass = List<int32_t>::StaticClass();
    EXPECT_STREQ(klass->GetName(), "List`1");
    EXPECT_STREQ(klass->GetNamespace(), "System.Collections.Generic");
    EXPECT_EQ(klass->GetImage(), managed::GetCorlibImage());
    // The instantiation for int32_t must lead back to the same definition that a lookup by name
    // finds.
    EXPECT_EQ(klass->GetGenericDefinition(), managed::GetCorlibImage()->FindClass("System.Collections.Generic", "List`1"));
    // The order in which the fields are described matters here too, not just their offsets.
    EXPECT_EQ(klass->GetFields()[0]->GetOffset(), 16);
    EXPECT_EQ(klass->GetFields()[1]->GetOffset(), 24);
    EXPECT_EQ(klass->GetFields()[2]->GetOffset(), 28);
    EXPECT_TRUE(klass->IsSubclassOf(managed::Collections::IEnumerable::StaticClass()));
}

TEST_F(CollectionsTest, ListGrowsByDoublingAndCountsEveryChange)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    EXPECT_EQ(list->GetCapacity(), 0);
    std::vector<int32_t> capacities;
    // Only differences from this value are checked, so the counter may start anywhere.
    int32_t version = list->GetVersion();
    for (int32_t i = 0; i < 9; ++i)
    {
        list->Add(i);
        capacities.push_back(list->GetCapacity());
        EXPECT_EQ(list->GetVersion(), ++version);
    }
    // The first Add gives room for 4; the fifth element doubles it to 8 and the ninth to 16.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));

    // Each change works on what the previous one left: SetItem(1, 5) makes sure that Remove(5)
    // finds something. The unary plus turns the lambdas into plain function pointers, which gives
    // the list one element type.
    const auto changes = {+[](List<int32_t>& l) { l.Insert(0, 42); },     +[](List<int32_t>& l) { l.RemoveAt(0); },
                          +[](List<int32_t>& l) { l.SetItem(1, 5); },     +[](List<int32_t>& l) { EXPECT_TRUE(l.Remove(5)); },
                          +[](List<int32_t>& l) { l.Reverse(); },         +[](List<int32_t>& l) { l.Sort(); },
                          +[](List<int32_t>& l) { l.RemoveRange(0, 2); }, +[](List<int32_t>& l) { l.Clear(); }};
    for (auto change : changes)
    {
        change(*list);
        // One step per call, however many elements it touched: Sort, Reverse and RemoveRange count
        // once like the others.
        EXPECT_EQ(list->GetVersion(), ++version);
    }
    // Looking does not count.
    list->Contains(3);
    list->ToArray();
    EXPECT_EQ(list->GetVersion(), version);

    // The list is empty after Clear, so the capacity can go below the 16 reached before.
    list->SetCapacity(2);
    EXPECT_EQ(list->GetCapacity(), 2);
    list->Add(1);
    list->Add(2);
    // Two elements do not fit into a capacity of 1. Here rfind with position 0 tests for a prefix,
    // which leaves the message text open.
    EXPECT_EQ(CatchManaged([&] { list->SetCapacity(1); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

TEST_F(CollectionsTest, EnumeratingAfterAChangeRaises)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    for (int32_t i = 0; i < 3; ++i)
        list->Add(i);

    // The Add itself succeeds and the next step of the loop raises, so the list holds 0, 1, 2, 9
    // from here on.
    EXPECT_EQ(CatchManaged(
                  [&]
                  {
                      for (int32_t item : *list)
                          if (item == 1)
                              list->Add(9);
                  }),
              kModified);

    Ref<managed::Collections::Generic::IEnumerator<int32_t>> e = list->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetCurrent(), 0);
    // Replacing an element leaves the count alone, so only the version can give this change away.
    list->SetItem(2, 20);
    EXPECT_EQ(CatchManaged([&] { e->MoveNext(); }), kModified);

    // A fresh enumerator sees every element, then stops.
    e = list->GetEnumerator();
    std::vector<int32_t> seen;
    while (e->MoveNext())
        seen.push_back(managed::Unbox<int32_t>(e->GetCurrentObject().Get()));
    // The 20 comes from SetItem and the 9 from the loop that raised. The values are read through
    // GetCurrentObject, which covers the boxed form.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 20, 9}));
    EXPECT_FALSE(e->MoveNext());
    // The list has not changed since this enumerator was made, so it may start over.
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetCurrent(), 0);
}

TEST_F(CollectionsTest, ListEditsAndSearches)
{
    Ref<List<Ref<String>>> list = New<List<Ref<String>>>();
    for (const char* text : {"b", "d", "a", "c"})
        list->Add(String::Create(text));
    // Index 4 equals the count, which is allowed and appends.
    list->Insert(4, String::Create("e"));
    list->Insert(0, nullptr);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"<null>", "b", "d", "a", "c", "e"}));

    // Equal texts are found, not only the same object.
    EXPECT_EQ(list->IndexOf(String::Create("a")), 3);
    EXPECT_EQ(list->IndexOf(nullptr), 0);
    EXPECT_FALSE(list->Contains(String::Create("z")));
    // Takes out the null element, so the Sort below sees texts only.
    EXPECT_TRUE(list->Remove(nullptr));
    EXPECT_FALSE(list->Remove(String::Create("z")));

    list->Sort();
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Removes three elements from index 1 on: b, c and d.
    list->RemoveRange(1, 3);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "e"}));
    // The freed slots hold no references.
    EXPECT_FALSE((*list->GetBackingArray())[2]);

    // The list is its own source. It must add the two elements it had at the start and not go on
    // reading those it has just added.
    list->AddRange(list.Get());
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "e", "a", "e"}));
    Ref<managed::Array<Ref<String>>> array = list->ToArray();
    EXPECT_EQ(array->GetLength(), 4);

    // Index 4 equals the count: too large for GetItem, though Insert would take it. That is why
    // Insert is tried with 5.
    EXPECT_EQ(CatchManaged([&] { list->GetItem(4); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    EXPECT_EQ(CatchManaged([&] { list->Insert(5, nullptr); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    // Start and count are each within bounds, but 3 + 2 goes past the 4 elements, which raises
    // ArgumentException and not the out-of-range one.
    EXPECT_EQ(CatchManaged([&] { list->RemoveRange(3, 2); }).rfind("System.ArgumentException", 0), 0u);
    EXPECT_EQ(CatchManaged([&] { list->AddRange(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    EXPECT_EQ(CatchManaged([] { New<List<int32_t>>(-1); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

TEST_F(CollectionsTest, SortWithAComparisonIsStableAndSafe)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    for (int32_t value : {31, 12, 22, 11, 32, 21})
        list->Add(value);
    // By tens only: equal keys keep their order.
    Ref<managed::Comparison<int32_t>> byTens =
        managed::Comparison<int32_t>::Create([](const int32_t& a, const int32_t& b) { return a / 10 - b / 10; });
    list->Sort(byTens.Get());
    // 12 stays before 11 and 22 before 21, as in the input, because their tens are equal.
    EXPECT_EQ(Items(*list), (std::vector<int32_t>{12, 11, 22, 21, 31, 32}));

    // A comparison that contradicts itself still gives every element once.
    Ref<managed::Comparison<int32_t>> liar = managed::Comparison<int32_t>::Create([](const int32_t&, const int32_t&) { return -1; });
    list->Sort(liar.Get());
    std::vector<int32_t> items = Items(*list);
    // The order after such a sort is not fixed, so the copy is sorted and only the set of elements
    // is compared.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<int32_t>{11, 12, 21, 22, 31, 32}));

    // A failing comparison leaves the list as it was.
    const std::vector<int32_t> before = Items(*list);
    // Raises only when 22 is the first argument, so the sort fails once it is under way. The
    // caller sees the sort's own message, not "no".
    Ref<managed::Comparison<int32_t>> failing = managed::Comparison<int32_t>::Create(
        [](const int32_t& a, const int32_t&) -> int32_t
        {
            if (a == 22)
                managed::RaiseInvalidOperationException("no");
            return 0;
        });
    EXPECT_EQ(CatchManaged([&] { list->Sort(failing.Get()); }),
              "System.InvalidOperationException: Failed to compare two elements in the array.");
    EXPECT_EQ(Items(*list), before);
    EXPECT_EQ(CatchManaged([&] { list->Sort(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
}

TEST_F(CollectionsTest, CollectionClassesPassTheLayoutAudit)
{
    // Element types of different size and kind, a 32-bit integer, a reference and a double, since
    // the layout is set for each instantiation.
    const managed::Class* classes[] = {
        List<int32_t>::StaticClass(),
        List<Ref<String>>::StaticClass(),
        managed::Collections::Generic::ListEnumerator<int32_t>::StaticClass(),
        managed::Collections::Generic::ListEnumerator<double>::StaticClass(),
    };
    for (const managed::Class* klass : classes)
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << problems.c_str();
    }
}
} // namespace
