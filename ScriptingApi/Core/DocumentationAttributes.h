#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/String.h"

// The core module's documentation and inspector attributes: constructed with
// literal arguments, they store what they are given.
namespace VeltoEngine
{
// The source text of a parameter's default value.
class ParameterDefaultAttribute final : public managed::Attribute
{
    MANAGED_CLASS(ParameterDefaultAttribute, managed::Attribute)

public:
    explicit ParameterDefaultAttribute(managed::String* value) : m_Value(value) {}
    managed::Ref<managed::Object> get_Value() const { return m_Value; }
    // Equal to another of this class whose value equals this one's (two null
    // values are equal).
    bool Equals(managed::Object* other) override;
    int32_t GetHashCode() override;

private:
    managed::Ref<managed::Object> m_Value;
};

class InternalMarkerAttribute final : public managed::Attribute
{
    MANAGED_CLASS(InternalMarkerAttribute, managed::Attribute)
};

// How a query's result type follows from its arguments.
class ResultTypeRuleAttribute final : public managed::Attribute
{
    MANAGED_CLASS(ResultTypeRuleAttribute, managed::Attribute)

public:
    explicit ResultTypeRuleAttribute(managed::String* rule) : m_Rule(rule) {}
    // An enumeration value (boxed): its text.
    explicit ResultTypeRuleAttribute(managed::Object* ruleValue);
    managed::Ref<managed::String> ToString() override { return m_Rule; }

private:
    managed::Ref<managed::String> m_Rule;
};

class HoverTextAttribute final : public managed::Attribute
{
    MANAGED_CLASS(HoverTextAttribute, managed::Attribute)

public:
    explicit HoverTextAttribute(managed::String* tooltip) : m_Tooltip(tooltip) {}
    managed::Ref<managed::String> GetTooltip() const { return m_Tooltip; }

private:
    managed::Ref<managed::String> m_Tooltip;
};

class MultiLineTextAttribute final : public managed::Attribute
{
    MANAGED_CLASS(MultiLineTextAttribute, managed::Attribute)

public:
    MultiLineTextAttribute(int32_t minLines, int32_t maxLines) : m_MinLines(minLines), m_MaxLines(maxLines) {}
    int32_t GetMinLines() const { return m_MinLines; }
    int32_t GetMaxLines() const { return m_MaxLines; }

private:
    int32_t m_MinLines;
    int32_t m_MaxLines;
};

// The engine version an assembly was compiled for.
class EngineApiVersionAttribute final : public managed::Attribute
{
    MANAGED_CLASS(EngineApiVersionAttribute, managed::Attribute)

public:
    explicit EngineApiVersionAttribute(managed::String* version) : m_Version(version) {}
    managed::Ref<managed::String> GetVersion() const { return m_Version; }

private:
    managed::Ref<managed::String> m_Version;
};
} // namespace VeltoEngine
