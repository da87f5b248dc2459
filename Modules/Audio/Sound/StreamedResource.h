#pragma once

// Where a sound's data lies: the file layer's byte range in a resource file
// (path, offset, size); equal when all three are.
#include "Runtime/File/AsyncReadManager.h"
