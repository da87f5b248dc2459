#pragma once

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Utilities/CoreString.h"

namespace managed
{

// Checks that a class's described fields (its own and its bases'), the
// object header and its interfaces' table pointers cover every byte of an
// instance except alignment gaps: each item sits exactly where the previous
// one ends rounded up to the item's alignment, nothing overlaps, and the
// instance ends at the last item rounded up to the class's alignment. So a
// member that is not described shows as a hole. On failure the problems are
// appended to `problems` (one line each) and the answer is false. Interfaces,
// generic definitions and array classes have no layout of their own and pass.
bool AuditClassLayout(const Class* klass, core::string* problems);

} // namespace managed
