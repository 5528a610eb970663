// The sprite asset built-ins (queries, masks and boxes, run-time sprites,
// saving frames as PNG files, GPU residency) and the texture and texture
// group built-ins over the texture load manager.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceDraw.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics_API/PNG_Write.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

void SetReal(RValue& result, double value)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitReal(&result, value);
}

void SetSpriteRef(RValue& result, int32_t index)
{
    RValue_ReleaseIfRef(&result);
    AssetRef_Make(&result, ASSET_SPRITE, index);
}

// ---- The sprite argument. Strict: an index outside the table or an empty
// slot is a script error; lax: accepted; quiet: accepted without the type report.
enum class Read { Strict, Lax, Quiet };

int32_t SpriteArg(RValue* a, int32_t i, Read mode = Read::Strict)
{
    return ArgAsRefIndexBounded(a, i, REFTYPE_TAG_SPRITE, Sprite_SlotCount(),
                                mode == Read::Strict ? Sprite_ItemTable() : nullptr, mode != Read::Strict,
                                mode == Read::Quiet);
}

bool IsVector(const CSprite* s) { return s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG; }
bool IsSkeleton(const CSprite* s) { return s->kind == SPRITE_KIND_SKELETON; }

// ---- Queries.

BUILTIN(SpriteExists) { SetReal(result, Sprite_Exists(SpriteArg(a, 0, Read::Quiet)) ? 1 : 0); }

BUILTIN(SpriteGetName)
{
    const int32_t index = SpriteArg(a, 0, Read::Lax);
    SetResultText(&result, Sprite_Exists(index) ? Sprite_GetName(index) : "<undefined>");
}

// A property of the sprite, or -1 when it is missing.
template <typename F>
void SpriteQuery(RValue& result, RValue* a, Read mode, F field)
{
    const CSprite* s = Sprite_Get(SpriteArg(a, 0, mode));
    SetReal(result, s != nullptr ? double(field(s)) : -1.0);
}

BUILTIN(SpriteGetNumber) { SpriteQuery(result, a, Read::Lax, [](const CSprite* s) { return s->frameCount; }); }
BUILTIN(SpriteGetWidth) { SpriteQuery(result, a, Read::Lax, [](const CSprite* s) { return s->width; }); }
BUILTIN(SpriteGetHeight) { SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->height; }); }
BUILTIN(SpriteGetXOffset) { SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->xorigin; }); }
BUILTIN(SpriteGetYOffset) { SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->yorigin; }); }
BUILTIN(SpriteGetBBoxMode) { SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->bboxMode; }); }
BUILTIN(SpriteGetBBoxLeft) { SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->bboxLeft; }); }
BUILTIN(SpriteGetBBoxTop) { SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->bboxTop; }); }
BUILTIN(SpriteGetBBoxRight) { SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->bboxRight; }); }
BUILTIN(SpriteGetBBoxBottom)
{
    SpriteQuery(result, a, Read::Strict, [](const CSprite* s) { return s->bboxBottom; });
}

// The speed and its type: the attached sequence's while one animates the sprite.
void SpeedQuery(RValue& result, RValue* a, bool type)
{
    const int32_t index = SpriteArg(a, 0);
    SetReal(result, -1);
    const CSprite* s = Sprite_Get(index);
    if (s == nullptr) {
        DebugConsole().Output("Sprite id %d not found\n", index);
        return;
    }
    if (s->frameSequence != nullptr)
        SetReal(result, type ? double(s->frameSequence->playbackSpeedType) : double(s->frameSequence->playbackSpeed));
    else
        SetReal(result, type ? double(s->playbackSpeedType) : double(s->playbackSpeed));
}
BUILTIN(SpriteGetSpeed) { SpeedQuery(result, a, false); }
BUILTIN(SpriteGetSpeedType) { SpeedQuery(result, a, true); }

BUILTIN(SpriteSetSpeed)
{
    const int32_t index = SpriteArg(a, 0);
    const float speed = ArgAsFloat(a, 1);
    const int32_t type = ArgAsInt32(a, 2);
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) {
        DebugConsole().Output("Sprite id %d not found\n", index);
        SetReal(result, -1);
        return;
    }
    s->playbackSpeed = speed;
    s->playbackSpeedType = type;
    if (s->frameSequence != nullptr) {
        s->frameSequence->playbackSpeed = speed;
        s->frameSequence->playbackSpeedType = type;
    }
}

BUILTIN(SpriteGetTpe)
{
    SpriteArg(a, 0);
    SetReal(result, 0);
    if (argc > 1 && RValue_Kind(&a[1]) != VALUE_REAL)
        RuntimeError("%s argument %d should be a Real!", Builtin_CurrentName(), 1);
}

// ---- Nine-slice settings.

// The sprite of a nine-slice built-in, or null after the console note.
CSprite* NineSliceSprite(RValue* a)
{
    const int32_t index = SpriteArg(a, 0);
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) DebugConsole().Output("Sprite id %d not found\n", index);
    return s;
}

// The sprite's settings, made empty and attached when it has none.
BUILTIN(SpriteGetNineslice)
{
    SetReal(result, -1);
    if (argc != 1) {
        RuntimeError("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    CSprite* s = NineSliceSprite(a);
    if (s == nullptr) return;
    if (s->nineSlice == nullptr) s->SetNineSlice(new CNineSliceData());
    RValue_SetObject(&result, s->nineSlice);
}

// Attaches a "NineSlice" struct, or detaches the sprite's settings given -1.
BUILTIN(SpriteSetNineslice)
{
    SetReal(result, -1);
    if (argc != 2) {
        RuntimeError("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    CSprite* s = NineSliceSprite(a);
    if (s == nullptr) return;
    const RValue* value = &a[1];
    const uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_OBJECT) {
        if (value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_NINE_SLICE) {
            s->SetNineSlice(static_cast<CNineSliceData*>(value->obj));
            return;
        }
    } else if ((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) &&
               RValue_ToReal(value) == -1.0) {
        s->SetNineSlice(nullptr);
        return;
    }
    DebugConsole().Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

BUILTIN(SpriteNinesliceCreate) { RValue_SetObject(&result, new CNineSliceData()); }

// ---- Origin, boxes and masks.

BUILTIN(SpriteSetOffset)
{
    const int32_t index = SpriteArg(a, 0);
    const int32_t x = ArgAsInt32(a, 1), y = ArgAsInt32(a, 2);
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) return;
    s->xorigin = x;
    s->yorigin = y;
    s->ComputeCullRadius();
    InvalidateInstanceMasksForSprite(index);
}

BUILTIN(SpriteSetBBoxMode)
{
    const int32_t index = SpriteArg(a, 0);
    const int32_t mode = ArgAsInt32(a, 1);
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) return;
    if (IsSkeleton(s) && mode == 0) {
        RuntimeError("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
        return;
    }
    s->SetBBoxMode(uint32_t(mode));
    InvalidateInstanceMasksForSprite(index);
}

BUILTIN(SpriteSetBBox)
{
    const int32_t index = SpriteArg(a, 0);
    const float box[4] = {ArgAsFloat(a, 1), ArgAsFloat(a, 2), ArgAsFloat(a, 3), ArgAsFloat(a, 4)};
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) return;
    s->SetManualBBox(box);
    InvalidateInstanceMasksForSprite(index);
}

BUILTIN(SpriteCollisionMask)
{
    const int32_t index = SpriteArg(a, 0);
    const bool separate = ArgAsReal(a, 1) > 0;
    const int32_t mode = ArgAsInt32(a, 2);
    float box[4] = {ArgAsFloat(a, 3), ArgAsFloat(a, 4), ArgAsFloat(a, 5), ArgAsFloat(a, 6)};
    if (box[3] < box[1]) std::swap(box[1], box[3]);
    if (box[0] > box[2]) std::swap(box[0], box[2]);
    const int32_t kind = ArgAsInt32(a, 7);
    // Shifted into the top byte of a pixel word: anything outside a byte
    // would overflow the shift.
    const int32_t tolerance = std::clamp(ArgAsInt32(a, 8), 0, 255);
    CSprite* s = Sprite_Get(index);
    if (s == nullptr || s->frameCount <= 0) return;
    if (s->kind == SPRITE_KIND_BITMAP) {
        if (kind == 4) {
            RuntimeError("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
            return;
        }
        s->collisionKind = kind == 1 ? COLLISION_KIND_BOX : COLLISION_KIND_PRECISE;
        s->SetCollisionMask(separate, mode, box, kind, uint32_t(tolerance) << 24);
    } else if (IsSkeleton(s)) {
        if (mode != 1 && mode != 2) {
            RuntimeError("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine "
                         "sprites");
            return;
        }
        if (kind != 1 && kind != 4) {
            RuntimeError("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine "
                         "sprites");
            return;
        }
        s->SetBBoxMode(uint32_t(mode));
        s->SetManualBBox(box);
        s->BuildPreciseMasks();
        s->collisionKind = kind == 1 ? COLLISION_KIND_BOX : COLLISION_KIND_SKELETON;
    } else {
        RuntimeError("sprite_collision_mask: not supported for this sprite type");
        return;
    }
    InvalidateInstanceMasksForSprite(index);
}

BUILTIN(SpriteSetAlphaFromSprite)
{
    CSprite* target = Sprite_Get(SpriteArg(a, 0));
    const CSprite* source = Sprite_Get(SpriteArg(a, 1));
    if (target == nullptr || source == nullptr) return;
    if (target->kind != SPRITE_KIND_BITMAP) {
        RuntimeError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
                     "sprite");
        return;
    }
    if (source->kind != SPRITE_KIND_BITMAP) {
        RuntimeError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                     "transparency from is a vector sprite");
        return;
    }
    target->SetAlphaFromSprite(source);
}

BUILTIN(ReturnZero) { SetReal(result, 0); }

// ---- Sprites made at run time.

BUILTIN(SpriteAdd)
{
    const char* name = ArgAsString(a, 0);
    const int32_t frames = ArgAsInt32(a, 1);
    const bool removeBackground = ArgAsReal(a, 2) > 0, smooth = ArgAsReal(a, 3) > 0;
    const int32_t x = ArgAsInt32(a, 4), y = ArgAsInt32(a, 5);
    SetSpriteRef(result, Sprite_Add(name, frames, false, removeBackground, smooth, x, y, false));
}

BUILTIN(SpriteAddExt)
{
    const char* name = ArgAsString(a, 0);
    const int32_t frames = ArgAsInt32(a, 1);
    const int32_t x = ArgAsInt32(a, 2), y = ArgAsInt32(a, 3);
    const bool prefetch = ArgAsBool(a, 4);
    SetSpriteRef(result, Sprite_AddExt(name, frames, x, y, prefetch));
}

BUILTIN(SpriteReplace)
{
    const int32_t index = SpriteArg(a, 0);
    const char* name = ArgAsString(a, 1);
    const int32_t frames = ArgAsInt32(a, 2);
    const bool removeBackground = ArgAsReal(a, 3) > 0, smooth = ArgAsReal(a, 4) > 0;
    const int32_t x = ArgAsInt32(a, 5), y = ArgAsInt32(a, 6);
    if (!Sprite_Exists(index)) {
        SetSpriteRef(result, -1);
        return;
    }
    SetSpriteRef(result, Sprite_Replace(index, name, frames, false, removeBackground, smooth, x, y) ? 1 : 0);
}

// The rectangle of a surface as a 32-bit bitmap (blue, green, red, alpha in
// memory), or null.
TBitmap* SurfaceBitmap(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h)
{
    uint8_t* rgba = GR_Surface_Screenshot_Part(surface, x, y, w, h);
    if (rgba == nullptr) return nullptr;
    std::vector<uint32_t> words(size_t(w) * size_t(h));
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t* p = rgba + i * 4;
        words[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    MemoryManager_Free(rgba);
    CBitmap32 bitmap(words.data(), w, h, false, false);
    return bitmap.ToTBitmap();
}

int32_t SurfaceArg(RValue* a, int32_t i)
{
    return int32_t(uint32_t(uint64_t(ArgAsRef(a, i, REFTYPE_TAG_SURFACE, false))));
}

BUILTIN(SpriteCreateFromSurface)
{
    const int32_t surface = SurfaceArg(a, 0);
    const int32_t x = ArgAsInt32(a, 1), y = ArgAsInt32(a, 2), w = ArgAsInt32(a, 3), h = ArgAsInt32(a, 4);
    const bool removeBackground = ArgAsReal(a, 5) > 0, smooth = ArgAsReal(a, 6) > 0;
    const int32_t xorigin = ArgAsInt32(a, 7), yorigin = ArgAsInt32(a, 8);
    SetSpriteRef(result, -1);
    if (w <= 0 || h <= 0) return;
    const int32_t index = Sprite_AddEmpty();
    SetSpriteRef(result, index);
    TBitmap* bitmap = Surface_Exists(surface) ? SurfaceBitmap(surface, x, y, w, h) : nullptr;
    if (bitmap == nullptr) return;
    Sprite_Get(index)->InitFromBitmap(*bitmap, 1, removeBackground, smooth, 1, xorigin, yorigin, true);
    delete bitmap;
}

BUILTIN(SpriteAddFromSurface)
{
    const int32_t index = SpriteArg(a, 0);
    const int32_t surface = SurfaceArg(a, 1);
    const int32_t x = ArgAsInt32(a, 2), y = ArgAsInt32(a, 3), w = ArgAsInt32(a, 4), h = ArgAsInt32(a, 5);
    const bool removeBackground = ArgAsReal(a, 6) > 0, smooth = ArgAsReal(a, 7) > 0;
    CSprite* s = Sprite_Get(index);
    if (s == nullptr) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        RuntimeError("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    if (s->bitmaps.empty() && s->frameCount > 0) {
        RuntimeError("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    if (w <= 0 || h <= 0 || !Surface_Exists(surface)) return;
    TBitmap* bitmap = SurfaceBitmap(surface, x, y, w, h);
    if (bitmap == nullptr) return;
    s->AddFrameFromBitmap(*bitmap, removeBackground, smooth, true);
    delete bitmap;
    InvalidateInstanceMasksForSprite(index);
}

BUILTIN(SpriteDuplicate)
{
    const int32_t index = SpriteArg(a, 0);
    const CSprite* s = Sprite_Get(index);
    if (s != nullptr && IsVector(s)) {
        RuntimeError("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (s != nullptr && IsSkeleton(s)) {
        RuntimeError("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    SetSpriteRef(result, Sprite_Duplicate(index));
}

// The kind refusals shared by sprite_assign and sprite_merge, in their order;
// false after the script error.
bool AcceptKinds(const char* builtin, const CSprite* destination, const CSprite* source)
{
    if (IsVector(destination))
        RuntimeError("%s: not supported for vector sprites - destination sprite is a vector sprite", builtin);
    else if (IsVector(source))
        RuntimeError("%s: not supported for vector sprites - source sprite is a vector sprite", builtin);
    else if (IsSkeleton(destination))
        RuntimeError("%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
                     builtin);
    else if (IsSkeleton(source))
        RuntimeError("%s: not supported for skeleton based sprites - source sprite is a skeleton sprite", builtin);
    else
        return true;
    return false;
}

BUILTIN(SpriteAssign)
{
    const int32_t destination = SpriteArg(a, 0), source = SpriteArg(a, 1);
    const CSprite* to = Sprite_Get(destination);
    const CSprite* from = Sprite_Get(source);
    if (to == nullptr || from == nullptr) {
        RuntimeError("Cannot assign to or from non-existing sprite");
        return;
    }
    if (!AcceptKinds("sprite_assign", to, from)) return;
    if (!Sprite_Assign(destination, source)) RuntimeError("Error assigning a sprite.");
    InvalidateInstanceMasksForSprite(destination);
}

BUILTIN(SpriteMerge)
{
    const int32_t destination = SpriteArg(a, 0), source = SpriteArg(a, 1);
    CSprite* to = Sprite_Get(destination);
    const CSprite* from = Sprite_Get(source);
    if (to == nullptr || from == nullptr) {
        RuntimeError("Cannot merge to or from non-existing sprite");
        return;
    }
    if (!AcceptKinds("sprite_merge", to, from)) return;
    to->AddFromSprite(from);
    InvalidateInstanceMasksForSprite(destination);
}

BUILTIN(SpriteDelete)
{
    const int32_t index = SpriteArg(a, 0);
    if (!Sprite_Exists(index)) {
        SetReal(result, -1);
        return;
    }
    SetReal(result, Sprite_Delete(index) ? 1 : 0);
}

// ---- Saving frames.

// A bitmap's pixels as the PNG writer takes them: red, green, blue, alpha.
std::vector<uint8_t> ToRGBA(const uint32_t* words, size_t count)
{
    std::vector<uint8_t> out(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t w = words[i];
        out[i * 4] = uint8_t(w >> 16);
        out[i * 4 + 1] = uint8_t(w >> 8);
        out[i * 4 + 2] = uint8_t(w);
        out[i * 4 + 3] = uint8_t(w >> 24);
    }
    return out;
}

// The frame's pixels at the sprite's size: the frame bitmap the sprite holds,
// else read back from its texture page; null when neither can be had.
CBitmap32* FrameBitmap(const CSprite* s, int32_t frame)
{
    if (frame < 0 || frame >= s->frameCount) return nullptr;
    CBitmap32* bitmap = nullptr;
    if (size_t(frame) < s->bitmaps.size() && s->bitmaps[size_t(frame)] != nullptr)
        bitmap = new CBitmap32(*s->bitmaps[size_t(frame)]);
    else
        bitmap = s->GenerateBitmapDataForFrame(frame);
    if (bitmap == nullptr) return nullptr;
    if (!bitmap->IsValid()) {
        delete bitmap;
        return nullptr;
    }
    if (bitmap->GetWidth() != s->width || bitmap->GetHeight() != s->height) bitmap->Resize(s->width, s->height);
    return bitmap;
}

BUILTIN(SpriteSave)
{
    const CSprite* s = Sprite_Get(SpriteArg(a, 0));
    const int32_t frame = ArgAsInt32(a, 1);
    const char* name = ArgAsString(a, 2);
    if (s == nullptr) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        RuntimeError("sprite_save: not supported for vector sprites");
        return;
    }
    CBitmap32* bitmap = FrameBitmap(s, frame);
    if (bitmap == nullptr) {
        DebugConsole().Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    const std::vector<uint8_t> rgba = ToRGBA(bitmap->Pixels(), size_t(s->width) * size_t(s->height));
    write_png_file(name, rgba.data(), s->width, s->height);
    delete bitmap;
}

BUILTIN(SpriteSaveStrip)
{
    const CSprite* s = Sprite_Get(SpriteArg(a, 0));
    const char* name = ArgAsString(a, 1);
    if (s == nullptr || name == nullptr || name[0] == '\0' || s->frameCount <= 0) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        RuntimeError("sprite_save_strip: not supported for vector sprites");
        return;
    }
    const size_t w = size_t(s->width), h = size_t(s->height), frames = size_t(s->frameCount);
    std::vector<uint32_t> strip(w * frames * h, 0xFF000000u);
    for (size_t f = 0; f < frames; ++f) {
        CBitmap32* bitmap = FrameBitmap(s, int32_t(f));
        if (bitmap == nullptr) {
            DebugConsole().Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        for (size_t y = 0; y < h; ++y)
            std::memcpy(&strip[y * w * frames + f * w], bitmap->Pixels() + y * w, w * 4);
        delete bitmap;
    }
    const std::vector<uint8_t> rgba = ToRGBA(strip.data(), strip.size());
    write_png_file(name, rgba.data(), int32_t(w * frames), int32_t(h));
}

// ---- GPU residency of sprites.

// The texture id a frame draws from, or -1.
int32_t FrameTexture(const CSprite* s, size_t frame)
{
    if (frame < s->pageEntries.size() && s->pageEntries[frame] != nullptr) return TPE_TextureId(s->pageEntries[frame]);
    if (frame < s->textures.size()) return s->textures[frame];
    return -1;
}

// Prefetch: requested for drawing and made ready when the record holds its
// own texture; true when it was prepared. Flush: its own texture released.
bool Residency(int32_t texture, bool flush)
{
    if (texture < 0) return false;
    if (flush) {
        TexturePage* page = Texture_Get(texture);
        if (page == nullptr || !page->Ready()) return false;
        Graphics::ReleaseTexture(page->texture);
        return true;
    }
    TexturePage* page = Texture_GetForDraw(texture, false, true, false, true);
    if (page == nullptr || !page->Ready()) return false;
    Graphics::PrepareTexture(page->texture);
    return true;
}

// One sprite of sprite_prefetch / sprite_flush and their _multi forms.
// Answers 0 for a missing or bitmap sprite, -1 for a refused one; `stop` is
// set when the multi form must end (vector and skeleton sprites).
int32_t SpriteResidency(const char* builtin, int32_t index, bool flush, bool* stop)
{
    const CSprite* s = Sprite_Get(index);
    *stop = false;
    if (s == nullptr) {
        DebugConsole().Output("%s: Sprite id %d not found\n", builtin, index);
        return 0;
    }
    if (IsVector(s)) {
        DebugConsole().Output("%s: not supported for vector sprites (sprite id %d)\n", builtin, index);
        *stop = true;
        return -1;
    }
    if (IsSkeleton(s)) {
        *stop = true;
        if (s->skeleton == nullptr) {
            DebugConsole().Output("%s: spine sprite does not have skeleton (sprite id %d)\n", builtin, index);
            return -1;
        }
        for (const TPE* page : s->pageEntries) {
            if (page == nullptr) {
                DebugConsole().Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", builtin, index);
                continue;
            }
            const int32_t texture = TPE_TextureId(page);
            if (Residency(texture, flush) && !flush) Texture_UpdateGroupLoadState(texture);
        }
        return -1;
    }
    int32_t last = -1;
    for (size_t f = 0; f < size_t(std::max(0, s->frameCount)); ++f) {
        const int32_t texture = FrameTexture(s, f);
        if (Residency(texture, flush)) last = texture;
    }
    if (!flush && last >= 0) Texture_UpdateGroupLoadState(last);
    return 0;
}

BUILTIN(SpritePrefetch)
{
    bool stop = false;
    SetReal(result, SpriteResidency("sprite_prefetch", SpriteArg(a, 0), false, &stop));
}

BUILTIN(SpriteFlush)
{
    Graphics::Flush();
    bool stop = false;
    SetReal(result, SpriteResidency("sprite_flush", SpriteArg(a, 0), true, &stop));
}

void SpriteResidencyMulti(RValue& result, RValue* a, bool flush)
{
    const char* builtin = flush ? "sprite_flush_multi" : "sprite_prefetch_multi";
    SetReal(result, -1);
    if (RValue_Kind(&a[0]) != VALUE_ARRAY) {
        DebugConsole().Output("%s: parameter should be array of sprite indices\n", builtin);
        return;
    }
    const ArrayRef* array = a[0].arr;
    if (array == nullptr || array->items == nullptr) {
        DebugConsole().Output("%s: array parameter invalid\n", builtin);
        return;
    }
    if (flush) Graphics::Flush();
    for (int32_t i = 0; i < array->length; ++i) {
        bool stop = false;
        SpriteResidency(builtin, SpriteArg(array->items, i), flush, &stop);
        if (stop) return;
    }
    SetReal(result, 0);
}

BUILTIN(SpritePrefetchMulti) { SpriteResidencyMulti(result, a, false); }
BUILTIN(SpriteFlushMulti) { SpriteResidencyMulti(result, a, true); }

// ---- Textures and texture groups.

// A group named by a string argument, or null (texture is then the id read).
TextureGroup* GroupOrTexture(RValue* a, int32_t* groupIndex, int32_t* texture)
{
    *texture = -1;
    if (RValue_Kind(&a[0]) == VALUE_STRING) {
        const char* name = ArgAsString(a, 0);
        TextureGroup* group = TextureGroup_Find(name, groupIndex);
        return group;
    }
    *texture = ArgAsInt32(a, 0);
    return nullptr;
}

bool TextureUploaded(int32_t id)
{
    const TexturePage* page = Texture_Get(id);
    return page != nullptr && page->Ready() && (page->texture->flags & TEX_COUNTED) != 0;
}

BUILTIN(TextureIsReady)
{
    SetReal(result, 0);
    int32_t groupIndex = -1, texture = -1;
    TextureGroup* group = GroupOrTexture(a, &groupIndex, &texture);
    if (RValue_Kind(&a[0]) == VALUE_STRING) {
        if (group == nullptr) {
            DebugConsole().Output("texture_is_ready(): Texture group %s not found\n", ArgAsString(a, 0));
            return;
        }
        SetReal(result, std::all_of(group->textures.begin(), group->textures.end(), TextureUploaded) ? 1 : 0);
        return;
    }
    SetReal(result, TextureUploaded(texture) ? 1 : 0);
}

BUILTIN(TexturePrefetch)
{
    SetReal(result, -1);
    int32_t groupIndex = -1, texture = -1;
    TextureGroup* group = GroupOrTexture(a, &groupIndex, &texture);
    if (RValue_Kind(&a[0]) == VALUE_STRING) {
        if (group == nullptr) {
            DebugConsole().Output("texture_prefetch(): Texture group %s not found\n", ArgAsString(a, 0));
            return;
        }
        for (int32_t id : group->textures) Residency(id, false);
        TextureGroup_UpdateLoadState(groupIndex);
        return;
    }
    Residency(texture, false);
    Texture_UpdateGroupLoadState(texture);
}

BUILTIN(TextureFlush)
{
    SetReal(result, -1);
    int32_t groupIndex = -1, texture = -1;
    TextureGroup* group = GroupOrTexture(a, &groupIndex, &texture);
    TextureLoadManager& manager = TextureLoadManager::Get();
    Graphics::Flush();
    if (RValue_Kind(&a[0]) == VALUE_STRING) {
        if (group == nullptr) {
            DebugConsole().Output("texture_flush(): Texture group %s not found\n", ArgAsString(a, 0));
            return;
        }
        manager.CancelGroup(groupIndex, true);
        for (int32_t id : group->textures) Residency(id, true);
        return;
    }
    manager.CancelTexture(texture, true);
    Residency(texture, true);
}

BUILTIN(TextureDebugMessages)
{
    TextureLoadManager::Get().debugMessageLevel = ArgAsInt32(a, 0);
    SetReal(result, -1);
}

BUILTIN(TextureGroupGetNames)
{
    const int32_t count = TextureGroup_Count();
    if (count <= 0) return;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, count);
    for (int32_t i = count - 1; i >= 0; --i) {
        const TextureGroup* g = TextureGroup_Get(i);
        RValue_InitString(ArrayRef_ItemAt(result.arr, i), g != nullptr && g->name != nullptr ? g->name : "");
    }
}

// texturegroup_get_textures and its siblings: the list picked from the group.
void GroupList(RValue& result, int32_t argc, RValue* a, const char* builtin,
               const std::vector<int32_t> TextureGroup::*list)
{
    if (argc != 1) {
        SetReal(result, -1);
        RuntimeError("%s() - needs the name of the texture group", builtin);
        return;
    }
    const TextureGroup* group = TextureGroup_Find(ArgAsString(a, 0), nullptr);
    const std::vector<int32_t> empty;
    const std::vector<int32_t>& items = group != nullptr ? group->*list : empty;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i) RValue_InitReal(ArrayRef_ItemAt(result.arr, int32_t(i)), items[i]);
}

BUILTIN(TextureGroupGetTextures) { GroupList(result, argc, a, "texturegroup_get_textures", &TextureGroup::textures); }
BUILTIN(TextureGroupGetSprites) { GroupList(result, argc, a, "texturegroup_get_sprites", &TextureGroup::sprites); }
BUILTIN(TextureGroupGetFonts) { GroupList(result, argc, a, "texturegroup_get_fonts", &TextureGroup::fonts); }
BUILTIN(TextureGroupGetTilesets) { GroupList(result, argc, a, "texturegroup_get_tilesets", &TextureGroup::tilesets); }

// The group of a string argument; -1 (with the line, quoted or not) when
// none has the name or the argument is no string.
int32_t NamedGroup(RValue* a, const char* notFound)
{
    if (RValue_Kind(&a[0]) != VALUE_STRING) return -1;
    int32_t index = -1;
    if (TextureGroup_Find(ArgAsString(a, 0), &index) == nullptr) {
        DebugConsole().Output(notFound, ArgAsString(a, 0));
        return -1;
    }
    return index;
}

BUILTIN(TextureGroupLoad)
{
    SetReal(result, -1);
    const int32_t group = NamedGroup(a, "texturegroup_load(): Texture group \"%s\" not found\n");
    if (group < 0) return;
    const bool prefetch = argc < 2 || ArgAsBool(a, 1);
    TextureLoadManager& manager = TextureLoadManager::Get();
    SetReal(result, manager.LoadGroup(group, prefetch, manager.asynchronous != 0) ? 0 : -1);
}

BUILTIN(TextureGroupUnload)
{
    SetReal(result, -1);
    const int32_t group = NamedGroup(a, "texturegroup_load(): Texture group %s not found\n");
    if (group < 0) return;
    SetReal(result, TextureLoadManager::Get().UnloadGroup(group) ? 0 : -1);
}

BUILTIN(TextureGroupGetStatus)
{
    SetReal(result, -1);
    const int32_t group = NamedGroup(a, "texturegroup_load(): Texture group %s not found\n");
    if (group < 0) return;
    int32_t status = -1;
    {
        TextureLoadLock hold;
        status = TextureGroup_GetStatus(group);
    }
    if (status < 0) {
        DebugConsole().Output("texturegroup_load(): Texture group %s status can't be determined\n",
                              ArgAsString(a, 0));
        return;
    }
    SetReal(result, status);
}

BUILTIN(TextureGroupSetMode)
{
    TextureLoadManager& manager = TextureLoadManager::Get();
    if (argc >= 1) manager.implicitLoading = ArgAsBool(a, 0) ? 0 : 1;
    if (argc >= 2) {
        const bool debug = ArgAsBool(a, 1);
        manager.debug = debug ? 1 : 0;
        if (debug)
            DebugOverlay_WindowMask |= 0x80u | 0x40000000u;
        else
            DebugOverlay_WindowMask &= ~0x80u;
    }
    if (argc >= 3) {
        int32_t sprite = ArgAsInt32(a, 2);
        if (sprite != -1 && !Sprite_Exists(sprite)) {
            DebugConsole().Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                                  sprite);
            sprite = -1;
        }
        manager.placeholderSprite = sprite;
    }
    SetReal(result, -1);
}

}  // namespace

void Sprite_RegisterAssetBuiltins()
{
    Function_Register("sprite_exists", &SpriteExists, 1);
    Function_Register("sprite_get_name", &SpriteGetName, 1);
    Function_Register("sprite_get_number", &SpriteGetNumber, 1);
    Function_Register("sprite_get_width", &SpriteGetWidth, 1);
    Function_Register("sprite_get_height", &SpriteGetHeight, 1);
    Function_Register("sprite_get_xoffset", &SpriteGetXOffset, 1);
    Function_Register("sprite_get_yoffset", &SpriteGetYOffset, 1);
    Function_Register("sprite_get_bbox_mode", &SpriteGetBBoxMode, 1);
    Function_Register("sprite_get_bbox_left", &SpriteGetBBoxLeft, 1);
    Function_Register("sprite_get_bbox_right", &SpriteGetBBoxRight, 1);
    Function_Register("sprite_get_bbox_top", &SpriteGetBBoxTop, 1);
    Function_Register("sprite_get_bbox_bottom", &SpriteGetBBoxBottom, 1);
    Function_Register("sprite_get_speed", &SpriteGetSpeed, 1);
    Function_Register("sprite_get_speed_type", &SpriteGetSpeedType, 1);
    Function_Register("sprite_get_tpe", &SpriteGetTpe, 2);
    Function_Register("sprite_get_nineslice", &SpriteGetNineslice, 1);
    Function_Register("sprite_set_nineslice", &SpriteSetNineslice, 2);
    Function_Register("sprite_nineslice_create", &SpriteNinesliceCreate, 0);
    Function_Register("sprite_set_offset", &SpriteSetOffset, 3);
    Function_Register("sprite_set_bbox_mode", &SpriteSetBBoxMode, 2);
    Function_Register("sprite_set_bbox", &SpriteSetBBox, 5);
    Function_Register("sprite_collision_mask", &SpriteCollisionMask, 9);
    Function_Register("sprite_set_speed", &SpriteSetSpeed, 3);
    Function_Register("sprite_set_alpha_from_sprite", &SpriteSetAlphaFromSprite, 2);
    Function_Register("sprite_set_cache_size", &ReturnZero, 2);
    Function_Register("sprite_set_cache_size_ext", &ReturnZero, 3);
    Function_Register("sprite_add", &SpriteAdd, 6);
    Function_Register("sprite_add_ext", &SpriteAddExt, 5);
    Function_Register("sprite_replace", &SpriteReplace, 7);
    Function_Register("sprite_create_from_surface", &SpriteCreateFromSurface, 9);
    Function_Register("sprite_add_from_surface", &SpriteAddFromSurface, 8);
    Function_Register("sprite_duplicate", &SpriteDuplicate, 1);
    Function_Register("sprite_assign", &SpriteAssign, 2);
    Function_Register("sprite_merge", &SpriteMerge, 2);
    Function_Register("sprite_delete", &SpriteDelete, 1);
    Function_Register("sprite_save", &SpriteSave, 3);
    Function_Register("sprite_save_strip", &SpriteSaveStrip, 2);
    Function_Register("sprite_prefetch", &SpritePrefetch, 1);
    Function_Register("sprite_prefetch_multi", &SpritePrefetchMulti, 1);
    Function_Register("sprite_flush", &SpriteFlush, 1);
    Function_Register("sprite_flush_multi", &SpriteFlushMulti, 1);
}

void Texture_RegisterBuiltins()
{
    Function_Register("texture_is_ready", &TextureIsReady, 1);
    Function_Register("texture_prefetch", &TexturePrefetch, 1);
    Function_Register("texture_flush", &TextureFlush, 1);
    Function_Register("texture_debug_messages", &TextureDebugMessages, 1);
    Function_Register("texturegroup_get_names", &TextureGroupGetNames, 0);
    Function_Register("texturegroup_get_textures", &TextureGroupGetTextures, 1);
    Function_Register("texturegroup_get_sprites", &TextureGroupGetSprites, 1);
    Function_Register("texturegroup_get_fonts", &TextureGroupGetFonts, 1);
    Function_Register("texturegroup_get_tilesets", &TextureGroupGetTilesets, 1);
    Function_Register("texturegroup_load", &TextureGroupLoad, -1);
    Function_Register("texturegroup_unload", &TextureGroupUnload, 1);
    Function_Register("texturegroup_get_status", &TextureGroupGetStatus, 1);
    Function_Register("texturegroup_set_mode", &TextureGroupSetMode, -1);
}
