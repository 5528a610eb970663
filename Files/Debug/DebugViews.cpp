// The debug views, sections and controls scripts build.
#include "Files/Debug/DebugViews.h"

#include <cstdio>
#include <cstdlib>

#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/DebugReferences.h"

namespace {

int32_t g_nextControlId = 0;
DBGView* g_firstView = nullptr;
DBGView* g_lastView = nullptr;
std::vector<DbgFontGlyphs> g_fontGlyphs;

// Appends `item` to a first/last list.
template <typename T, typename L>
void Append(T* item, L*& first, L*& last)
{
    item->previous = last;
    if (last != nullptr) last->next = item;
    else first = item;
    last = item;
}

template <typename T, typename L>
void Unlink(T* item, L*& first, L*& last)
{
    if (item->previous != nullptr) item->previous->next = item->next;
    else first = static_cast<L*>(item->next);
    if (item->next != nullptr) item->next->previous = item->previous;
    else last = static_cast<L*>(item->previous);
}

void ShowOverlay() { DebugOverlay_WindowMask |= DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_DEBUG_VIEW; }

DBGSection* LastSection()
{
    if (g_lastView == nullptr) DbgView_Create("Default", true, -1, -1, 500, 400);
    if (g_lastView->lastSection == nullptr) DbgSection_Create("Default", true);
    return g_lastView->lastSection;
}

DBGControl* AddControl(DBGControl* control)
{
    DBGSection* section = LastSection();
    Append(control, section->firstControl, section->lastControl);
    ShowOverlay();
    return control;
}

// Fills a labelled control's label and reference; false (the control
// deleted) when the reference is not in the table.
template <typename T>
T* Labelled(const char* label, int32_t ref)
{
    DbgRef* r = DbgRef_Get(ref);
    if (r == nullptr) return nullptr;
    auto* control = new T();
    control->ref = r;
    control->label = label != nullptr ? label : (r->name != nullptr ? r->name : "");
    return control;
}

DBGControl* AddLabelled(DBGLabelled* control) { return control != nullptr ? AddControl(control) : nullptr; }

bool ViewInList(const void* view)
{
    for (DBGView* v = g_firstView; v != nullptr; v = static_cast<DBGView*>(v->next))
        if (v == view) return true;
    return false;
}

DBGView* ViewHolding(const void* section)
{
    for (DBGView* v = g_firstView; v != nullptr; v = static_cast<DBGView*>(v->next))
        for (DBGSection* s = v->firstSection; s != nullptr; s = static_cast<DBGSection*>(s->next))
            if (s == section) return v;
    return nullptr;
}

}  // namespace

DBGControl::DBGControl() : id(g_nextControlId++) {}

DBGSection::~DBGSection()
{
    for (DBGControl* c = firstControl; c != nullptr;) {
        DBGControl* next = c->next;
        delete c;
        c = next;
    }
}

DBGView::~DBGView()
{
    for (DBGSection* s = firstSection; s != nullptr;) {
        auto* next = static_cast<DBGSection*>(s->next);
        delete s;
        s = next;
    }
}

DBGDropDown::~DBGDropDown()
{
    for (RValue& v : values) RValue_Release(&v);
}

DBGView* DbgView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto* view = new DBGView();
    view->name = name != nullptr ? name : "";
    view->visible = visible;
    view->x = x, view->y = y, view->width = width, view->height = height;
    Append(view, g_firstView, g_lastView);
    ShowOverlay();
    return view;
}

bool DbgView_Exists(const void* view) { return view != nullptr && ViewInList(view); }

bool DbgView_Delete(const void* view)
{
    if (!DbgView_Exists(view)) return false;
    auto* v = static_cast<DBGView*>(const_cast<void*>(view));
    Unlink(v, g_firstView, g_lastView);
    delete v;
    return true;
}

DBGSection* DbgSection_Create(const char* name, bool open)
{
    if (g_lastView == nullptr) DbgView_Create("Default", true, -1, -1, 500, 400);
    auto* section = new DBGSection();
    section->name = name != nullptr ? name : "";
    section->open = open ? 1 : 0;
    Append(section, g_lastView->firstSection, g_lastView->lastSection);
    ShowOverlay();
    return section;
}

bool DbgSection_Exists(const void* section) { return section != nullptr && ViewHolding(section) != nullptr; }

bool DbgSection_Delete(const void* section)
{
    DBGView* view = section != nullptr ? ViewHolding(section) : nullptr;
    if (view == nullptr) return false;
    auto* s = static_cast<DBGSection*>(const_cast<void*>(section));
    Unlink(s, view->firstSection, view->lastSection);
    delete s;
    return true;
}

DBGView* DbgView_First() { return g_firstView; }

DBGControl* DbgControl_CreateSameLine() { return AddControl(new DBGSameLine()); }
DBGControl* DbgControl_CreateWatch(const char* label, int32_t ref) { return AddLabelled(Labelled<DBGWatch>(label, ref)); }
DBGControl* DbgControl_CreateCheckbox(const char* label, int32_t ref)
{
    return AddLabelled(Labelled<DBGCheckBox>(label, ref));
}
DBGControl* DbgControl_CreateColour(const char* label, int32_t ref) { return AddLabelled(Labelled<DBGColour>(label, ref)); }

namespace {

// A text or separator: a reference when the index is in the table, else the
// fixed label alone.
template <typename T>
T* TextLike(const char* label, int32_t ref)
{
    if (T* control = Labelled<T>(label, ref)) return control;
    if (label == nullptr) return nullptr;
    auto* control = new T();
    control->label = label;
    return control;
}

}  // namespace

DBGControl* DbgControl_CreateText(const char* label, int32_t ref) { return AddLabelled(TextLike<DBGText>(label, ref)); }

DBGControl* DbgControl_CreateTextSeparator(const char* label, int32_t ref, int32_t alignmentKind)
{
    DBGTextSeparator* control = TextLike<DBGTextSeparator>(label, ref);
    if (control != nullptr) control->alignment = alignmentKind == 1 ? 0.5f : alignmentKind == 2 ? 1.0f : 0.0f;
    return AddLabelled(control);
}

namespace {

template <typename T>
DBGControl* Slider(const char* label, int32_t ref, double min, double max, double step)
{
    T* control = Labelled<T>(label, ref);
    if (control != nullptr) control->min = min, control->max = max, control->step = step;
    return AddLabelled(control);
}

}  // namespace

DBGControl* DbgControl_CreateSlider(const char* label, int32_t ref, double min, double max, double step)
{
    return Slider<DBGSlider>(label, ref, min, max, step);
}
DBGControl* DbgControl_CreateSliderInt(const char* label, int32_t ref, double min, double max, double step)
{
    return Slider<DBGSliderInt>(label, ref, min, max, step);
}

DBGControl* DbgControl_CreateTextInput(const char* label, int32_t ref, const char* type)
{
    DBGTextInput* control = Labelled<DBGTextInput>(label, ref);
    if (control == nullptr) return nullptr;
    const char k = type != nullptr ? type[0] : 's';
    control->kind = (k == 'd' || k == 'i') ? 2 : (k == 'f' || k == 'g' || k == 'r') ? 3 : 1;
    return AddControl(control);
}

DBGControl* DbgControl_CreateDropDownFromText(const char* label, int32_t ref, const char* specifier)
{
    DBGDropDown* control = Labelled<DBGDropDown>(label, ref);
    if (control == nullptr) return nullptr;
    control->specifier = specifier != nullptr ? specifier : "";
    int64_t value = -1;
    size_t start = 0;
    const std::string& text = control->specifier;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t colon = item.find(':');
        value = colon != std::string::npos ? std::atoi(item.c_str() + colon + 1) : value + 1;
        control->labels.push_back(item.substr(0, colon));
        control->numbers.push_back(value);
        start = end + 1;
    }
    control->count = int32_t(control->labels.size());
    return AddControl(control);
}

DBGControl* DbgControl_CreateDropDown(const char* label, int32_t ref, int32_t count,
                                      const std::vector<std::string>& labels, const RValue* values)
{
    DBGDropDown* control = Labelled<DBGDropDown>(label, ref);
    if (control == nullptr) return nullptr;
    control->count = count;
    for (int32_t i = 0; i < count; ++i) {
        control->labels.push_back(size_t(i) < labels.size() ? labels[size_t(i)] : "");
        RValue copy;
        RValue_CopyConstruct(&copy, &values[i]);
        control->values.push_back(copy);
    }
    return AddControl(control);
}

DBGControl* DbgControl_CreateButton(const char* label, int32_t ref, int32_t width, int32_t height)
{
    DBGButton* control = Labelled<DBGButton>(label, ref);
    if (control != nullptr) control->width = width, control->height = height;
    return AddLabelled(control);
}

DBGControl* DbgControl_CreateSprite(const char* label, int32_t spriteRef, int32_t frameRef, int32_t width,
                                    int32_t height)
{
    DbgRef* frame = DbgRef_Get(frameRef);
    if (frame == nullptr) return nullptr;
    DBGSprite* control = Labelled<DBGSprite>(label, spriteRef);
    if (control == nullptr) return nullptr;
    control->frameRef = frame;
    control->width = width, control->height = height;
    return AddControl(control);
}

DBGControl* DbgControl_CreateSpriteButton(int32_t callable, int32_t spriteRef, int32_t frameRef, int32_t width,
                                          int32_t height, int32_t xOffset, int32_t yOffset, int32_t cropWidth,
                                          int32_t cropHeight, uint32_t background, uint32_t tint)
{
    DbgRef* call = DbgRef_Get(callable);
    DbgRef* frame = DbgRef_Get(frameRef);
    if (call == nullptr || frame == nullptr) return nullptr;
    DBGSpriteButton* control = Labelled<DBGSpriteButton>("", spriteRef);
    if (control == nullptr) return nullptr;
    char id[40];
    std::snprintf(id, sizeof id, "#%p", static_cast<void*>(control));
    control->label = id;
    control->callable = call;
    control->frameRef = frame;
    control->width = width, control->height = height;
    control->xOffset = xOffset, control->yOffset = yOffset;
    control->cropWidth = cropWidth, control->cropHeight = cropHeight;
    control->background = background, control->tint = tint;
    return AddControl(control);
}

void DbgOverlay_QueueFontGlyphs(const uint8_t* data, int32_t size, int32_t pixelSize, int32_t range)
{
    DbgFontGlyphs glyphs;
    if (data != nullptr && size > 0) glyphs.data.assign(data, data + size);
    glyphs.pixelSize = pixelSize;
    glyphs.range = range;
    g_fontGlyphs.push_back(std::move(glyphs));
}

std::vector<DbgFontGlyphs>& DbgOverlay_QueuedFontGlyphs() { return g_fontGlyphs; }

void DbgView_FreeAll()
{
    while (g_firstView != nullptr) DbgView_Delete(g_firstView);
    g_fontGlyphs.clear();
}
