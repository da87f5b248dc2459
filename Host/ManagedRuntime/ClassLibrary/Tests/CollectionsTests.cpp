/*
 * Checks the generic and non-generic collections for element order, growth, failure messages, null
 * handling and the way they appear to reflection. Contents are read back both through range-for,
 * which the generic helpers use, and through the boxed IEnumerator that ObjectItems walks, so the
 * two paths can be compared. A recurring theme is the version count: a change made while an
 * enumeration is open must make its next step raise kModified. The last tests call described
 * methods through Invoke and run the layout audit over a range of instantiations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/HashSet.h"
#include "Host/ManagedRuntime/ClassLibrary/NonGenericCollections.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using managed::New;
using managed::Ref;
using managed::String;
using managed::Collections::Generic::Dictionary;
using managed::Collections::Generic::HashSet;
using managed::Collections::Generic::List;
using managed::Collections::Generic::Queue;
using managed::Collections::Generic::Stack;
using managedtest::CatchManaged;

// The full text is compared, so List, Dictionary, Queue, Stack and HashSet must all raise exactly
// this message when an enumeration outlives a change.
const char* kModified = "System.InvalidOperationException: Collection was modified; enumeration operation may not execute.";

class CollectionsTest : public managedtest::ManagedTest
{
};

// Copies the elements in enumeration order. The vector's element type is what dereferencing
// begin() yields, so this compiles only for iterators that return values; a reference type cannot
// be a vector element.
template <class C> auto Items(const C& collection)
{
    std::vector<decltype(*collection.begin())> items;
    for (auto item : collection)
        items.push_back(item);
    return items;
}

// Null entries become "<null>", which keeps them distinct from empty strings in the expected
// lists.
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
    // Reads the object as raw bytes, so the offsets are checked against memory itself and not only
    // against what the class description claims. The array pointer at 16 takes 8 bytes, which puts
    // the count at 24 and the version at 28.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(list.Get());
    EXPECT_EQ(*reinterpret_cast<managed::Object* const*>(bytes + 16), list->GetBackingArray());
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes + 24), 2);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes + 28), list->GetVersion());

    // The constructed type keeps the open type's name, with `1 for its one type parameter, and
    // links back to the definition registered in the core image. The described offsets below must
    // agree with the raw reads above.
    const managed::Class* klass = List<int32_t>::StaticClass();
    EXPECT_STREQ(klass->GetName(), "List`1");
    EXPECT_STREQ(klass->GetNamespace(), "System.Collections.Generic");
    EXPECT_EQ(klass->GetImage(), managed::GetCorlibImage());
    EXPECT_EQ(klass->GetGenericDefinition(), managed::GetCorlibImage()->FindClass("System.Collections.Generic", "List`1"));
    EXPECT_EQ(klass->GetFields()[0]->GetOffset(), 16);
    EXPECT_EQ(klass->GetFields()[1]->GetOffset(), 24);
    EXPECT_EQ(klass->GetFields()[2]->GetOffset(), 28);
    EXPECT_TRUE(klass->IsSubclassOf(managed::IEnumerable::StaticClass()));
}

TEST_F(CollectionsTest, ListGrowsByDoublingAndCountsEveryChange)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    EXPECT_EQ(list->GetCapacity(), 0);
    std::vector<int32_t> capacities;
    // Tracked by hand from here on: each mutation must raise the version by exactly one, even when
    // it also reallocates the array, as the first, fifth and ninth Add do.
    int32_t version = list->GetVersion();
    for (int32_t i = 0; i < 9; ++i)
    {
        list->Add(i);
        capacities.push_back(list->GetCapacity());
        EXPECT_EQ(list->GetVersion(), ++version);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));

    // The unary plus turns each captureless lambda into a plain function pointer, giving the
    // initializer list a single element type. The steps share one list, so their order matters:
    // RemoveAt undoes the Insert, Remove needs a 5 to be present, and RemoveRange needs at least
    // two elements left.
    const auto changes = {+[](List<int32_t>& l) { l.Insert(0, 42); },     +[](List<int32_t>& l) { l.RemoveAt(0); },
                          +[](List<int32_t>& l) { l.SetItem(1, 5); },     +[](List<int32_t>& l) { EXPECT_TRUE(l.Remove(5)); },
                          +[](List<int32_t>& l) { l.Reverse(); },         +[](List<int32_t>& l) { l.Sort(); },
                          +[](List<int32_t>& l) { l.RemoveRange(0, 2); }, +[](List<int32_t>& l) { l.Clear(); }};
    for (auto change : changes)
    {
        change(*list);
        EXPECT_EQ(list->GetVersion(), ++version);
    }
    // Looking does not count.
    list->Contains(3);
    list->ToArray();
    EXPECT_EQ(list->GetVersion(), version);

    // Capacity may shrink, but not below the count. The list is empty here, so 2 is accepted; once
    // two elements are stored, 1 is refused.
    list->SetCapacity(2);
    EXPECT_EQ(list->GetCapacity(), 2);
    list->Add(1);
    list->Add(2);
    EXPECT_EQ(CatchManaged([&] { list->SetCapacity(1); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

TEST_F(CollectionsTest, EnumeratingAfterAChangeRaises)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    for (int32_t i = 0; i < 3; ++i)
        list->Add(i);

    // The Add itself succeeds and the loop fails afterwards, so the 9 stays in the list and shows
    // up in the expected contents further down.
    EXPECT_EQ(CatchManaged(
                  [&]
                  {
                      for (int32_t item : *list)
                          if (item == 1)
                              list->Add(9);
                  }),
              kModified);

    Ref<managed::Collections::Generic::IEnumerator<int32_t>> e = list->GetTypedEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetTypedCurrent(), 0);
    // Replacing an element counts as a change even though the count stays the same and the
    // enumerator has not reached that index yet.
    list->SetItem(2, 20);
    EXPECT_EQ(CatchManaged([&] { e->MoveNext(); }), kModified);

    // A fresh enumerator sees every element, then stops.
    e = list->GetTypedEnumerator();
    // Reads through the boxed GetCurrent this time, where the earlier checks used the typed
    // accessor. The contents combine both edits: 9 was appended and index 2 became 20.
    std::vector<int32_t> seen;
    while (e->MoveNext())
        seen.push_back(managed::Unbox<int32_t>(e->GetCurrent().Get()));
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 20, 9}));
    // Asking again after the end must keep answering false. Reset then returns to the position
    // before the first element, so MoveNext is needed before reading.
    EXPECT_FALSE(e->MoveNext());
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->GetTypedCurrent(), 0);
}

TEST_F(CollectionsTest, ListEditsAndSearches)
{
    Ref<List<Ref<String>>> list = New<List<Ref<String>>>();
    for (const char* text : {"b", "d", "a", "c"})
        list->Add(String::Create(text));
    // Index 4 equals the count, which makes this Insert an append; the next one at 0 shifts
    // everything up and shows that null is a valid element.
    list->Insert(4, String::Create("e"));
    list->Insert(0, nullptr);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"<null>", "b", "d", "a", "c", "e"}));

    // Equal texts are found, not only the same object.
    EXPECT_EQ(list->IndexOf(String::Create("a")), 3);
    EXPECT_EQ(list->IndexOf(nullptr), 0);
    EXPECT_FALSE(list->Contains(String::Create("z")));
    EXPECT_TRUE(list->Remove(nullptr));
    EXPECT_FALSE(list->Remove(String::Create("z")));

    list->Sort();
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    list->RemoveRange(1, 3);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "e"}));
    // The freed slots hold no references.
    EXPECT_FALSE((*list->GetBackingArray())[2]);

    // Source and destination are the same list, so the number of elements to copy has to be
    // settled before the count grows: two become four, not an endless run.
    list->AddRange(list.Get());
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "e", "a", "e"}));
    Ref<managed::Array<Ref<String>>> array = list->ToArray();
    EXPECT_EQ(array->GetLength(), 4);

    // With four elements, reading stops at index 3 while Insert still accepts 4. RemoveRange(3, 2)
    // has a valid start and count but together they reach 5, and that raises the plain
    // ArgumentException instead of the out-of-range one.
    EXPECT_EQ(CatchManaged([&] { list->GetItem(4); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    EXPECT_EQ(CatchManaged([&] { list->Insert(5, nullptr); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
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
    // The tens digits give 12 and 11, then 22 and 21, then 31 and 32. Within each pair the order
    // is that of the input, which an unstable sort could swap.
    list->Sort(byTens.Get());
    EXPECT_EQ(Items(*list), (std::vector<int32_t>{12, 11, 22, 21, 31, 32}));

    // A comparison that contradicts itself still gives every element once.
    Ref<managed::Comparison<int32_t>> liar = managed::Comparison<int32_t>::Create([](const int32_t&, const int32_t&) { return -1; });
    // Claiming that every element precedes every other breaks the strict ordering that std::sort
    // requires, so an implementation passing the comparison straight to it would have undefined
    // behaviour. No particular result order is promised, hence the copy is sorted before it is
    // compared.
    list->Sort(liar.Get());
    std::vector<int32_t> items = Items(*list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<int32_t>{11, 12, 21, 22, 31, 32}));

    // A failing comparison leaves the list as it was.
    const std::vector<int32_t> before = Items(*list);
    Ref<managed::Comparison<int32_t>> failing = managed::Comparison<int32_t>::Create(
        [](const int32_t& a, const int32_t&) -> int32_t
        {
            // Raises once 22 arrives as the left operand, possibly after other comparisons have
            // succeeded. The caller sees the sort's own message and not "no", and the list must
            // not show a partly sorted order.
            if (a == 22)
                managed::RaiseInvalidOperationException("no");
            return 0;
        });
    EXPECT_EQ(CatchManaged([&] { list->Sort(failing.Get()); }),
              "System.InvalidOperationException: Failed to compare two elements in the array.");
    EXPECT_EQ(Items(*list), before);
    // A null comparison is an error here and does not fall back to the default order that Sort()
    // uses.
    EXPECT_EQ(CatchManaged([&] { list->Sort(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
}

// A value type with a typed Equals and no operators, as the engine's vectors.
struct EquatablePoint
{
    MANAGED_STRUCT(EquatablePoint)

    int32_t x, y;
    // Stands in for operator==, which this type lacks; IndexOf and Contains in the test below
    // depend on it.
    bool Equals(EquatablePoint other) const { return x == other.x && y == other.y; }
    // Has to agree with Equals: points with the same x and y get the same hash, for example {1, 2}
    // gives 33. Different points may share a hash, as {0, 33} does.
    int32_t GetHashCode() const { return x * 31 + y; }
};

// Registers the namespace, name and image, then ties each field name to its member. A field added
// to the struct needs its own line here to be described.
void EquatablePoint::Describe(managed::ClassBuilder<EquatablePoint>& d)
{
    d.Name("ClassLibraryTests", "EquatablePoint", "ClassLibraryTests.dll");
    d.Field("x", &EquatablePoint::x, managed::kFieldPublic);
    d.Field("y", &EquatablePoint::y, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(EquatablePoint)

TEST_F(CollectionsTest, StructsWithoutOperatorsSearchThroughEqualsAndCannotSort)
{
    Ref<List<EquatablePoint>> list = New<List<EquatablePoint>>();
    list->Add({1, 2});
    list->Add({3, 4});
    // The argument is a separate copy, so finding it at index 1 proves comparison by content; {4,
    // 3} holds the same numbers swapped and must not match.
    EXPECT_EQ(list->IndexOf({3, 4}), 1);
    EXPECT_FALSE(list->Contains({4, 3}));
    // A type without an ordering still compiles with Sort and fails only when two elements are
    // compared. The lookup afterwards shows that the first element stayed in place.
    EXPECT_EQ(CatchManaged([&] { list->Sort(); }), "System.InvalidOperationException: Failed to compare two elements in the array.");
    EXPECT_EQ(list->IndexOf({1, 2}), 0);
}

using StringToInt = Dictionary<Ref<String>, int32_t>;

// Writes each entry as "key=value " in enumeration order. The space follows the last entry too, so
// expected strings end in one, while an empty dictionary gives "".
std::string Pairs(const StringToInt& dictionary)
{
    std::string text;
    for (const auto& pair : dictionary)
        text += std::string(String::ToUTF8(pair.key.Get()).c_str()) + "=" + std::to_string(pair.value) + " ";
    return text;
}

TEST_F(CollectionsTest, DictionaryEnumeratesInInsertionOrder)
{
    Ref<StringToInt> d = New<StringToInt>();
    // The keys are deliberately out of alphabetical order, so neither a sorted walk nor a chance
    // hash order is likely to pass as insertion order.
    const char* keys[] = {"zeta", "alpha", "mid", "beta", "omega", "k5", "k6", "k7", "k8"};
    for (int32_t i = 0; i < 9; ++i)
        d->Add(String::Create(keys[i]), i);
    EXPECT_EQ(Pairs(*d), "zeta=0 alpha=1 mid=2 beta=3 omega=4 k5=5 k6=6 k7=7 k8=8 ");
    EXPECT_EQ(d->GetCount(), 9);

    // Keys are found by value, not identity.
    EXPECT_EQ(d->GetItem(String::Create("mid")), 2);
    int32_t value = -1;
    EXPECT_TRUE(d->TryGetValue(String::Create("k8"), value));
    EXPECT_EQ(value, 8);
    // A failed lookup overwrites the output with the default, so the 8 from the previous call
    // becomes 0.
    EXPECT_FALSE(d->TryGetValue(String::Create("none"), value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(d->ContainsValue(4));

    // Replacing keeps the place; removals free slots that the next additions
    // fill, the most recently freed first.
    d->SetItem(String::Create("alpha"), 10);
    // Traced by slot: "mid" frees 2, then "omega" frees 4. "new1" takes 4, "new2" takes 2, and
    // "new3" finds no free slot and goes to the end at 9. Enumeration follows the slots, so
    // insertion order holds only until a removed slot is refilled.
    EXPECT_TRUE(d->Remove(String::Create("mid")));
    EXPECT_TRUE(d->Remove(String::Create("omega")));
    // The repeated removal must change nothing. If it released slot 4 a second time, two later
    // additions could land in the same place.
    EXPECT_FALSE(d->Remove(String::Create("omega")));
    d->Add(String::Create("new1"), 11);
    d->Add(String::Create("new2"), 12);
    d->Add(String::Create("new3"), 13);
    EXPECT_EQ(Pairs(*d), "zeta=0 alpha=10 new2=12 beta=3 new1=11 k5=5 k6=6 k7=7 k8=8 new3=13 ");
    EXPECT_EQ(d->GetCount(), 10);

    d->Clear();
    EXPECT_EQ(d->GetCount(), 0);
    EXPECT_EQ(Pairs(*d), "");
    d->Add(String::Create("again"), 1);
    EXPECT_EQ(Pairs(*d), "again=1 ");
}

TEST_F(CollectionsTest, DictionaryErrorsAndVersion)
{
    Ref<StringToInt> d = New<StringToInt>();
    d->Add(String::Create("a"), 1);
    // Add refuses an existing key, whereas SetItem replaces its value.
    EXPECT_EQ(CatchManaged([&] { d->Add(String::Create("a"), 2); }),
              "System.ArgumentException: An item with the same key has already been added.");
    EXPECT_EQ(CatchManaged([&] { d->GetItem(String::Create("b")); }),
              "System.Collections.Generic.KeyNotFoundException: The given key was not present in the dictionary.");
    // Null is refused as a key for lookups as well as additions; ContainsKey raises instead of
    // answering false.
    EXPECT_EQ(CatchManaged([&] { d->Add(nullptr, 2); }).rfind("System.ArgumentNullException", 0), 0u);
    EXPECT_EQ(CatchManaged([&] { d->ContainsKey(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);

    d->Add(String::Create("b"), 2);
    // Two entries leave the loop a step to take after the first removal. That removal does happen,
    // so only "b" remains afterwards.
    EXPECT_EQ(CatchManaged(
                  [&]
                  {
                      for (const auto& pair : *d)
                          d->Remove(pair.key);
                  }),
              kModified);
    // The enumerator now stands on the sole entry, so its next step would normally just return
    // false. Replacing the value must make it raise instead, which shows the version is checked
    // before the end is reported.
    auto e = d->GetTypedEnumerator();
    ASSERT_TRUE(e->MoveNext());
    d->SetItem(String::Create("b"), 3);
    EXPECT_EQ(CatchManaged([&] { e->MoveNext(); }), kModified);
    EXPECT_EQ(CatchManaged([] { New<StringToInt>(-1); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

TEST_F(CollectionsTest, DictionaryOfNumbersAndManyEntries)
{
    // Starts with a small capacity so that 1000 entries force repeated growth, after which the
    // remaining keys must still be found. The largest key, 999 * 7919 = 7911081, fits easily in 32
    // bits.
    Ref<Dictionary<int32_t, Ref<String>>> d = New<Dictionary<int32_t, Ref<String>>>(3);
    for (int32_t i = 0; i < 1000; ++i)
        d->Add(i * 7919, String::Create(std::to_string(i).c_str()));
    for (int32_t i = 0; i < 1000; i += 2)
        ASSERT_TRUE(d->Remove(i * 7919));
    EXPECT_EQ(d->GetCount(), 500);
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(d->ContainsKey(i * 7919), i % 2 == 1) << i;
    EXPECT_STREQ(String::ToUTF8(d->GetItem(999 * 7919).Get()).c_str(), "999");

    int32_t previous = -1;
    int32_t seen = 0;
    for (const auto& pair : *d)
    {
        // Keys rise with i, so ascending order equals insertion order. This holds because nothing
        // is added after the removals and no freed slot is refilled.
        EXPECT_GT(pair.key, previous); // insertion order of the remaining keys
        previous = pair.key;
        ++seen;
    }
    EXPECT_EQ(seen, 500);

    // Floating-point keys need care at two values. 0.0 and -0.0 compare equal but differ in their
    // bits, so both must hash alike; NaN differs from itself under ==, yet has to be found again
    // as a key.
    Ref<Dictionary<double, int32_t>> doubles = New<Dictionary<double, int32_t>>();
    doubles->Add(0.0, 1);
    EXPECT_TRUE(doubles->ContainsKey(-0.0));
    doubles->Add(std::nan(""), 2);
    EXPECT_EQ(doubles->GetItem(std::nan("")), 2);
}

// Walks the non-generic interface, where each element arrives as a boxed object. Unboxing to
// int32_t limits this helper to collections of that type.
std::vector<int32_t> ObjectItems(managed::IEnumerable* source)
{
    std::vector<int32_t> items;
    Ref<managed::IEnumerator> e = source->GetEnumerator();
    while (e->MoveNext())
        items.push_back(managed::Unbox<int32_t>(e->GetCurrent().Get()));
    return items;
}

// The non-generic list and table hold any object, as their generic stores
// do, and are enumerables through the interfaces they name.
TEST_F(CollectionsTest, ArrayListAndHashtableHoldObjectsAndEnumerateThem)
{
    using managed::Collections::ArrayList;
    using managed::Collections::Hashtable;
    const Ref<String> a = String::Create("a");
    const Ref<String> b = String::Create("b");
    Ref<ArrayList> list = New<ArrayList>();
    // Add returns the index it used. After the Insert the order is a, b, null, and removing a
    // leaves b and null; the null still counts as an element when enumerated below.
    EXPECT_EQ(list->Add(a.Get()), 0);
    EXPECT_EQ(list->Add(nullptr), 1);
    list->Insert(1, b.Get());
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->IndexOf(b.Get()), 1);
    EXPECT_EQ(list->get_Item(2).Get(), nullptr);
    list->Remove(a.Get());
    EXPECT_FALSE(list->Contains(a.Get()));
    EXPECT_EQ(list->get_Item(0).Get(), b.Get());
    Ref<managed::IEnumerator> items = list->GetEnumerator();
    int32_t seen = 0;
    while (items->MoveNext())
        ++seen;
    EXPECT_EQ(seen, 2);

    Ref<Hashtable> table = New<Hashtable>();
    table->Add(a.Get(), b.Get());
    EXPECT_EQ(table->get_Item(a.Get()).Get(), b.Get());
    // Differs from the generic dictionary, whose GetItem raises KeyNotFoundException for a missing
    // key.
    EXPECT_EQ(table->get_Item(b.Get()).Get(), nullptr) << "a missing key reads as null";
    EXPECT_EQ(CatchManaged([&] { table->Add(a.Get(), nullptr); }), "System.ArgumentException: An item with the same key has already been added.");
    // Setting an absent key adds it. The table then holds two entries, and removing a leaves one.
    table->set_Item(b.Get(), a.Get());
    EXPECT_TRUE(table->Contains(b.Get()));
    table->Remove(a.Get());
    EXPECT_EQ(table->get_Count(), 1);

    const managed::Class* enumerable = managed::IEnumerable::StaticClass();
    EXPECT_TRUE(ArrayList::StaticClass()->Implements(managed::IList::StaticClass()));
    EXPECT_TRUE(ArrayList::StaticClass()->Implements(enumerable));
    EXPECT_TRUE(Hashtable::StaticClass()->Implements(managed::IDictionary::StaticClass()));
    EXPECT_TRUE(Hashtable::StaticClass()->Implements(enumerable));
}

// The non-generic stack holds any object last in, first out, enumerates and
// copies from the top and refuses to pop or peek when empty.
TEST_F(CollectionsTest, TheObjectStackIsLastInFirstOutFromTheTop)
{
    const Ref<String> a = String::Create("a");
    const Ref<String> b = String::Create("b");
    // The qualified name is required, since plain Stack refers to the generic class through the
    // using declaration above.
    Ref<managed::Collections::Stack> stack = New<managed::Collections::Stack>();
    stack->Push(a.Get());
    stack->Push(nullptr);
    stack->Push(b.Get());
    EXPECT_EQ(stack->get_Count(), 3);
    EXPECT_TRUE(stack->Contains(nullptr));
    EXPECT_EQ(stack->Peek().Get(), b.Get());
    Ref<managed::Array<Ref<managed::Object>>> copy = stack->ToArray();
    ASSERT_EQ(copy->GetLength(), 3);
    // Index 0 is the top of the stack, so the copy runs b, null, a, in the order Pop would return
    // them.
    EXPECT_EQ((*copy)[0].Get(), b.Get());
    EXPECT_EQ((*copy)[2].Get(), a.Get());
    std::vector<managed::Object*> walked;
    Ref<managed::IEnumerator> items = stack->GetEnumerator();
    while (items->MoveNext())
        walked.push_back(items->GetCurrent().Get());
    EXPECT_EQ(walked, (std::vector<managed::Object*>{b.Get(), nullptr, a.Get()}));
    EXPECT_EQ(stack->Pop().Get(), b.Get());
    // A popped null is a stored element and not a sign of emptiness; an empty stack raises
    // instead.
    EXPECT_EQ(stack->Pop().Get(), nullptr);
    EXPECT_EQ(stack->Pop().Get(), a.Get());
    EXPECT_EQ(CatchManaged([&] { stack->Pop(); }), "System.InvalidOperationException: Stack empty.");
    EXPECT_EQ(CatchManaged([&] { stack->Peek(); }), "System.InvalidOperationException: Stack empty.");
    stack->Push(a.Get());
    stack->Clear();
    EXPECT_EQ(stack->get_Count(), 0);
    EXPECT_TRUE(managed::Collections::Stack::StaticClass()->Implements(managed::IEnumerable::StaticClass()));
    // Looking the type up by name must yield the very same class object, so the comparison is by
    // pointer.
    EXPECT_EQ(managed::FindClassByTypeName("System.Collections.Stack"), managed::Collections::Stack::StaticClass());
}

TEST_F(CollectionsTest, QueueIsFirstInFirstOut)
{
    Ref<Queue<int32_t>> q = New<Queue<int32_t>>();
    for (int32_t i = 1; i <= 3; ++i)
        q->Enqueue(i);
    EXPECT_EQ(q->Dequeue(), 1);
    // Wrap around the ring, then grow while wrapped.
    for (int32_t i = 4; i <= 8; ++i)
        q->Enqueue(i);
    // Seven elements remain after 1 has left. All three views, the iterator, the boxed enumerator
    // and ToArray, must start at the oldest element and not at the first slot of the storage.
    EXPECT_EQ(Items(*q), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ObjectItems(q.Get()), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
    Ref<managed::Array<int32_t>> array = q->ToArray();
    EXPECT_EQ(std::vector<int32_t>(array->begin(), array->end()), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(q->Peek(), 2);
    EXPECT_TRUE(q->Contains(8));
    int32_t item = 0;
    for (int32_t expected = 2; expected <= 8; ++expected)
    {
        // TryDequeue reports an empty queue by returning false, while Dequeue and Peek raise.
        ASSERT_TRUE(q->TryDequeue(item));
        EXPECT_EQ(item, expected);
    }
    EXPECT_FALSE(q->TryDequeue(item));
    EXPECT_EQ(CatchManaged([&] { q->Dequeue(); }), "System.InvalidOperationException: Queue empty.");
    EXPECT_EQ(CatchManaged([&] { q->Peek(); }), "System.InvalidOperationException: Queue empty.");

    q->Enqueue(1);
    EXPECT_EQ(CatchManaged(
                  [&]
                  {
                      // Every pass adds another element, so without the version check this loop
                      // would not reach an end.
                      for (int32_t value : *q)
                          q->Enqueue(value);
                  }),
              kModified);
}

TEST_F(CollectionsTest, StackIsLastInFirstOut)
{
    Ref<Stack<Ref<String>>> s = New<Stack<Ref<String>>>();
    for (const char* text : {"a", "b", "c", "d", "e"})
        s->Push(String::Create(text));
    std::string order;
    for (const Ref<String>& item : *s)
        order += String::ToUTF8(item.Get()).c_str();
    EXPECT_EQ(order, "edcba");
    EXPECT_STREQ(String::ToUTF8(s->Peek().Get()).c_str(), "e");
    EXPECT_STREQ(String::ToUTF8(s->Pop().Get()).c_str(), "e");
    // "e" has been popped, so index 0 of the array is the new top, "d".
    EXPECT_STREQ(String::ToUTF8((*s->ToArray())[0].Get()).c_str(), "d");
    EXPECT_TRUE(s->Contains(String::Create("a")));
    s->Clear();
    EXPECT_EQ(s->GetCount(), 0);
    Ref<String> popped;
    // TryPop answers false on an empty stack, where Pop raises.
    EXPECT_FALSE(s->TryPop(popped));
    EXPECT_EQ(CatchManaged([&] { s->Pop(); }), "System.InvalidOperationException: Stack empty.");

    Ref<Stack<int32_t>> numbers = New<Stack<int32_t>>();
    numbers->Push(1);
    numbers->Push(2);
    EXPECT_EQ(ObjectItems(numbers.Get()), (std::vector<int32_t>{2, 1}));
    // The enumerator has not moved yet when Push runs. It still raises, so the version is taken at
    // creation and not at the first step.
    auto e = numbers->GetTypedEnumerator();
    numbers->Push(3);
    EXPECT_EQ(CatchManaged([&] { e->MoveNext(); }), kModified);
}

TEST_F(CollectionsTest, HashSetKeepsOneOfEachInInsertionOrder)
{
    Ref<HashSet<Ref<String>>> set = New<HashSet<Ref<String>>>();
    std::string answers;
    for (const char* text : {"c", "a", "b", "a", "d"})
        answers += set->Add(String::Create(text)) ? "1" : "0";
    // One digit for each Add: the fourth text repeats "a" and is refused, which gives the single
    // 0.
    EXPECT_EQ(answers, "11101");
    EXPECT_EQ(set->GetCount(), 4);
    EXPECT_TRUE(set->Contains(String::Create("b")));
    // A removed element's slot is not reused: a later addition goes last,
    // and so does the removed element when it comes back.
    EXPECT_TRUE(set->Remove(String::Create("a")));
    EXPECT_FALSE(set->Remove(String::Create("a")));
    EXPECT_TRUE(set->Add(String::Create("e")));
    EXPECT_TRUE(set->Add(String::Create("a")));
    std::string order;
    for (const Ref<String>& item : *set)
        order += String::ToUTF8(item.Get()).c_str();
    // The set held c, a, b, d; removing "a" leaves c, b, d, and then "e" and the returning "a" go
    // last. The dictionary above would have put "e" in the freed slot.
    EXPECT_EQ(order, "cbdea");
    // Null is an ordinary element here, held at most once, unlike a dictionary key.
    EXPECT_FALSE(set->Contains(nullptr));
    EXPECT_TRUE(set->Add(nullptr));
    EXPECT_FALSE(set->Add(nullptr));
    EXPECT_TRUE(set->Remove(nullptr));
    set->Clear();
    EXPECT_EQ(set->GetCount(), 0);
    EXPECT_FALSE(set->Contains(String::Create("c")));

    // Many additions and removals: the packing keeps the order and finds
    // every element again.
    Ref<HashSet<int32_t>> numbers = New<HashSet<int32_t>>();
    for (int32_t i = 0; i < 200; ++i)
        numbers->Add(i);
    for (int32_t i = 0; i < 200; i += 2)
        EXPECT_TRUE(numbers->Remove(i));
    for (int32_t i = 200; i < 260; ++i)
        numbers->Add(i);
    // The 100 odd numbers below 200 come first, followed by the 60 later additions, which makes
    // the 160 counted below.
    std::vector<int32_t> expected;
    for (int32_t i = 1; i < 200; i += 2)
        expected.push_back(i);
    for (int32_t i = 200; i < 260; ++i)
        expected.push_back(i);
    EXPECT_EQ(Items(*numbers), expected);
    EXPECT_EQ(numbers->GetCount(), 160);
    // Order alone would not reveal a stale hash lookup, so each number is also searched for,
    // including the removed ones that must be absent.
    for (int32_t i = 0; i < 260; ++i)
        EXPECT_EQ(numbers->Contains(i), i >= 200 || i % 2 == 1) << i;
    EXPECT_EQ(ObjectItems(numbers.Get()).size(), 160u);
    auto e = numbers->GetTypedEnumerator();
    numbers->Add(-1);
    EXPECT_EQ(CatchManaged([&] { e->MoveNext(); }), kModified);
}

TEST_F(CollectionsTest, DescribedMethodsWorkThroughInvoke)
{
    Ref<List<Ref<String>>> list = New<List<Ref<String>>>();
    const managed::Class* klass = List<Ref<String>>::StaticClass();
    Ref<String> text = String::Create("x");
    // A reference argument is passed as the object pointer itself, whereas value arguments, as in
    // getArgs and tryArgs, are passed as the address of the value.
    void* addArgs[] = {text.Get()};
    Ref<managed::Exception> exception;
    managed::Invoke(klass->FindMethod("Add", 1), list.Get(), addArgs, &exception);
    EXPECT_FALSE(exception);
    EXPECT_EQ(list->GetCount(), 1);

    int32_t index = 3;
    void* getArgs[] = {&index};
    // Index 3 is outside the one-element list. Invoke does not let the exception escape: it
    // returns null and hands the exception over through the last argument.
    EXPECT_FALSE(managed::Invoke(klass->FindMethod("get_Item", 1), list.Get(), getArgs, &exception));
    ASSERT_TRUE(exception);
    EXPECT_STREQ(exception->GetClass()->GetFullName().c_str(), "System.ArgumentOutOfRangeException");

    Ref<Dictionary<int32_t, float>> d = New<Dictionary<int32_t, float>>();
    d->Add(7, 2.5f);
    int32_t key = 7;
    float value = 0;
    void* tryArgs[] = {&key, &value};
    const managed::Method* tryGet = Dictionary<int32_t, float>::StaticClass()->FindMethod("TryGetValue", 2);
    ASSERT_NE(tryGet, nullptr);
    EXPECT_TRUE(tryGet->GetParameterType(1).byRef);
    // The exception variable still holds the error from get_Item, so the check that follows also
    // proves that a successful Invoke clears it. The boxed result carries only the bool; the 2.5
    // is written straight into the local through the by-reference argument.
    Ref<managed::Object> found = managed::Invoke(tryGet, d.Get(), tryArgs, &exception);
    EXPECT_FALSE(exception);
    EXPECT_TRUE(managed::Unbox<bool>(found.Get()));
    EXPECT_EQ(value, 2.5f);
}

TEST_F(CollectionsTest, CollectionClassesPassTheLayoutAudit)
{
    // The instantiations mix reference and value elements of different widths, because field
    // offsets depend on size and alignment. KeyValuePair<int8_t, double>, for example, needs
    // padding between its one-byte key and the aligned value.
    const managed::Class* classes[] = {
        List<int32_t>::StaticClass(),
        List<Ref<String>>::StaticClass(),
        managed::Collections::Generic::CollectionEnumerator<List<int32_t>, int32_t>::StaticClass(),
        managed::Collections::Generic::CollectionEnumerator<List<double>, double>::StaticClass(),
        StringToInt::StaticClass(),
        Dictionary<int32_t, Ref<String>>::StaticClass(),
        managed::Collections::Generic::DictionaryEntry<int32_t, Ref<String>>::StaticClass(),
        managed::Collections::Generic::CollectionEnumerator<Dictionary<Ref<String>, int32_t>,
                                                            managed::Collections::Generic::KeyValuePair<Ref<String>, int32_t>>::StaticClass(),
        managed::Collections::Generic::KeyValuePair<int8_t, double>::StaticClass(),
        Queue<int32_t>::StaticClass(),
        Stack<Ref<String>>::StaticClass(),
        HashSet<Ref<String>>::StaticClass(),
        HashSet<int32_t>::StaticClass(),
        managed::Collections::Generic::CollectionEnumerator<Queue<int8_t>, int8_t>::StaticClass(),
    };
    for (const managed::Class* klass : classes)
    {
        // Created afresh for each class, so a failure message lists only that class's problems.
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << problems.c_str();
    }
}
} // namespace
