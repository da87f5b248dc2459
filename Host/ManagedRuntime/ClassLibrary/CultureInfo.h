#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Formattable.h"

namespace managed
{
// System.Globalization.CultureInfo. The class library knows one culture, the
// invariant one (name ""), and it is also the current culture of every
// thread, so texts never depend on the process locale.
class CultureInfo final : public Object, public IFormatProvider
{
    MANAGED_CLASS(CultureInfo, Object)

public:
    CultureInfo() = default;

    static Ref<CultureInfo> GetInvariantCulture();
    static Ref<CultureInfo> GetCurrentCulture() { return GetInvariantCulture(); }

    Ref<String> GetName() const { return m_Name; }
    // No format objects of its own: formatting needs none.
    Ref<Object> GetFormat(Object*) override { return nullptr; }

private:
    friend class CultureInfoStatics;
    Ref<String> m_Name;
};

// CultureInfo's static fields.
class CultureInfoStatics final : public Object
{
    MANAGED_CLASS(CultureInfoStatics, Object)

public:
    void Initialize();

    Ref<CultureInfo> s_InvariantCulture;
};
} // namespace managed
