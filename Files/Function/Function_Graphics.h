#pragma once
// The graphics built-ins of the draw state and colours, shapes, user
// primitives and textures, and the array result builders graphics built-ins
// share.
#include <cstdint>

struct RValue;
struct ArrayRef;

void Graphics_RegisterBuiltins();
// tileset_get_texture and tileset_get_uvs, registered with the layer family.
void Tileset_RegisterTextureBuiltins();
// The surface, clearing and read-back built-ins (Function_Surface.cpp).
void Surface_RegisterBuiltins();
// The text built-ins and the font built-ins of the glyph cache, SDF and
// effects (Function_Text.cpp).
void Text_RegisterBuiltins();
// The skeleton built-ins (Function_Skeleton.cpp).
void Skeleton_RegisterBuiltins();
// ref_create, the dbg_* built-ins and the overlay input queries
// (Function_DebugOverlay.cpp).
void DebugOverlay_RegisterBuiltins();

// out (released first) = a new array of the reals, in order.
void RValueArray_CreateReals(RValue* out, int32_t count, const double* reals);
// The array's length, or 0xFFFFFFFF when the value is no array.
uint32_t RValueArray_Length(const RValue* value);
