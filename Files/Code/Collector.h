#pragma once
// The collector's interface to the rest of the runtime: the write barrier, the
// generation notes of overwritten references and the context stack that tells
// the barrier which object is being written into.
//
// Least form: the context stack is complete; the barrier and the generation
// note only record that they ran, for the tests, until the collector exists.
#include <cstdint>

class VQObjectBase;

// Called whenever a reference to `stored` is written into `holder`.
void GC_WriteBarrier(VQObjectBase* holder, VQObjectBase* stored);

// A struct, array or accessor of this generation lost a reference.
void GC_NoteGeneration(int32_t generation);

// Compiled code pushes the object it is about to write into and pops it
// afterwards; the value-copy barrier uses the top as holder.
void ContextStack_Push(VQObjectBase* object);
// Removes n entries (never below an empty stack); returns the new depth.
int32_t ContextStack_Pop(int32_t n);
// The top object, or null when the stack is empty.
VQObjectBase* ContextStack_Top();

// What the least form recorded, for tests.
uint64_t GC_WriteBarrierCalls();
VQObjectBase* GC_LastBarrierHolder();
VQObjectBase* GC_LastBarrierStored();
int32_t GC_HighestGenerationTouched();
void GC_ResetHighestGenerationTouched();
