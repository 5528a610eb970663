#pragma once
// The objects being printed right now (array records and struct objects share
// it), so that a value that contains itself is printed once and not forever.
// A process-wide sorted array; main thread only.
#include <cstdint>

bool RecursionSet_Contains(const void* object);
// Inserts after any equal pointers.
void RecursionSet_Insert(const void* object);
// Removes one occurrence; a pointer that is not present is reported to the
// debug console and nothing changes.
void RecursionSet_Remove(const void* object);
int32_t RecursionSet_Count();
