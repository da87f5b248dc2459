#pragma once

#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashMapFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

// The transfers of the engine's containers. Every container is a field node
// named after the field ("vector" for arrays, "map" for maps, "set" for sets,
// "string" for strings) holding one array node "Array": its "size" ("int")
// and one "data" element ("pair" with "first" and "second" for maps), followed
// by an alignment point. Binary form: 32-bit count, the elements, padding to 4.
//
// ContainerTransferTraits<C> is what the transfer kinds need of a container:
// - Element: the value read as one "data" element;
// - kIsResizable: the container is resized to the count and its elements read
//   in place; otherwise it is cleared and each element read is inserted;
// - kIsContiguous: Data() gives the elements as one run (read and written as
//   one block when they are basic values);
// - Size, ResizeForRead / Clear and Insert, Data, and ForEach (calls f with an
//   lvalue for each element in order, a KeyValueRef for map entries).

// A map entry as one "pair" element.
template <class Key, class Value> struct KeyValueRef
{
    Key& first;
    Value& second;
};

template <class First, class Second> struct PairSerializeTraits
{
    static const char* GetTypeString(const void* = nullptr) { return "pair"; }
    template <class Pair, class TransferFunction> static void Transfer(Pair& data, TransferFunction& transfer)
    {
        transfer.Transfer(const_cast<First&>(data.first), "first");
        transfer.Transfer(data.second, "second");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<First>::kMightContainPPtr || SerializeTraits<Second>::kMightContainPPtr;
    static constexpr size_t kMinimumBinarySize = SerializeTraits<First>::kMinimumBinarySize + SerializeTraits<Second>::kMinimumBinarySize;
};

template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>> : PairSerializeTraits<std::remove_const_t<First>, Second>
{
};
template <class Key, class Value> struct SerializeTraits<KeyValueRef<Key, Value>> : PairSerializeTraits<Key, Value>
{
};

template <class C> struct ContainerTransferTraits;

template <class T, size_t Align> struct ContainerTransferTraits<dynamic_array<T, Align>>
{
    using Container = dynamic_array<T, Align>;
    using Element = T;
    static constexpr bool kIsResizable = true;
    static constexpr bool kIsContiguous = true;
    static size_t Size(const Container& c) { return c.size(); }
    static void ResizeForRead(Container& c, size_t count) { c.resize_initialized(count); }
    static T* Data(Container& c) { return c.data(); }
    template <class F> static void ForEach(Container& c, F&& f)
    {
        for (T& element : c)
            f(element);
    }
};

template <class T, class Allocator> struct ContainerTransferTraits<std::vector<T, Allocator>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element references; use dynamic_array<bool>");
    using Container = std::vector<T, Allocator>;
    using Element = T;
    static constexpr bool kIsResizable = true;
    static constexpr bool kIsContiguous = true;
    static size_t Size(const Container& c) { return c.size(); }
    static void ResizeForRead(Container& c, size_t count) { c.resize(count); }
    static T* Data(Container& c) { return c.data(); }
    template <class F> static void ForEach(Container& c, F&& f)
    {
        for (T& element : c)
            f(element);
    }
};

template <> struct ContainerTransferTraits<core::string>
{
    using Element = char;
    static constexpr bool kIsResizable = true;
    static constexpr bool kIsContiguous = true;
    static size_t Size(const core::string& c) { return c.size(); }
    static void ResizeForRead(core::string& c, size_t count) { c.resize(count); }
    static char* Data(core::string& c) { return c.data(); }
    template <class F> static void ForEach(core::string& c, F&& f)
    {
        for (size_t i = 0; i < c.size(); ++i)
            f(c[i]);
    }
};

// Ordered maps (std::map and std::multimap).
template <class Map> struct OrderedMapTransferTraits
{
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;
    using Element = std::pair<Key, Value>;
    static constexpr bool kIsResizable = false;
    static constexpr bool kIsContiguous = false;
    static size_t Size(const Map& c) { return c.size(); }
    static void Clear(Map& c) { c.clear(); }
    static void Insert(Map& c, Element&& element) { c.insert(std::move(element)); }
    template <class F> static void ForEach(Map& c, F&& f)
    {
        for (auto& entry : c)
        {
            KeyValueRef<Key, Value> ref{const_cast<Key&>(entry.first), entry.second};
            f(ref);
        }
    }
};

template <class K, class V, class Compare, class Allocator>
struct ContainerTransferTraits<std::map<K, V, Compare, Allocator>> : OrderedMapTransferTraits<std::map<K, V, Compare, Allocator>>
{
};
template <class K, class V, class Compare, class Allocator>
struct ContainerTransferTraits<std::multimap<K, V, Compare, Allocator>> : OrderedMapTransferTraits<std::multimap<K, V, Compare, Allocator>>
{
};

// Ordered sets (std::set and std::multiset).
template <class Set> struct OrderedSetTransferTraits
{
    using Element = typename Set::key_type;
    static constexpr bool kIsResizable = false;
    static constexpr bool kIsContiguous = false;
    static size_t Size(const Set& c) { return c.size(); }
    static void Clear(Set& c) { c.clear(); }
    static void Insert(Set& c, Element&& element) { c.insert(std::move(element)); }
    template <class F> static void ForEach(Set& c, F&& f)
    {
        for (const Element& element : c)
            f(const_cast<Element&>(element));
    }
};

template <class K, class Compare, class Allocator>
struct ContainerTransferTraits<std::set<K, Compare, Allocator>> : OrderedSetTransferTraits<std::set<K, Compare, Allocator>>
{
};
template <class K, class Compare, class Allocator>
struct ContainerTransferTraits<std::multiset<K, Compare, Allocator>> : OrderedSetTransferTraits<std::multiset<K, Compare, Allocator>>
{
};

template <class K, class V, class Hasher, class Equal> struct ContainerTransferTraits<HashMap<K, V, Hasher, Equal>>
{
    using Container = HashMap<K, V, Hasher, Equal>;
    using Element = std::pair<K, V>;
    static constexpr bool kIsResizable = false;
    static constexpr bool kIsContiguous = false;
    static size_t Size(const Container& c) { return c.size(); }
    static void Clear(Container& c) { c.Clear(); }
    static void Insert(Container& c, Element&& element) { c.Insert(element.first, std::move(element.second)); }
    template <class F> static void ForEach(Container& c, F&& f)
    {
        for (auto& bucket : c)
        {
            KeyValueRef<K, V> ref{const_cast<K&>(bucket.key), bucket.value};
            f(ref);
        }
    }
};

template <class K, class Hasher, class Equal> struct ContainerTransferTraits<HashSet<K, Hasher, Equal>>
{
    using Container = HashSet<K, Hasher, Equal>;
    using Element = K;
    static constexpr bool kIsResizable = false;
    static constexpr bool kIsContiguous = false;
    static size_t Size(const Container& c) { return c.size(); }
    static void Clear(Container& c) { c.Clear(); }
    static void Insert(Container& c, Element&& element) { c.Insert(element); }
    template <class F> static void ForEach(Container& c, F&& f)
    {
        for (const K& key : c)
            f(const_cast<K&>(key));
    }
};

// The field-level traits of the containers: the field node, the "Array" in it
// and the alignment point after it.
template <class C, const char* const* TypeName> struct ContainerSerializeTraits
{
    using Element = typename ContainerTransferTraits<C>::Element;
    static const char* GetTypeString(const void* = nullptr) { return *TypeName; }
    template <class TransferFunction> static void Transfer(C& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoFieldMetaFlags);
        transfer.Align();
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<Element>::kMightContainPPtr;
    static constexpr size_t kMinimumBinarySize = 4;
};

inline constexpr const char* kVectorTypeName = "vector";
inline constexpr const char* kMapTypeName = "map";
inline constexpr const char* kSetTypeName = "set";

template <class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>> : ContainerSerializeTraits<dynamic_array<T, Align>, &kVectorTypeName>
{
};
template <class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : ContainerSerializeTraits<std::vector<T, Allocator>, &kVectorTypeName>
{
};
template <class K, class V, class Compare, class Allocator>
struct SerializeTraits<std::map<K, V, Compare, Allocator>> : ContainerSerializeTraits<std::map<K, V, Compare, Allocator>, &kMapTypeName>
{
};
template <class K, class V, class Compare, class Allocator>
struct SerializeTraits<std::multimap<K, V, Compare, Allocator>>
    : ContainerSerializeTraits<std::multimap<K, V, Compare, Allocator>, &kMapTypeName>
{
};
template <class K, class V, class Hasher, class Equal>
struct SerializeTraits<HashMap<K, V, Hasher, Equal>> : ContainerSerializeTraits<HashMap<K, V, Hasher, Equal>, &kMapTypeName>
{
};
template <class K, class Compare, class Allocator>
struct SerializeTraits<std::set<K, Compare, Allocator>> : ContainerSerializeTraits<std::set<K, Compare, Allocator>, &kSetTypeName>
{
};
template <class K, class Compare, class Allocator>
struct SerializeTraits<std::multiset<K, Compare, Allocator>> : ContainerSerializeTraits<std::multiset<K, Compare, Allocator>, &kSetTypeName>
{
};
template <class K, class Hasher, class Equal>
struct SerializeTraits<HashSet<K, Hasher, Equal>> : ContainerSerializeTraits<HashSet<K, Hasher, Equal>, &kSetTypeName>
{
};

// A string: "string" holding "Array" (meta flags 0x1) of "data" "char", then
// an alignment point. Binary form: 32-bit length, the bytes, padding to 4.
template <> struct SerializeTraits<core::string>
{
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    template <class TransferFunction> static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditor);
        transfer.Align();
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    static constexpr size_t kMinimumBinarySize = 4;
};
