// The on-screen virtual keys: rectangles in GUI coordinates that drive a key
// or a mouse button of device 0 while a pointer lies inside them.
#include <cstring>
#include <memory>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/IO/IO_Input.h"

namespace {

std::unique_ptr<VirtualKey[]> g_table;
int32_t g_count = 0;
uint32_t g_touchMask = 0;

InputSnapshot& S = g_InputSnapshot;

bool ReadInt(IBuffer* buffer, int32_t type, int32_t* out)
{
    LocalValue field;
    if (buffer->Read(type, &field.v) != BUFFER_OK) return false;
    *out = RValue_ToInt32(&field.v);
    return true;
}

void WriteInt(IBuffer* buffer, int32_t type, int32_t number)
{
    RValue field;
    RValue_InitReal(&field, number);
    buffer->Write(type, &field);
}

void Apply(const VirtualKey& key, bool now, bool changed)
{
    if (key.keyCode != 0) {
        if (key.keyCode < 0 || key.keyCode >= IO_KEY_COUNT) return;
        if (now) {
            S.keyDown[key.keyCode] = 1;
            if (changed) S.keyPressed[key.keyCode] = 1;
        } else if (changed) {
            S.keyDown[key.keyCode] = 0;
            S.keyReleased[key.keyCode] = 1;
        }
        return;
    }
    if (key.mouseButton < 1 || key.mouseButton > IO_BUTTON_COUNT) return;
    const int32_t b = key.mouseButton - 1;
    if (now && changed) S.buttonPressed[0][b] = 1;
    if (now && !changed) S.buttonDown[0][b] = 1;
    if (!now && changed) S.buttonReleased[0][b] = 1;
}

}  // namespace

VirtualKey* VirtualKey_Table() { return g_table.get(); }
int32_t VirtualKey_Count() { return g_count; }
uint32_t VirtualKey_TouchMask() { return g_touchMask; }

void VirtualKey_CreateTable()
{
    g_table = std::make_unique<VirtualKey[]>(VIRTUAL_KEY_COUNT);
    std::memset(g_table.get(), 0, sizeof(VirtualKey) * VIRTUAL_KEY_COUNT);
    for (int32_t i = 0; i < VIRTUAL_KEY_COUNT; ++i) g_table[i].id = int16_t(i);
    g_count = VIRTUAL_KEY_COUNT;
    g_touchMask = 0;
}

void VirtualKey_FreeTable()
{
    g_table.reset();
    g_count = 0;
    g_touchMask = 0;
}

int32_t VirtualKey_FindFree()
{
    for (int32_t i = 0; i < g_count; ++i)
        if ((g_table[i].flags & VIRTUAL_KEY_ACTIVE) == 0) return i;
    return -1;
}

int32_t VirtualKey_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t keyCode)
{
    const int32_t index = VirtualKey_FindFree();
    if (index < 0) return -1;
    VirtualKey& key = g_table[index];
    key.x = x;
    key.y = y;
    key.width = width;
    key.height = height;
    key.keyCode = keyCode;
    key.x2 = int32_t(uint32_t(x) + uint32_t(width));
    key.y2 = int32_t(uint32_t(y) + uint32_t(height));
    key.flags = VIRTUAL_KEY_ACTIVE;
    key.reserved[0] = key.reserved[1] = 0;
    key.mouseButton = 0;
    return index;
}

void VirtualKey_Delete(int32_t index)
{
    if (index >= 0 && index < g_count) g_table[index].flags = 0;
}

void VirtualKey_DeleteAll()
{
    for (int32_t i = 0; i < g_count; ++i) g_table[i].flags = 0;
}

void VirtualKey_SetShown(int32_t index, bool shown)
{
    if (index < 0 || index >= g_count) return;
    int16_t& flags = g_table[index].flags;
    flags = shown ? int16_t(flags | VIRTUAL_KEY_SHOWN) : int16_t(flags & ~VIRTUAL_KEY_SHOWN);
}

void IO_UpdateVirtualKeys()
{
    if (!g_table) return;
    uint32_t mask = 0;
    for (PointerSlot& slot : g_PointerTableCopy) {
        if ((slot.state & POINTER_ACTIVE) == 0) continue;
        float gx, gy;
        WindowToGUI(float(slot.x), float(slot.y), &gx, &gy);
        const auto px = int32_t(gx), py = int32_t(gy);
        slot.state = 0;
        // The mask has 32 bits: keys above 31 never respond.
        for (int32_t i = 0; i < g_count && i < 32; ++i) {
            const VirtualKey& key = g_table[i];
            if ((key.flags & VIRTUAL_KEY_ACTIVE) != 0 && key.x <= px && px < key.x2 && key.y <= py && py < key.y2)
                mask |= 1u << i;
        }
    }
    for (int32_t i = 0; i < g_count; ++i) {
        const VirtualKey& key = g_table[i];
        if ((key.flags & VIRTUAL_KEY_ACTIVE) == 0) continue;
        const uint32_t bit = i < 32 ? 1u << i : 0u;
        Apply(key, (mask & bit) != 0, ((mask ^ g_touchMask) & bit) != 0);
    }
    g_touchMask = mask;
}

void IO_DrawVirtualKeys()
{
    if (!g_table) return;
    uint32_t shown = 0;
    for (int32_t i = 0; i < g_count; ++i)
        if ((g_table[i].flags & VIRTUAL_KEY_SHOWN) != 0) ++shown;
    if (shown == 0) return;

    DebugOverlay_BeginDraw();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    const float windowW = float(Window_GetClientWidth()), windowH = float(Window_GetClientHeight());
    const float guiW = g_WindowToGUI.guiWidth > 0 ? float(g_WindowToGUI.guiWidth) : windowW;
    const float guiH = g_WindowToGUI.guiHeight > 0 ? float(g_WindowToGUI.guiHeight) : windowH;
    const float ox = float(left), oy = float(top);
    auto wx = [&](int32_t gx) { return guiW > 0.0f ? float(gx) / guiW * (windowW - 2.0f * ox) + ox : ox; };
    auto wy = [&](int32_t gy) { return guiH > 0.0f ? float(gy) / guiH * (windowH - 2.0f * oy) + oy : oy; };

    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(4, nullptr, 24, shown * 6));
    if (v != nullptr) {
        constexpr uint32_t white = 0xFFFFFFFFu;
        for (int32_t i = 0; i < g_count; ++i) {
            const VirtualKey& key = g_table[i];
            if ((key.flags & VIRTUAL_KEY_SHOWN) == 0) continue;
            const float x1 = wx(key.x), y1 = wy(key.y), x2 = wx(key.x2), y2 = wy(key.y2);
            const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
            for (const auto& c : corners) *v++ = TexturedVertex{0.0f, 0.0f, white, c[0], c[1], 0.5f};
        }
    }
    DebugOverlay_EndDraw();
}

void VirtualKey_Write(IBuffer* buffer)
{
    WriteInt(buffer, buffer_s32, VIRTUAL_KEY_SAVE_MARKER);
    WriteInt(buffer, buffer_s32, g_count);
    for (int32_t i = 0; i < g_count; ++i) {
        const VirtualKey& k = g_table[i];
        WriteInt(buffer, buffer_s16, k.flags);
        WriteInt(buffer, buffer_s16, k.id);
        for (int32_t value : {k.x, k.y, k.x2, k.y2, k.width, k.height, k.reserved[0], k.reserved[1], k.keyCode,
                              k.mouseButton})
            WriteInt(buffer, buffer_s32, value);
    }
}

bool VirtualKey_Read(IBuffer* buffer)
{
    int32_t marker = 0, count = 0;
    if (buffer == nullptr || !ReadInt(buffer, buffer_s32, &marker) || marker != VIRTUAL_KEY_SAVE_MARKER) return false;
    // A count the table cannot hold, or a block that ends early, leaves the table as it was.
    if (!ReadInt(buffer, buffer_s32, &count) || count < 0 || count > VIRTUAL_KEY_COUNT) return false;
    auto read = std::make_unique<VirtualKey[]>(size_t(count) + 1);
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey& k = read[i];
        int32_t flags = 0, id = 0;
        if (!ReadInt(buffer, buffer_s16, &flags) || !ReadInt(buffer, buffer_s16, &id)) return false;
        k.flags = int16_t(flags);
        k.id = int16_t(id);
        for (int32_t* field : {&k.x, &k.y, &k.x2, &k.y2, &k.width, &k.height, &k.reserved[0], &k.reserved[1],
                               &k.keyCode, &k.mouseButton})
            if (!ReadInt(buffer, buffer_s32, field)) return false;
    }
    if (!g_table) VirtualKey_CreateTable();
    std::memcpy(g_table.get(), read.get(), sizeof(VirtualKey) * size_t(count));
    g_count = count;
    return true;
}
