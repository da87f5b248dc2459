#include "Runtime/Camera/Culling/VisibleLight.h"

LightRenderDataServices& GetLightRenderDataServices()
{
    static LightRenderDataServices services;
    return services;
}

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
