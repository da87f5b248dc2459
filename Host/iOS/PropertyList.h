#pragma once

#include <string>

#include "Host/iOS/Value.h"

namespace ios
{

// The XML property-list subset that bundles' "Info.plist" files and the user
// defaults use: a <plist> root holding one value, values <dict> (with <key>
// entries), <array>, <string>, <integer>, <real>, <true/> and <false/>, the
// five predefined entities and numeric character references, comments, the XML
// declaration and a DOCTYPE. Anything else (<date>, <data>, attributes other
// than on <plist>, unknown tags) is refused with a reason.
bool ParsePropertyList(const std::string& text, Value* result, std::string* error);
std::string WritePropertyList(const Value& root);

// The dictionary at the root of a property-list file. Null when the file is
// missing; null, with the reason logged, when it is not such a file.
Ref<Dictionary> ReadPropertyListDictionary(const std::string& path);

} // namespace ios
