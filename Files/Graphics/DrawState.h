#pragma once
// The process-wide draw state every drawing call reads (colour and alpha,
// font and text alignment, circle precision and its tables, the shape vertex
// offset and the drawing switches) and the engine's colour arithmetic.
//
// A colour word holds red in bits 0-7, green 8-15, blue 16-23 and alpha
// 24-31, the byte order of the renderer's vertex colour; script colours are
// the low 24 bits. Main thread only.
#include <cstdint>

struct DrawStateRecord {
    uint32_t colour = 0xFF000000u;
    int32_t alpha = 255;
    uint32_t defaultColour = 0xFFFFFFFFu;
    int32_t font = -1;
    int32_t halign = 0;
    int32_t valign = 0;
    int32_t circlePrecision = 0;
    float circleCos[68] = {};
    float circleSin[68] = {};
    float vertexOffsetX = 1.0f;
    float vertexOffsetY = 1.0f;
    bool cornerIdEnabled = false;
    bool drawEventEnabled = false;
    bool swfAAEnabled = false;
    bool svgAAEnabled = false;
    float swfAALevel = 1.0f;
    float svgAALevel = 1.0f;
    bool skeletonBlendModes = false;
};
extern DrawStateRecord g_DrawState;

uint32_t DrawSetColour(uint32_t colour);
uint32_t DrawSetAlpha(float alpha);
float DrawGetAlpha();
uint32_t DrawGetColourWord();
void DrawSetCirclePrecision(int32_t precision);
int32_t DrawGetCirclePrecision();
void DrawInitCircleTables();

inline int32_t ColourGetRed(uint32_t c) { return int32_t(c & 0xFF); }
inline int32_t ColourGetGreen(uint32_t c) { return int32_t((c >> 8) & 0xFF); }
inline int32_t ColourGetBlue(uint32_t c) { return int32_t((c >> 16) & 0xFF); }
uint32_t MakeColourRGB(int32_t red, int32_t green, int32_t blue);
uint32_t Colour_FromRGBBytes(uint32_t red, uint32_t green, uint32_t blue);
int32_t AlphaToByte(float alpha);
inline uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alphaByte) { return (alphaByte << 24) | (colour & 0xFFFFFFu); }

// Four corner colour words (top-left, top-right, bottom-right, bottom-left) in
// static storage, valid until the next call.
const uint32_t* GetQuadColours(uint32_t colour, float alpha);

struct HSVColour {
    float hue, saturation, value;
};
HSVColour Colour_ToHSV(uint32_t colour);
HSVColour HSV_Clamp(float hue, float saturation, float value);
uint32_t HSV_ToColour(const HSVColour& hsv);
uint32_t Colour_Merge(uint32_t a, uint32_t b, float t);
inline uint32_t Colour_Lerp(uint32_t a, uint32_t b, float t) { return Colour_Merge(a, b, t); }
uint32_t Colour_Multiply(uint32_t a, uint32_t b);

// Three bytes: blue, green, red.
struct ColourBytes {
    uint8_t bytes[3];
};
ColourBytes ColourBytes_Make(int32_t red, int32_t green, int32_t blue);
uint32_t ColourBytes_ToColour(const ColourBytes& record);

void Text_SetHAlign(int32_t value);
void Text_SetVAlign(int32_t value);
int32_t Text_GetHAlign();
int32_t Text_GetVAlign();
void Font_SetCurrent(int32_t index);
int32_t Font_GetCurrent();
void Text_ResetState();
inline void DrawSetHAlign(int32_t value) { Text_SetHAlign(value); }
inline void DrawSetVAlign(int32_t value) { Text_SetVAlign(value); }
inline void DrawSetFont(int32_t index) { Font_SetCurrent(index); }

// Start-up (circle tables, the draw event on), the "@@DrawColour" option
// (colour and default colour, alpha untouched), preparing the game (colour =
// default colour) and the shutdown reset.
void DrawState_StartUp();
void DrawState_SetOptionColour(uint32_t colour);
void DrawState_PrepareGame();
void DrawState_ResetAtShutdown();
