#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"

// The store-if-changed setters behind the UI components' properties: each
// stores the new value and answers true only when it differs, so that the
// caller refreshes only then. The generic forms are templates.
namespace VeltoEngine::UI
{
class SetPropertyUtility final : public managed::Object
{
    MANAGED_CLASS(SetPropertyUtility, managed::Object)

public:
    // Exact component equality, not the colours' tolerant one.
    static bool SetColor(Color& currentValue, Color newValue)
    {
        if (currentValue.r == newValue.r && currentValue.g == newValue.g && currentValue.b == newValue.b && currentValue.a == newValue.a)
            return false;
        currentValue = newValue;
        return true;
    }
    // The type's default equality (floats exactly).
    template <class T> static bool SetStruct(T& currentValue, const T& newValue)
    {
        if (managed::Collections::Generic::DefaultEqualityComparer<T>::Equals(currentValue, newValue))
            return false;
        currentValue = newValue;
        return true;
    }
    // Both empty, or the stored one equal to the new one by its Equals:
    // false.
    template <class T> static bool SetClass(managed::Ref<T>& currentValue, T* newValue)
    {
        if ((!currentValue && newValue == nullptr) || (currentValue && currentValue->Equals(newValue)))
            return false;
        currentValue = managed::Ref<T>(newValue);
        return true;
    }
};
} // namespace VeltoEngine::UI
