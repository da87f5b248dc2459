#include "Host/ManagedRuntime/ClassLibrary/CultureInfo.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"

namespace managed
{
void CultureInfo::Describe(ClassBuilder<CultureInfo>& d)
{
    constexpr uint32_t kAccessor = kMethodPublic | kMethodSpecialName;
    d.Name("System.Globalization", "CultureInfo", kCorlibFileName).Serializable().Implements<IFormatProvider>();
    d.Field("m_name", &CultureInfo::m_Name, kFieldAssembly);
    d.StaticField("s_InvariantCultureInfo", &CultureInfoStatics::s_InvariantCulture, kFieldPrivate);
    d.Method<&CultureInfo::GetInvariantCulture>("get_InvariantCulture", kAccessor | kMethodStatic);
    d.Method<&CultureInfo::GetCurrentCulture>("get_CurrentCulture", kAccessor | kMethodStatic);
    d.Method<&CultureInfo::GetName>("get_Name", kAccessor | kMethodVirtual);
    d.Method<&CultureInfo::GetFormat>("GetFormat", kMethodPublic | kMethodVirtual).Params({"formatType"});
}
MANAGED_CLASS_DEFINE(CultureInfo)

void CultureInfoStatics::Describe(ClassBuilder<CultureInfoStatics>& d)
{
    d.Name("System.Globalization", "CultureInfo/Statics", kCorlibFileName);
    d.Field("s_InvariantCultureInfo", &CultureInfoStatics::s_InvariantCulture, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(CultureInfoStatics)

void CultureInfoStatics::Initialize()
{
    s_InvariantCulture = New<CultureInfo>();
    s_InvariantCulture->m_Name = String::Create("");
}

Ref<CultureInfo> CultureInfo::GetInvariantCulture()
{
    return GetStatics<CultureInfoStatics>()->s_InvariantCulture;
}
} // namespace managed
