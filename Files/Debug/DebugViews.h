#pragma once
// The debug overlay's script-made panels: views (windows) holding sections
// (collapsible headers) holding controls bound to debug references. These
// are the records the overlay draws; every creation shows the overlay with
// its debug-view window. Controls go to the last section of the last view,
// a "Default" view and section being made when there is none.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Value.h"

struct DbgRef;

constexpr uint32_t DEBUG_OVERLAY_DEBUG_VIEW = 0x100;

struct DBGControl {
    DBGControl();
    virtual ~DBGControl() = default;
    DBGControl* next = nullptr;
    DBGControl* previous = nullptr;
    int32_t fullWidth = 0;
    int32_t id = 0;
    int32_t columns = 1;
};

struct DBGSection : DBGControl {
    ~DBGSection() override;
    std::string name;
    DBGControl* firstControl = nullptr;
    DBGControl* lastControl = nullptr;
    int32_t open = 1;
};

struct DBGView : DBGControl {
    ~DBGView() override;
    std::string name;
    bool visible = true;
    bool collapsed = false;
    int32_t x = -1, y = -1, width = 500, height = 400;
    DBGSection* firstSection = nullptr;
    DBGSection* lastSection = nullptr;
};

struct DBGSameLine : DBGControl {
    DBGSameLine() { fullWidth = 1; }
};

// A control showing a reference's value under a label (the reference's name
// when no label is given).
struct DBGLabelled : DBGControl {
    std::string label;
    DbgRef* ref = nullptr;
};
struct DBGWatch : DBGLabelled {};
struct DBGText : DBGLabelled {
    DBGText() { fullWidth = 1; }
};
struct DBGTextSeparator : DBGLabelled {
    DBGTextSeparator() { fullWidth = 1; }
    float alignment = 0.0f;
};
struct DBGSlider : DBGLabelled {
    double min = 0.0, max = 0.0, step = -1.0;
};
struct DBGSliderInt : DBGSlider {};
struct DBGCheckBox : DBGLabelled {
    bool checked = false;
};
struct DBGColour : DBGLabelled {};
struct DBGTextInput : DBGLabelled {
    std::vector<char> buffer = std::vector<char>(1024, '\0');
    int32_t kind = 1;  // 1 string, 2 integer, 3 real
};
struct DBGDropDown : DBGLabelled {
    ~DBGDropDown() override;
    int32_t count = 0;
    std::string specifier;
    std::vector<std::string> labels;
    std::vector<RValue> values;    // the value list form (counted copies)
    std::vector<int64_t> numbers;  // the specifier form
};
struct DBGButton : DBGLabelled {
    DBGButton() { fullWidth = 1; }
    int32_t width = 150, height = 25;
};
struct DBGSprite : DBGLabelled {
    DbgRef* frameRef = nullptr;
    int32_t width = -1, height = -1;
};
struct DBGSpriteButton : DBGSprite {
    DbgRef* callable = nullptr;
    int32_t xOffset = 0, yOffset = 0, cropWidth = 0, cropHeight = 0;
    uint32_t background = 0xFF000000u, tint = 0xFFFFFFFFu;
};

DBGView* DbgView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
bool DbgView_Delete(const void* view);
bool DbgView_Exists(const void* view);
DBGSection* DbgSection_Create(const char* name, bool open);
bool DbgSection_Delete(const void* section);
bool DbgSection_Exists(const void* section);
DBGView* DbgView_First();

// Each creator appends its control (null when a reference index is not in
// the table) and returns it.
DBGControl* DbgControl_CreateSameLine();
DBGControl* DbgControl_CreateWatch(const char* label, int32_t ref);
DBGControl* DbgControl_CreateCheckbox(const char* label, int32_t ref);
DBGControl* DbgControl_CreateColour(const char* label, int32_t ref);
// ref -1: a fixed text; nothing without a text or a reference.
DBGControl* DbgControl_CreateText(const char* label, int32_t ref);
// alignmentKind 1 centres, 2 right-aligns, anything else left.
DBGControl* DbgControl_CreateTextSeparator(const char* label, int32_t ref, int32_t alignmentKind);
DBGControl* DbgControl_CreateSlider(const char* label, int32_t ref, double min, double max, double step);
DBGControl* DbgControl_CreateSliderInt(const char* label, int32_t ref, double min, double max, double step);
DBGControl* DbgControl_CreateTextInput(const char* label, int32_t ref, const char* type);
// "a,b:5,c": labels a, b, c with values 0, 5, 6.
DBGControl* DbgControl_CreateDropDownFromText(const char* label, int32_t ref, const char* specifier);
DBGControl* DbgControl_CreateDropDown(const char* label, int32_t ref, int32_t count, const std::vector<std::string>& labels,
                                      const RValue* values);
DBGControl* DbgControl_CreateButton(const char* label, int32_t ref, int32_t width, int32_t height);
DBGControl* DbgControl_CreateSprite(const char* label, int32_t spriteRef, int32_t frameRef, int32_t width,
                                    int32_t height);
DBGControl* DbgControl_CreateSpriteButton(int32_t callable, int32_t spriteRef, int32_t frameRef, int32_t width,
                                          int32_t height, int32_t xOffset, int32_t yOffset, int32_t cropWidth,
                                          int32_t cropHeight, uint32_t background, uint32_t tint);

// Font data queued for the overlay's next font build.
struct DbgFontGlyphs {
    std::vector<uint8_t> data;
    int32_t pixelSize = 8;
    int32_t range = -1;
};
void DbgOverlay_QueueFontGlyphs(const uint8_t* data, int32_t size, int32_t pixelSize, int32_t range);
std::vector<DbgFontGlyphs>& DbgOverlay_QueuedFontGlyphs();

// Deletes every view (tests and shutdown).
void DbgView_FreeAll();
