#include "ScriptingApi/Core/DocumentationAttributes.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
void ParameterDefaultAttribute::Describe(managed::ClassBuilder<ParameterDefaultAttribute>& d)
{
    d.Name("VeltoEngine", "ParameterDefaultAttribute", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Field("value", &ParameterDefaultAttribute::m_Value, managed::kFieldPublic);
    d.Property<&ParameterDefaultAttribute::get_Value>("Value");
    d.Method<&ParameterDefaultAttribute::Equals>("Equals", managed::kMethodPublic | managed::kMethodVirtual).Params({"o"});
    d.Method<&ParameterDefaultAttribute::GetHashCode>("GetHashCode", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(ParameterDefaultAttribute)

bool ParameterDefaultAttribute::Equals(managed::Object* other)
{
    managed::Ref<ParameterDefaultAttribute> that = managed::As<ParameterDefaultAttribute>(other);
    if (!that)
        return false;
    if (!m_Value)
        return !that->m_Value;
    return m_Value->Equals(that->m_Value.Get());
}

int32_t ParameterDefaultAttribute::GetHashCode()
{
    return m_Value ? m_Value->GetHashCode() : managed::Attribute::GetHashCode();
}

void InternalMarkerAttribute::Describe(managed::ClassBuilder<InternalMarkerAttribute>& d)
{
    d.Name("VeltoEngine", "InternalMarkerAttribute", kCoreModuleAssembly).Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(InternalMarkerAttribute)

ResultTypeRuleAttribute::ResultTypeRuleAttribute(managed::Object* ruleValue) : m_Rule(ruleValue != nullptr ? ruleValue->ToString() : nullptr) {}

void ResultTypeRuleAttribute::Describe(managed::ClassBuilder<ResultTypeRuleAttribute>& d)
{
    d.Name("VeltoEngine", "ResultTypeRuleAttribute", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Field("m_Rule", &ResultTypeRuleAttribute::m_Rule, managed::kFieldPrivate);
    d.Method<&ResultTypeRuleAttribute::ToString>("ToString", managed::kMethodPublic | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(ResultTypeRuleAttribute)

void HoverTextAttribute::Describe(managed::ClassBuilder<HoverTextAttribute>& d)
{
    d.Name("VeltoEngine", "HoverTextAttribute", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Field("tooltip", &HoverTextAttribute::m_Tooltip, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(HoverTextAttribute)

void MultiLineTextAttribute::Describe(managed::ClassBuilder<MultiLineTextAttribute>& d)
{
    d.Name("VeltoEngine", "MultiLineTextAttribute", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Field("minLines", &MultiLineTextAttribute::m_MinLines, managed::kFieldPublic);
    d.Field("maxLines", &MultiLineTextAttribute::m_MaxLines, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(MultiLineTextAttribute)

void EngineApiVersionAttribute::Describe(managed::ClassBuilder<EngineApiVersionAttribute>& d)
{
    d.Name("VeltoEngine", "EngineApiVersionAttribute", kCoreModuleAssembly).Flags(managed::kTypeSealed);
    d.Field("version", &EngineApiVersionAttribute::m_Version, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(EngineApiVersionAttribute)
} // namespace VeltoEngine
