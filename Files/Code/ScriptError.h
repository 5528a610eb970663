#pragma once
// Script errors. RuntimeError raises a script error with a printf-style message.
//
// Least form until script errors and exceptions are built: the message goes to
// the debug console as "ERROR!!! :: <message>" and is kept as the last error;
// the caller continues. The real form keeps this header.
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The message of the last RuntimeError, or the empty text; for tests.
const char* RuntimeError_LastMessage();
void RuntimeError_ClearLast();
