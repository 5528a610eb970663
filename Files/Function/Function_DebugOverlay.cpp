// The debug-overlay control built-ins: ref_create, the dbg_* panels and
// controls, and the two overlay input queries.
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/DebugReferences.h"
#include "Files/Debug/DebugViews.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceIterator.h"
#include "Files/Support/FileAreas.h"
#include "Files/Variable/GlobalObject.h"
#include "Files/Variable/VariableAccess.h"
#include "Files/Variable/VariableNames.h"
#include "Platform/MemoryManager.h"

namespace {

using Args = RValue*;

int32_t g_callbackCounter = 0;

bool Present(int32_t argc, Args a, int32_t i) { return i < argc && RValue_Kind(&a[i]) != VALUE_UNDEFINED; }

uint32_t RefTag(const RValue* v) { return uint32_t(v->bits >> 32); }
int32_t RefIndex(const RValue* v) { return int32_t(uint32_t(v->bits)); }
bool IsDbgRef(const RValue* v) { return RValue_Kind(v) == VALUE_REF && RefTag(v) == REFTYPE_TAG_DBGREF; }

void SetDbgRef(RValue& result, int32_t index)
{
    if (index < 0) return;
    RValue_SetRef(&result, REFTYPE_TAG_DBGREF, index);
}

void SetPointer(RValue& result, void* pointer)
{
    RValue_ReleaseIfRef(&result);
    result.ptr = pointer;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// A reference argument read as a dbgref index (the getter reports misuse).
int32_t RefArg(const RValue* value)
{
    return ArgAsRefIndexBounded(value, 0, REFTYPE_TAG_DBGREF, DbgRef_Count(), nullptr, false, false);
}

// The references a "reference or array" argument holds, one per control.
std::vector<int32_t> RefsOf(Args a, int32_t i)
{
    std::vector<int32_t> refs;
    if (RValue_Kind(&a[i]) == VALUE_ARRAY && a[i].arr != nullptr) {
        for (int32_t k = 0; k < ArrayRef_Length(a[i].arr); ++k) refs.push_back(RefArg(ArrayRef_ItemAt(a[i].arr, k)));
    } else {
        refs.push_back(RefArg(&a[i]));
    }
    return refs;
}

// An optional label: null when absent, so the control shows its reference's name.
struct Label {
    std::string text;
    bool given = false;
    const char* get() const { return given ? text.c_str() : nullptr; }
};
Label LabelArg(int32_t argc, Args a, int32_t i)
{
    Label l;
    if (Present(argc, a, i)) l.text = ArgAsString(a, i), l.given = true;
    return l;
}

VQObjectBase* FirstInstance(int32_t target, CInstance* self, CInstance* other)
{
    InstanceIterator iterator;
    InstanceIterator_Init(&iterator, target, self, other, false);
    return AsObject(iterator.Next());
}

// A callback argument as a reference: callables go into a hidden global
// variable of their own; a dbgref is used as it is. -1 (after the message
// for a value that cannot be called) when there is none.
int32_t CallbackRef(const RValue* value, const char* notCallable)
{
    if (IsDbgRef(value)) return RefIndex(value);
    const uint32_t kind = RValue_Kind(value);
    const bool candidate = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_OBJECT ||
                           (kind == VALUE_REF && RefTag(value) == REFTYPE_TAG_SCRIPT);
    if (!candidate) return -1;
    if (!Value_IsFunction(value)) {
        RuntimeError("%s", notCallable);
        return -1;
    }
    if (g_GlobalObject == nullptr) return -1;
    char name[40];
    std::snprintf(name, sizeof name, "@@DbgRef%d@@", g_callbackCounter++);
    const int32_t slot = Variable_FindOrAddSlot(g_GlobalObject, name);
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    Variable_SetOnObject(g_GlobalObject, slot, DBGREF_NO_INDEX, &copy);
    RValue_Release(&copy);
    return DbgRef_Create(name, g_GlobalObject, slot, DBGREF_NO_INDEX);
}

#define DBG(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, Args a)

DBG(RefCreate)
{
    if (argc < 1) return;
    if (RValue_Kind(&a[0]) == VALUE_REF && RefTag(&a[0]) == REFTYPE_TAG_DBGREF) {
        const int32_t base = RefIndex(&a[0]);
        if (argc == 1) {
            SetDbgRef(result, DbgRef_CreateElement(base, DBGREF_NO_INDEX));
            return;
        }
        if (RValue_Kind(&a[1]) == VALUE_REF) {
            if (RefTag(&a[1]) != REFTYPE_TAG_DBGREF) {
                RuntimeError("argument 1 invalid handle, expecting dbgref got %s", RefType_Name(RefTag(&a[1])));
                return;
            }
            SetDbgRef(result, DbgRef_CreateIndexedByRef(base, RefIndex(&a[1])));
        } else if (RValue_Kind(&a[1]) == VALUE_STRING) {
            const int32_t slot = Variable_FindOrAddSlot(nullptr, ArgAsString(a, 1));
            SetDbgRef(result, DbgRef_CreateMember(base, slot, argc > 2 ? ArgAsInt32(a, 2) : DBGREF_NO_INDEX));
        } else {
            SetDbgRef(result, DbgRef_CreateElement(base, ArgAsInt32(a, argc > 2 ? 2 : 1)));
        }
        return;
    }
    if (RValue_Kind(&a[0]) == VALUE_REF && RefTag(&a[0]) != REFTYPE_TAG_INSTANCE && RefTag(&a[0]) != REFTYPE_TAG_OBJECT) {
        RuntimeError("argument 0 invalid handle, expecting dbgref got %s", RefType_Name(RefTag(&a[0])));
        return;
    }
    VQObjectBase* owner = RValue_Kind(&a[0]) == VALUE_OBJECT ? a[0].obj : FirstInstance(ArgAsInt32(a, 0), self, other);
    if (owner == nullptr || argc < 2) {
        RuntimeError("Unable to create a ref");
        return;
    }
    int32_t slot;
    std::string name;
    if (RValue_Kind(&a[1]) == VALUE_STRING) {
        name = ArgAsString(a, 1);
        slot = Variable_FindOrAddSlot(owner, name.c_str());
    } else {
        slot = ArgAsInt32(a, 1);
        name = Variable_SlotName(owner, slot);
    }
    if (argc > 2 && IsDbgRef(&a[2]))
        SetDbgRef(result, DbgRef_CreateWithIndexRef(name.c_str(), owner, slot, RefIndex(&a[2])));
    else
        SetDbgRef(result, DbgRef_Create(name.c_str(), owner, slot, argc > 2 ? ArgAsInt32(a, 2) : DBGREF_NO_INDEX));
}

DBG(DbgViewB)
{
    const std::string name = ArgAsString(a, 0);
    DBGView* view = DbgView_Create(name.c_str(), ArgAsBool(a, 1), Present(argc, a, 2) ? ArgAsInt32(a, 2) : -1,
                                   Present(argc, a, 3) ? ArgAsInt32(a, 3) : -1,
                                   Present(argc, a, 4) ? ArgAsInt32(a, 4) : 500,
                                   Present(argc, a, 5) ? ArgAsInt32(a, 5) : 400);
    SetPointer(result, view);
}
DBG(DbgViewDelete)
{
    if (RValue_Kind(&a[0]) == VALUE_PTR) DbgView_Delete(a[0].ptr);
}
DBG(DbgViewExists) { RValue_SetBool(&result, RValue_Kind(&a[0]) == VALUE_PTR && DbgView_Exists(a[0].ptr)); }
DBG(DbgSectionB)
{
    const std::string name = ArgAsString(a, 0);
    SetPointer(result, DbgSection_Create(name.c_str(), Present(argc, a, 1) ? ArgAsBool(a, 1) : true));
}
DBG(DbgSectionDelete)
{
    if (RValue_Kind(&a[0]) == VALUE_PTR) DbgSection_Delete(a[0].ptr);
}
DBG(DbgSectionExists) { RValue_SetBool(&result, RValue_Kind(&a[0]) == VALUE_PTR && DbgSection_Exists(a[0].ptr)); }
DBG(DbgSameLine) { DbgControl_CreateSameLine(); }

DBG(DbgWatch)
{
    const Label label = LabelArg(argc, a, 1);
    for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateWatch(label.get(), ref);
}
DBG(DbgCheckbox)
{
    const Label label = LabelArg(argc, a, 1);
    for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateCheckbox(label.get(), ref);
}
DBG(DbgColour)
{
    const Label label = LabelArg(argc, a, 1);
    for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateColour(label.get(), ref);
}

// A text or separator: references show their values; anything else is shown
// as fixed text.
void TextLike(Args a, int32_t alignment, bool separator)
{
    auto make = [&](const char* label, int32_t ref) {
        if (separator) DbgControl_CreateTextSeparator(label, ref, alignment);
        else DbgControl_CreateText(label, ref);
    };
    if (IsDbgRef(&a[0]) || RValue_Kind(&a[0]) == VALUE_ARRAY) {
        for (int32_t ref : RefsOf(a, 0)) make(nullptr, ref);
        return;
    }
    const std::string text = ArgAsString(a, 0);
    make(text.c_str(), -1);
}
DBG(DbgText) { TextLike(a, 0, false); }
DBG(DbgTextSeparator) { TextLike(a, Present(argc, a, 1) ? ArgAsInt32(a, 1) : 0, true); }

DBG(DbgSlider)
{
    const double min = Present(argc, a, 1) ? ArgAsReal(a, 1) : 2.2250738585072014e-308;
    const double max = Present(argc, a, 2) ? ArgAsReal(a, 2) : 1.7976931348623157e308;
    const Label label = LabelArg(argc, a, 3);
    const double step = Present(argc, a, 4) ? ArgAsReal(a, 4) : -1.0;
    for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateSlider(label.get(), ref, min, max, step);
}
DBG(DbgSliderInt)
{
    const int32_t min = Present(argc, a, 1) ? ArgAsInt32(a, 1) : 0;
    const int32_t max = Present(argc, a, 2) ? ArgAsInt32(a, 2) : 2147483647;
    const Label label = LabelArg(argc, a, 3);
    const int32_t step = Present(argc, a, 4) ? ArgAsInt32(a, 4) : -1;
    for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateSliderInt(label.get(), ref, min, max, step);
}
DBG(DbgTextInput)
{
    const Label label = LabelArg(argc, a, 1);
    const std::string type = Present(argc, a, 2) ? ArgAsString(a, 2) : "s";
    for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateTextInput(label.get(), ref, type.c_str());
}

DBG(DbgDropDown)
{
    if (RValue_Kind(&a[1]) == VALUE_ARRAY) {
        ArrayRef* values = a[1].arr;
        const int32_t count = values != nullptr ? ArrayRef_Length(values) : 0;
        std::vector<std::string> labels;
        Label label;
        if (Present(argc, a, 2) && RValue_Kind(&a[2]) == VALUE_ARRAY) {
            for (int32_t i = 0; a[2].arr != nullptr && i < ArrayRef_Length(a[2].arr); ++i) {
                LocalValue text;
                RValue_Assign(&text.v, ArrayRef_ItemAt(a[2].arr, i));
                labels.push_back(ArgAsString(&text.v, 0));
            }
            label = LabelArg(argc, a, 3);
        } else {
            for (int32_t i = 0; i < count; ++i) labels.push_back(ArgAsString(ArrayRef_ItemAt(values, i), 0));
            label = LabelArg(argc, a, 2);
        }
        const RValue* items = count > 0 ? ArrayRef_ItemAt(values, 0) : nullptr;
        for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateDropDown(label.get(), ref, count, labels, items);
        return;
    }
    if (Present(argc, a, 2) && RValue_Kind(&a[2]) == VALUE_ARRAY) {
        RuntimeError("dbg_drop_down :: when value array is not provided, label array is not supported.");
        return;
    }
    const std::string specifier = ArgAsString(a, 1);
    const Label label = LabelArg(argc, a, 2);
    for (int32_t ref : RefsOf(a, 0)) DbgControl_CreateDropDownFromText(label.get(), ref, specifier.c_str());
}

DBG(DbgButton)
{
    const std::string label = ArgAsString(a, 0);
    const int32_t ref = CallbackRef(&a[1], "argument 1 needs to be function");
    if (ref < 0) return;
    DbgControl_CreateButton(label.c_str(), ref, Present(argc, a, 2) ? ArgAsInt32(a, 2) : 150,
                            Present(argc, a, 3) ? ArgAsInt32(a, 3) : 25);
}

DBG(DbgSprite)
{
    const std::vector<int32_t> sprites = RefsOf(a, 0), frames = RefsOf(a, 1);
    const Label label = LabelArg(argc, a, 2);
    const int32_t width = Present(argc, a, 3) ? ArgAsInt32(a, 3) : -1;
    const int32_t height = Present(argc, a, 4) ? ArgAsInt32(a, 4) : -1;
    for (size_t i = 0; i < sprites.size() && i < frames.size(); ++i)
        DbgControl_CreateSprite(label.get(), sprites[i], frames[i], width, height);
}

DBG(DbgSpriteButton)
{
    const int32_t callback = CallbackRef(&a[0], "argument 0 needs to be function");
    if (callback < 0) return;
    auto opt = [&](int32_t i, int32_t fallback) { return Present(argc, a, i) ? ArgAsInt32(a, i) : fallback; };
    DbgControl_CreateSpriteButton(callback, RefArg(&a[1]), RefArg(&a[2]), opt(3, 0), opt(4, 0), opt(5, 0), opt(6, 0),
                                  opt(7, 0), opt(8, 0), uint32_t(opt(9, int32_t(0xFF000000u))),
                                  uint32_t(opt(10, int32_t(0xFFFFFFFFu))));
}

DBG(DbgAddFontGlyphs)
{
    const std::string file = ArgAsString(a, 0);
    int32_t size = 0;
    char* data = LoadSaveFile(file.c_str(), &size);
    if (data == nullptr) data = LoadBundleFile(file.c_str(), &size);
    if (data == nullptr) return;
    DbgOverlay_QueueFontGlyphs(reinterpret_cast<const uint8_t*>(data), size, Present(argc, a, 1) ? ArgAsInt32(a, 1) : 8,
                               Present(argc, a, 2) ? ArgAsInt32(a, 2) : -1);
    MemoryManager_Free(data);
}

DBG(IsMouseOverDebugOverlay) { RValue_SetBool(&result, DebugOverlay_WantsMouse()); }
DBG(IsKeyboardUsedDebugOverlay) { RValue_SetBool(&result, DebugOverlay_WantsKeyboard()); }

#undef DBG

}  // namespace

void DebugOverlay_RegisterBuiltins()
{
    Function_Register("ref_create", RefCreate, -1);
    Function_Register("dbg_view", DbgViewB, -1);
    Function_Register("dbg_view_delete", DbgViewDelete, 1);
    Function_Register("dbg_view_exists", DbgViewExists, 1);
    Function_Register("dbg_section", DbgSectionB, -1);
    Function_Register("dbg_section_delete", DbgSectionDelete, 1);
    Function_Register("dbg_section_exists", DbgSectionExists, 1);
    Function_Register("dbg_same_line", DbgSameLine, 0);
    Function_Register("dbg_watch", DbgWatch, -1);
    Function_Register("dbg_text", DbgText, 1);
    Function_Register("dbg_text_separator", DbgTextSeparator, -1);
    Function_Register("dbg_checkbox", DbgCheckbox, -1);
    Function_Register("dbg_colour", DbgColour, -1);
    Function_Register("dbg_color", DbgColour, -1);
    Function_Register("dbg_slider", DbgSlider, -1);
    Function_Register("dbg_slider_int", DbgSliderInt, -1);
    Function_Register("dbg_text_input", DbgTextInput, -1);
    Function_Register("dbg_drop_down", DbgDropDown, -1);
    Function_Register("dbg_button", DbgButton, -1);
    Function_Register("dbg_sprite", DbgSprite, -1);
    Function_Register("dbg_sprite_button", DbgSpriteButton, -1);
    Function_Register("dbg_add_font_glyphs", DbgAddFontGlyphs, -1);
    Function_Register("is_mouse_over_debug_overlay", IsMouseOverDebugOverlay, -1);
    Function_Register("is_keyboard_used_debug_overlay", IsKeyboardUsedDebugOverlay, -1);
}
