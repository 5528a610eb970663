#pragma once
// Text helpers used across the runner. Returned texts are new blocks of the
// memory manager, zero-terminated; the caller frees them with MemoryManager_Free.

// The value of an environment variable (name and value UTF-8), or null when it is
// not set.
char* Env_GetUtf8(const char* name);

// The path up to its last '\' or '/', with that separator when keepSeparator is
// set; an empty text when the path has no separator or the result would be empty.
char* Path_GetDirectory(const char* path, bool keepSeparator);
