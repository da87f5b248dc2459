#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"

// The argument of a message: its type and its value. The type is the message
// parameter type record: none (null), "int", "float", "bool", the 3D or 2D
// collision records, "MonoObject" for any managed object, or an engine class
// for an object argument.
struct MessageData
{
    const Type* type = nullptr;
    union
    {
        int32_t intValue;
        float floatValue;
        bool boolValue;
        void* pointer = nullptr;
    };

    static MessageData None() { return MessageData(); }
    static MessageData Int(int32_t value)
    {
        MessageData data;
        data.type = TypeOf<int>();
        data.intValue = value;
        return data;
    }
    static MessageData Float(float value)
    {
        MessageData data;
        data.type = TypeOf<float>();
        data.floatValue = value;
        return data;
    }
    static MessageData Bool(bool value)
    {
        MessageData data;
        data.type = TypeOf<bool>();
        data.boolValue = value;
        return data;
    }
    // An engine object, a collision record or a managed object, typed by the
    // given record.
    static MessageData Pointer(const Type* pointerType, void* value)
    {
        MessageData data;
        data.type = pointerType;
        data.pointer = value;
        return data;
    }

    template <class T> T* GetPointer() const { return static_cast<T*>(pointer); }
};
