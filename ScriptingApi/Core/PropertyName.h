#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/String.h"

// A name as an id: the engine's id of a text (equal texts give equal ids in
// every run), 0 for the default value. Names compare by id.
namespace VeltoEngine
{
struct PropertyName
{
    MANAGED_STRUCT(PropertyName)

    PropertyName() = default;
    explicit PropertyName(int32_t value) : id(value) {}
    // The engine's id of the text (PropertyNameUtils).
    explicit PropertyName(managed::String* name);
    static PropertyName op_Implicit(managed::String* name) { return PropertyName(name); }
    static PropertyName op_Implicit(int32_t value) { return PropertyName(value); }

    static bool op_Equality(PropertyName lhs, PropertyName rhs) { return lhs.id == rhs.id; }
    static bool op_Inequality(PropertyName lhs, PropertyName rhs) { return lhs.id != rhs.id; }
    int32_t GetHashCode() const { return id; }
    // A boxed property name with an equal id.
    bool Equals(managed::Object* other) const;
    bool Equals(PropertyName other) const { return id == other.id; }

    int32_t id = 0;
};

class PropertyNameUtils final : public managed::Object
{
    MANAGED_CLASS(PropertyNameUtils, managed::Object)

public:
    static PropertyName PropertyNameFromString(managed::String* name);

private:
    PropertyNameUtils() = default;
};
} // namespace VeltoEngine
