#pragma once

// System.Collections' non-generic list, dictionary and stack: the interfaces
// IList and IDictionary, and ArrayList, Hashtable and Stack, which hold objects
// in a List<Ref<Object>>, a Dictionary<Ref<Object>, Ref<Object>> and a
// Stack<Ref<Object>> of their own and so order, compare and enumerate as those
// do (a Hashtable enumerates its entries as the dictionary's key-value pairs,
// in insertion order; a Stack from the top).

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

namespace managed
{
// System.Collections.IList.
class IList : public IEnumerable
{
    MANAGED_INTERFACE(IList)

public:
    virtual int32_t get_Count() = 0;
    virtual Ref<Object> get_Item(int32_t index) = 0;
    virtual void set_Item(int32_t index, Object* value) = 0;
    // The new element's index.
    virtual int32_t Add(Object* value) = 0;
    virtual bool Contains(Object* value) = 0;
    virtual void Clear() = 0;
    virtual int32_t IndexOf(Object* value) = 0;
    virtual void Insert(int32_t index, Object* value) = 0;
    virtual void Remove(Object* value) = 0;
    virtual void RemoveAt(int32_t index) = 0;
};

// System.Collections.IDictionary.
class IDictionary : public IEnumerable
{
    MANAGED_INTERFACE(IDictionary)

public:
    virtual int32_t get_Count() = 0;
    // Null for a key that is not there.
    virtual Ref<Object> get_Item(Object* key) = 0;
    virtual void set_Item(Object* key, Object* value) = 0;
    virtual void Add(Object* key, Object* value) = 0;
    virtual bool Contains(Object* key) = 0;
    virtual void Clear() = 0;
    virtual void Remove(Object* key) = 0;
};

namespace Collections
{
class ArrayList final : public Object, public IList
{
    MANAGED_CLASS(ArrayList, Object)

public:
    ArrayList() : m_Items(New<Generic::List<Ref<Object>>>()) {}

    int32_t get_Count() override { return m_Items->GetCount(); }
    Ref<Object> get_Item(int32_t index) override { return m_Items->GetItem(index); }
    void set_Item(int32_t index, Object* value) override { m_Items->SetItem(index, Ref<Object>(value)); }
    int32_t Add(Object* value) override;
    bool Contains(Object* value) override { return m_Items->Contains(Ref<Object>(value)); }
    void Clear() override { m_Items->Clear(); }
    int32_t IndexOf(Object* value) override { return m_Items->IndexOf(Ref<Object>(value)); }
    void Insert(int32_t index, Object* value) override { m_Items->Insert(index, Ref<Object>(value)); }
    void Remove(Object* value) override { m_Items->Remove(Ref<Object>(value)); }
    void RemoveAt(int32_t index) override { m_Items->RemoveAt(index); }
    Ref<managed::IEnumerator> GetEnumerator() override { return m_Items->GetEnumerator(); }

private:
    Ref<Generic::List<Ref<Object>>> m_Items;
};

// Open to derived classes, as the class library's stack is.
class Stack : public Object, public IEnumerable
{
    MANAGED_CLASS(Stack, Object)

public:
    Stack() : m_Items(New<Generic::Stack<Ref<Object>>>()) {}

    int32_t get_Count() { return m_Items->GetCount(); }
    void Push(Object* value) { m_Items->Push(Ref<Object>(value)); }
    // An empty stack raises System.InvalidOperationException ("Stack empty.").
    Ref<Object> Pop() { return m_Items->Pop(); }
    Ref<Object> Peek() { return m_Items->Peek(); }
    bool Contains(Object* value) { return m_Items->Contains(Ref<Object>(value)); }
    void Clear() { m_Items->Clear(); }
    // From the top down.
    Ref<Array<Ref<Object>>> ToArray() { return m_Items->ToArray(); }
    Ref<managed::IEnumerator> GetEnumerator() override { return m_Items->GetEnumerator(); }

private:
    Ref<Generic::Stack<Ref<Object>>> m_Items;
};

class Hashtable final : public Object, public IDictionary
{
    MANAGED_CLASS(Hashtable, Object)

public:
    Hashtable() : m_Entries(New<Generic::Dictionary<Ref<Object>, Ref<Object>>>()) {}

    int32_t get_Count() override { return m_Entries->GetCount(); }
    Ref<Object> get_Item(Object* key) override;
    // A null key raises System.ArgumentNullException, as Add does; Add also
    // refuses a key already there (System.ArgumentException).
    void set_Item(Object* key, Object* value) override { m_Entries->SetItem(Ref<Object>(key), Ref<Object>(value)); }
    void Add(Object* key, Object* value) override { m_Entries->Add(Ref<Object>(key), Ref<Object>(value)); }
    bool Contains(Object* key) override { return m_Entries->ContainsKey(Ref<Object>(key)); }
    bool ContainsKey(Object* key) { return Contains(key); }
    void Clear() override { m_Entries->Clear(); }
    void Remove(Object* key) override { m_Entries->Remove(Ref<Object>(key)); }
    Ref<managed::IEnumerator> GetEnumerator() override { return m_Entries->GetEnumerator(); }

private:
    Ref<Generic::Dictionary<Ref<Object>, Ref<Object>>> m_Entries;
};
} // namespace Collections
} // namespace managed
