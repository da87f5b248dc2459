/*
 * Turns event objects into JSON text. SerializeAnalyticsEvent makes a fresh writer, writes "type",
 * lets the event's virtual TransferToJson add its members, then prints the result. In this file
 * the overrides chain upwards before or after their own part, so a custom event comes out as its
 * parameters, "ts", "t_since_start" and finally "name". Named parameters are moved out of their
 * source, so the event and that source must live until the text is made, and a second pass would
 * find no parameters.
 */
#include "Modules/VeltoAnalytics/AnalyticsEvent.h"

#include "Runtime/Utilities/StringFormat.h"

namespace VeltoEngine::Analytics
{
BaseAnalyticsEvent::BaseAnalyticsEvent(const char* name, int32_t dispatchFlags) : m_Name(name), m_DispatchFlags(dispatchFlags) {}

void BaseAnalyticsEvent::TransferToJson(JsonTransferWriter& writer)
{
    writer.Transfer(m_Ts, "ts");
    // Zero means the event was not stamped, and the member is left out; "ts" is written even when
    // it is 0.
    if (m_TimeSinceStart != 0)
        writer.Transfer(m_TimeSinceStart, "t_since_start");
}

// The source points at a member of this same object, which works because the base class forbids
// copying.
BaseAnalyticsEventWithParam::BaseAnalyticsEventWithParam(const char* name, int32_t dispatchFlags)
    : BaseAnalyticsEvent(name, dispatchFlags), m_ParameterSource(&m_OwnParameters)
{
}

BaseAnalyticsEventWithParam::BaseAnalyticsEventWithParam(JsonTransferWriter& parameters)
    : BaseAnalyticsEvent("", 0), m_ParameterSource(&parameters)
{
}

void BaseAnalyticsEventWithParam::TransferToJson(JsonTransferWriter& writer)
{
    JsonValue& parameters = m_ParameterSource->GetRoot();
    // A root already moved out by an earlier serialization is no object.
    if (parameters.IsObject() && parameters.MemberCount() != 0)
    {
        JsonValue& target = writer.GetCurrentValue();
        if (!m_ParameterObjectName.empty())
        {
            // Moved, not copied: the value keeps pointing into the source's
            // pool, which outlives the text the writer makes of it.
            writer.AppendToParent(target, m_ParameterObjectName.c_str(), parameters);
        }
        else if (target.IsObject())
        {
            for (auto& member : parameters.GetObject())
            {
                // Name and value are copied into the writer's allocator because AddMember takes
                // over what it is given; the source keeps its members in this branch.
                JsonValue name(member.name, writer.GetAllocator());
                JsonValue value(member.value, writer.GetAllocator());
                target.AddMember(name, value, writer.GetAllocator());
            }
        }
        else
        {
            JsonValue ignored;
            writer.AppendToParent(target, "", ignored);
        }
    }
    // The time stamps follow the parameters here, so this order shows in the text.
    BaseAnalyticsEvent::TransferToJson(writer);
}

UserCustomEvent::UserCustomEvent(const char* customEventName) : BaseAnalyticsEventWithParam("custom", 0), m_CustomEventName(customEventName)
{
    SetParameterObjectName("custom_params");
}

void UserCustomEvent::TransferToJson(JsonTransferWriter& writer)
{
    BaseAnalyticsEventWithParam::TransferToJson(writer);
    writer.Transfer(m_CustomEventName, "name");
}

core::string SerializeAnalyticsEvent(BaseAnalyticsEvent& event, core::string& json, uint32_t version, const char* prefix)
{
    JsonTransferWriter writer;
    core::string typeName;
    if (version != 0)
    {
        // With the name "custom" and version 2, prefix "a" gives "a.custom.v2" and a null prefix
        // "custom.v2".
        typeName = prefix != nullptr ? Format("%s.%s.v%u", prefix, event.GetName().c_str(), version)
                                     : Format("%s.v%u", event.GetName().c_str(), version);
        writer.Transfer(typeName, "type");
        writer.TransferWith("msg", kNoFieldMetaFlags, [&] { event.TransferToJson(writer); });
    }
    else
    {
        typeName = event.GetName();
        writer.Transfer(typeName, "type");
        event.TransferToJson(writer);
    }
    writer.OutputToString(json);
    return typeName;
}
} // namespace VeltoEngine::Analytics
