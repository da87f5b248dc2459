/*
 * Forwards retain and release of a light record to the installed service functions, each skipped
 * for a null light or a missing function.
 */
#include "Runtime/Camera/Culling/VisibleLight.h"

void RetainLightRenderData(LightRenderData* light)
{
    const LightRenderDataServices& services = GetLightRenderDataServices();
    if (light != nullptr && services.retain != nullptr)
        services.retain(light);
}

void ReleaseLightRenderData(LightRenderData* light)
{
    const LightRenderDataServices& services = GetLightRenderDataServices();
    if (light != nullptr && services.release != nullptr)
        services.release(light);
}
