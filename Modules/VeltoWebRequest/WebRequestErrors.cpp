/*
 * Turns each row of the error table into a switch case, so 17 gives "Request aborted" and 1 gives
 * null.
 */
#include "Modules/VeltoWebRequest/WebRequestErrors.h"

const char* GetWebErrorString(int64_t code)
{
    switch (code)
    {
#define VELTO_WEB_ERROR_TEXT(name, value, text) \
    case value:                                 \
        return text;
        VELTO_WEB_ERRORS(VELTO_WEB_ERROR_TEXT)
#undef VELTO_WEB_ERROR_TEXT
        default:
            return nullptr;
    }
}
