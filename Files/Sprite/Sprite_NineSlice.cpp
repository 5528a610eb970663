// The nine-slice settings object, its script view "NineSlice" and the proxy
// through which a sprite keeps it alive while the collector runs.
#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

VQObjectBase* g_nineSlicePrototype = nullptr;
constexpr int32_t kModeCount = 5;

CNineSliceData* Self(CInstance* self) { return static_cast<CNineSliceData*>(AsObject(self)); }

// The element index an accessor is called with (a getter's first argument, a
// setter's second); plain access passes the "no index" marker.
int64_t IndexOf(const RValue* index) { return index != nullptr ? index->v64 : ARRAY_INDEX_NONE; }

bool RefuseIndex(int64_t index)
{
    if (index == ARRAY_INDEX_NONE) return false;
    RuntimeError("trying to index a property which is not an array");
    return true;
}

bool RefuseModeIndex(int64_t index)
{
    if (index >= 0 && index < kModeCount) return false;
    RuntimeError("trying to access index %d from an array with %d elements", int32_t(index), kModeCount);
    return true;
}

RValue* GetBorder(CInstance* self, RValue* result, RValue** args, int32_t CNineSliceData::*field)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, Self(self)->*field);
    return result;
}
RValue* SetBorder(CInstance* self, RValue* result, RValue** args, int32_t CNineSliceData::*field)
{
    if (RefuseIndex(IndexOf(args[1]))) return result;
    CNineSliceData* data = Self(self);
    data->*field = RValue_ToInt32(args[0]);
    data->cacheDirty = true;
    return result;
}

#define BORDER_ACCESSORS(Name, field)                                                  \
    RValue* Get##Name(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args) \
    {                                                                                  \
        return GetBorder(self, result, args, &CNineSliceData::field);                  \
    }                                                                                  \
    RValue* Set##Name(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args) \
    {                                                                                  \
        return SetBorder(self, result, args, &CNineSliceData::field);                  \
    }
BORDER_ACCESSORS(Left, left)
BORDER_ACCESSORS(Top, top)
BORDER_ACCESSORS(Right, right)
BORDER_ACCESSORS(Bottom, bottom)
#undef BORDER_ACCESSORS

RValue* GetEnabled(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[0]))) RValue_SetReal(result, Self(self)->enabled ? 1.0 : 0.0);
    return result;
}
// Switching drawing on or off leaves the tile cache as it is.
RValue* SetEnabled(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (!RefuseIndex(IndexOf(args[1]))) Self(self)->enabled = RValue_ToBool(args[0]);
    return result;
}

RValue* GetTileMode(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    const CNineSliceData* data = Self(self);
    const int64_t index = IndexOf(args[0]);
    if (index != ARRAY_INDEX_NONE) {
        if (!RefuseModeIndex(index)) RValue_SetReal(result, data->tileMode[index]);
        return result;
    }
    ArrayRef* array = ArrayRef_Create();
    RValueArray_Resize(array, kModeCount);
    for (int32_t i = 0; i < kModeCount; ++i) RValue_SetReal(ArrayRef_ItemAt(array, i), data->tileMode[i]);
    RValue_ReleaseIfRef(result);
    result->arr = array;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    return result;
}

// By index a mode is stored unchecked; a whole array is checked item by item,
// a mode out of range becoming Stretch with a console note.
RValue* SetTileMode(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    CNineSliceData* data = Self(self);
    const int64_t index = IndexOf(args[1]);
    if (index != ARRAY_INDEX_NONE) {
        if (RefuseModeIndex(index)) return result;
        data->tileMode[index] = RValue_ToInt32(args[0]);
        data->cacheDirty = true;
        return result;
    }
    if (RValue_Kind(args[0]) != VALUE_ARRAY) return result;
    ArrayRef* array = args[0]->arr;
    const int32_t length = ArrayRef_Length(array);
    if (length > 0 && array->items == nullptr) {
        RuntimeError("Invalid array passed to tilemode property");
        return result;
    }
    if (length < kModeCount) {
        RuntimeError("Array passed to tilemode property is too small - should have %d elements", kModeCount);
        return result;
    }
    int32_t modes[kModeCount];
    for (int32_t i = 0; i < kModeCount; ++i) {
        const int32_t mode = RValue_ToInt32(ArrayRef_ItemAt(array, i));
        if (uint32_t(mode) > uint32_t(NINESLICE_HIDE)) {
            DebugConsole().Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
            modes[i] = NINESLICE_STRETCH;
        } else {
            modes[i] = mode;
        }
    }
    for (int32_t i = 0; i < kModeCount; ++i) data->tileMode[i] = modes[i];
    data->cacheDirty = true;
    return result;
}

const PropertyAccessorEntry kNineSliceProperties[] = {
    {"left", &GetLeft, &SetLeft},           {"top", &GetTop, &SetTop},
    {"right", &GetRight, &SetRight},        {"bottom", &GetBottom, &SetBottom},
    {"enabled", &GetEnabled, &SetEnabled},  {"tilemode", &GetTileMode, &SetTileMode},
};

}  // namespace

CNineSliceData::CNineSliceData() : VQSelfDeletingObject(0, OBJECT_DEFAULT_SLOT_KIND)
{
    Register();
    m_kind = OBJECT_KIND_NINE_SLICE;
    InitPrototype(&g_nineSlicePrototype, "NineSlice", "NineSlicePrototype", kNineSliceProperties,
                  int32_t(sizeof(kNineSliceProperties) / sizeof(kNineSliceProperties[0])));
}

CNineSliceData::~CNineSliceData()
{
    MemoryManager_Free(cachePositions);
    MemoryManager_Free(cacheUVs);
    cachePositions = cacheUVs = nullptr;
    if (m_tableIndex >= 0) {
        // Deleted by its sprite rather than swept: neither the remembered sets
        // nor the mark queue may keep the address.
        GC_NoteObjectFreed(this);
        g_GCObjectTable.Recycle(m_tableIndex);
        m_tableIndex = -1;
    }
}

void CNineSliceData::CopySettings(const CNineSliceData& from)
{
    left = from.left;
    top = from.top;
    right = from.right;
    bottom = from.bottom;
    enabled = from.enabled;
    for (int32_t i = 0; i < kModeCount; ++i) tileMode[i] = from.tileMode[i];
    cacheDirty = true;
}

void CNineSliceData::AppendCacheVertex(float x, float y, float u, float v)
{
    if (cacheCount == cacheCapacity) {
        const int32_t capacity = cacheCapacity == 0 ? 1 : cacheCapacity * 2;
        const uint64_t bytes = uint64_t(capacity) * 2 * sizeof(float);
        cachePositions = static_cast<float*>(MemoryManager_Resize(cachePositions, bytes, __FILE__, __LINE__));
        cacheUVs = static_cast<float*>(MemoryManager_Resize(cacheUVs, bytes, __FILE__, __LINE__));
        cacheCapacity = capacity;
    }
    float* position = cachePositions + size_t(cacheCount) * 2;
    float* uv = cacheUVs + size_t(cacheCount) * 2;
    position[0] = x;
    position[1] = y;
    uv[0] = u;
    uv[1] = v;
    ++cacheCount;
}

void NineSlice_DropPrototypeHolder() { g_nineSlicePrototype = nullptr; }

// ---- Sprite_GCProxy

Sprite_GCProxy::Sprite_GCProxy(CSprite* sprite) : m_sprite(sprite) {}

Sprite_GCProxy::~Sprite_GCProxy()
{
    if (m_sprite != nullptr && m_sprite->nineSliceProxy == this) m_sprite->nineSliceProxy = nullptr;
    m_sprite = nullptr;
}

bool Sprite_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    const bool go = VQObjectBase::Mark(bitmap, bitCount);
    if (go && m_sprite != nullptr && m_sprite->nineSlice != nullptr) GC_QueueMark(m_sprite->nineSlice, false, this);
    return go;
}

void CSprite::SetNineSlice(CNineSliceData* data)
{
    if (!GC_IsEnabled()) {
        if (data != nineSlice) delete nineSlice;
        nineSlice = data;
        return;
    }
    nineSlice = data;
    if (data == nullptr) {
        if (nineSliceProxy != nullptr) {
            nineSliceProxy->m_sprite = nullptr;
            GC_RemoveFromRootContainer(nineSliceProxy);
            nineSliceProxy = nullptr;
        }
        return;
    }
    if (nineSliceProxy == nullptr) nineSliceProxy = new Sprite_GCProxy(this);
    GC_WriteBarrier(nineSliceProxy, data);
}
