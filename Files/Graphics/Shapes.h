#pragma once
// Untextured shapes and the user primitive, written into the renderer's batch
// with the white texture. Shape vertices (not user primitive vertices) get the
// draw state's vertex offset; every vertex carries the current draw depth.
#include <cstdint>

void DrawPoint(float x, float y);
void DrawPointColour(float x, float y, uint32_t colour);
void DrawLine(float x1, float y1, float x2, float y2);
void DrawLineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void DrawLineWidth(float x1, float y1, float x2, float y2, float width);
void DrawLineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2);
void DrawArrow(float x1, float y1, float x2, float y2, float size);
void DrawRectangle(float x1, float y1, float x2, float y2, bool outline);
void DrawRectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         bool outline);
void DrawRoundrect(float x1, float y1, float x2, float y2, float xRadius, float yRadius, bool outline);
void DrawRoundrectColour(float x1, float y1, float x2, float y2, float xRadius, float yRadius, uint32_t centreColour,
                         uint32_t rimColour, bool outline);
void DrawEllipse(float x1, float y1, float x2, float y2, bool outline);
void DrawEllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t rimColour, bool outline);
void DrawCircle(float x, float y, float r, bool outline);
void DrawCircleColour(float x, float y, float r, uint32_t centreColour, uint32_t rimColour, bool outline);
void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void DrawTriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                        uint32_t c3, bool outline);
void DrawButton(float x1, float y1, float x2, float y2, bool up);
void DrawHealthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour, uint32_t minColour,
                   uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// A line strip through count points (x, y pairs) in the draw colour at the draw
// depth, without the shape offset; long strips go out in batch-sized pieces
// that share their joining point.
void DrawLineStrip(const float* points, int32_t count);

// The user primitive: up to 1001 vertices, submitted in one piece. The texture
// value is a texture id, -1 for none, or a live texture page entry; false
// (after "Illegal texture supplied.") for anything else.
bool Primitive_Begin(int32_t kind, intptr_t textureValue);
void Primitive_AddVertex(float x, float y);
void Primitive_AddVertexColour(float x, float y, uint32_t colour, float alpha);
void Primitive_AddVertexTexture(float x, float y, float u, float v);
void Primitive_AddVertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Primitive_End();
int32_t Primitive_Count();
