#pragma once

#include <cstdint>

struct SerializationExecutor;

// The set-up routines of the built-in executors: each empties the table and
// fills the rows and the special entries with its kind's callbacks.
void SetupBinaryReadExecutor(SerializationExecutor& executor);
void SetupBinaryWriteExecutor(SerializationExecutor& executor);
void SetupTypeTreeExecutor(SerializationExecutor& executor);

// The native form of a managed RectOffset: left, right, top, bottom.
struct RectOffsetValue
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};
