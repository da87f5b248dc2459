/*
 * Passes a property name on to the installed service table, or answers -1 when the text or the
 * entry is null.
 */
#include "Runtime/GfxDevice/PropertyNameLookup.h"

#include "Runtime/GfxDevice/GfxDeviceServices.h"

int32_t PropertyNameTextToID(const char* utf8Text)
{
    if (utf8Text == nullptr)
        return -1;
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.registerShaderPropertyName == nullptr)
        return -1;
    return services.registerShaderPropertyName(utf8Text);
}
