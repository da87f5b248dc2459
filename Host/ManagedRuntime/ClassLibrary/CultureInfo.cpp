/*
 * Registers the culture class and the holder of its static field, and supplies the invariant
 * culture. Initialize creates the object and then its name; GetInvariantCulture hands out that
 * stored object, and GetCurrentCulture goes through it too.
 */
#include "Host/ManagedRuntime/ClassLibrary/CultureInfo.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"

namespace managed
{
void CultureInfo::Describe(ClassBuilder<CultureInfo>& d)
{
    d.Name("System.Globalization", "CultureInfo", kCorlibFileName).Serializable().Implements<IFormatProvider>();
    d.Field("m_name", &CultureInfo::m_Name, kFieldAssembly);
    // Appears as a field of CultureInfo, while the reference itself is kept in CultureInfoStatics
    // under the same managed name.
    d.StaticField("s_InvariantCultureInfo", &CultureInfoStatics::s_InvariantCulture, kFieldPrivate);
    d.Property<&CultureInfo::GetInvariantCulture>("InvariantCulture");
    d.Property<&CultureInfo::GetCurrentCulture>("CurrentCulture");
    d.Property<&CultureInfo::GetName>("Name", kMethodPublic | kMethodVirtual);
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
    // The constructor takes no name, so it is filled in here; this write to a private field is why
    // CultureInfoStatics is a friend.
    s_InvariantCulture->m_Name = String::Create("");
}

Ref<CultureInfo> CultureInfo::GetInvariantCulture()
{
    return GetStatics<CultureInfoStatics>()->s_InvariantCulture;
}
} // namespace managed
