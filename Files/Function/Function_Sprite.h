#pragma once
// The sprite drawing built-ins and sprite_get_texture, and the direct entries
// compiled game code calls with the same behaviour.
#include <cstdint>

class CInstance;
struct RValue;

void Sprite_RegisterBuiltins();

void DrawSelf(CInstance* self);
void DrawSprite(CInstance* self, int32_t sprite, float imageIndex, float x, float y);
void DrawSpriteExt(CInstance* self, int32_t sprite, float imageIndex, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, float alpha);
// result = the frame's texture as a pointer value (-1 for none).
void SpriteGetTexture(RValue* result, int32_t sprite, int32_t imageIndex);
