/*
 * Holds the one table of text hooks in a function-local static, so it has its defaults from the
 * first use, even during static initialisation.
 */
#include "Modules/TextRendering/TextRenderingServices.h"

namespace TextRendering
{
namespace
{
TextRenderingServices& Services()
{
    static TextRenderingServices s_Services;
    return s_Services;
}
} // namespace

void SetTextRenderingServices(const TextRenderingServices* services)
{
    // The table is copied, so the caller need not keep its own alive.
    Services() = services != nullptr ? *services : TextRenderingServices();
}

const TextRenderingServices& GetTextRenderingServices()
{
    return Services();
}
} // namespace TextRendering
