#pragma once
// The matrix, matrix stack and light built-ins.

// The matrix, matrix-stack and light built-ins, registered in the order of
// RegisterGpuFunctions (Function_Gpu.h).
void Matrix_RegisterTransformBuiltins();
void Matrix_RegisterStackBuiltins();
void Matrix_RegisterLightBuiltins();
// Stack and lights back to their start values (tests).
void Matrix_ResetForTests();
