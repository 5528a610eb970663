#pragma once
// The matrix, matrix stack and light built-ins.

void Matrix_RegisterBuiltins();
// Stack and lights back to their start values (tests).
void Matrix_ResetForTests();
