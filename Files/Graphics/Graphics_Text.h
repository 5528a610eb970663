#pragma once
// Text: splitting a UTF-8 text into lines (with word wrap), measuring it and
// drawing it with the active font, and the layout of text elements on layers.
#include <cstdint>
#include <vector>

struct FontEffects;

struct TextLine {
    TextLine* next = nullptr;
    uint32_t* text = nullptr;  // inside the list's buffer, ended by 0
    float x = 0.0f;
    float y = 0.0f;
    float spaceExtra = 0.0f;
    float width = 0.0f;
    uint8_t paragraphEnd = 0;
    int32_t wordCount = 0;
};

struct TStringList {
    TextLine* head = nullptr;
    TextLine* tail = nullptr;
    int32_t count = 0;
    std::vector<uint32_t> buffer;
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    ~TStringList();
    TextLine* Append(uint32_t* text);
};
void TextLines_Free(TStringList& list);

bool Char_IsWhitespace(uint32_t c);
int32_t WideText_Length(const uint32_t* text);

void Text_SplitLines(const char* text, int32_t wrapWidth, TStringList& list);
int32_t Text_GetStringWidth(const char* text, int32_t sep, int32_t w);
int32_t Text_GetStringHeight(const char* text, int32_t sep, int32_t w);
void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t w);
void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t w, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t w, float xscale, float yscale,
                          float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t w, float xscale,
                                float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);
void Text_LayoutLines(const char* text, TStringList& list, int32_t frameWidth, int32_t frameHeight, int32_t alignment,
                      uint8_t wrap, float charSpacing, float lineSpacing, float paragraphSpacing, float* outWidth,
                      float* outHeight);
void Text_DrawLaidOut(float x, float y, TStringList& list, float charSpacing, const FontEffects* settings,
                      bool baseline);
