#pragma once
// Animated GIFs recorded from surfaces (gif_open, gif_add_surface, gif_save,
// gif_save_buffer), with the frame building reachable without a renderer.
#include <cstdint>

// The miscellaneous registrar enters the four built-ins.
void Gif_RegisterBuiltins();
// A new GIF in the first free slot: its id, or -1 for a side of 0 or less or
// above 65535 (a GIF's sizes are 16-bit).
int32_t Gif_Open(int32_t width, int32_t height, int32_t backgroundIndex);
// Appends a frame of the GIF's size showing the surface pixels (32 bits, red
// in the low byte) from (x, y); false for a bad id or when memory ran out.
bool Gif_AddFrame(int32_t id, const uint32_t* pixels, int32_t surfaceWidth, int32_t surfaceHeight, int32_t delay,
                  int32_t x, int32_t y, bool quantise);
// Drops every open GIF with its buffer (game end, tests).
void Gif_CloseAll();
