/*
 * Decides whether a source and target pair may be bound, trying the accepted cases in turn and
 * reporting what remains.
 */
#include "Runtime/GfxDevice/ParserBindChannels.h"

#include "Runtime/Utilities/StringFormat.h"

bool ValidateChannelBinding(int32_t source, int32_t target, ShaderParserErrorList* errors)
{
    // Target -1 passes with any source, so (40, -1) is valid.
    if ((source == 0 && target == 0) || target == -1 || (target >= 13 && target <= 28))
        return true;
    if ((source == target && source >= 1 && source <= 3) || (source >= 4 && source <= 11 && target >= 4 && target <= 12))
        return true;
    if (errors != nullptr)
        errors->push_back(Format("Invalid channel binding (%d to %d)", source, target));
    return false;
}
