// The sprite drawing built-ins, the sprite information built-ins
// (sprite_get_texture, _uvs, _info, _convex_hull), and the direct entries
// compiled game code calls instead of the built-in table.
#include "Files/Function/Function_Sprite.h"

#include <cmath>
#include <deque>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

using Args = RValue*;
float F(Args a, int32_t i) { return ArgAsFloat(a, i); }
uint32_t U(Args a, int32_t i) { return uint32_t(ArgAsInt32(a, i)); }

bool IsInstance(const CInstance* self)
{
    return self != nullptr && static_cast<const VQObjectBase*>(self)->m_kind == OBJECT_KIND_INSTANCE;
}

// The sprite argument: an index checked against the table (an empty slot is
// as invalid as one outside it); null after the report.
CSprite* SpriteArg(Args a, int32_t i)
{
    const int32_t index = ArgAsRefIndexBounded(a, i, REFTYPE_TAG_SPRITE, Sprite_SlotCount(), nullptr, false, false);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr && index >= 0 && index < Sprite_SlotCount())
        RuntimeError("%s argument %d invalid reference to (%s) - requested %d max is %d", Builtin_CurrentName(), i + 1,
                     RefType_Name(REFTYPE_TAG_SPRITE), index, Sprite_SlotCount());
    return sprite;
}

int32_t SpriteIndexArg(Args a, int32_t i)
{
    return ArgAsRefIndexBounded(a, i, REFTYPE_TAG_SPRITE, Sprite_SlotCount(), nullptr, true, true);
}

// A negative image index of an instance caller is its own image index.
float ImageArg(Args a, int32_t i, CInstance* self)
{
    const float index = F(a, i);
    return index < 0.0f && IsInstance(self) ? CInstance_GetImageIndex(self) : index;
}

bool IsVector(const CSprite* s) { return s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG; }

// Raises the message for a kind the built-in cannot draw; true when refused.
bool RefuseKind(const CSprite* s, const char* name, bool vectors)
{
    if (vectors && IsVector(s)) {
        RuntimeError("%s: not supported for vector sprites", name);
        return true;
    }
    if (s->kind == SPRITE_KIND_SKELETON) {
        RuntimeError("%s: not supported for skeleton based sprites", name);
        return true;
    }
    return false;
}

void SetPointer(RValue* result, intptr_t value)
{
    RValue_ReleaseIfRef(result);
    result->ptr = reinterpret_cast<void*>(value);
    result->flags = 0;
    result->kind = VALUE_PTR;
}

#define SPR(name) void name(RValue& result, CInstance* self, CInstance*, [[maybe_unused]] int32_t argc, RValue* a)

SPR(DrawSelfB)
{
    (void)result;
    (void)a;
    DrawSelf(self);
}

SPR(DrawSpriteB)
{
    (void)result;
    CSprite* s = SpriteArg(a, 0);
    if (s == nullptr) {
        RuntimeError("Unable to render sprite %d\n", SpriteIndexArg(a, 0));
        return;
    }
    s->DrawPlain(ImageArg(a, 1, self), F(a, 2), F(a, 3));
}

SPR(DrawSpriteExtB)
{
    (void)result;
    DrawSpriteExt(self, SpriteIndexArg(a, 0), ImageArg(a, 1, self), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6),
                  U(a, 7), F(a, 8));
}

SPR(DrawSpriteGeneralB)
{
    (void)result;
    CSprite* s = SpriteArg(a, 0);
    if (s == nullptr || RefuseKind(s, "draw_sprite_general", true)) return;
    s->DrawGeneral(ImageArg(a, 1, self), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8), F(a, 9),
                   F(a, 10), U(a, 11), U(a, 12), U(a, 13), U(a, 14), F(a, 15));
}

SPR(DrawSpritePartB)
{
    (void)result;
    CSprite* s = SpriteArg(a, 0);
    if (s == nullptr || RefuseKind(s, "draw_sprite_part", true)) return;
    s->DrawPart(ImageArg(a, 1, self), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), 1.0f, 1.0f, 0xFFFFFF,
                DrawGetAlpha());
}

SPR(DrawSpritePartExtB)
{
    (void)result;
    CSprite* s = SpriteArg(a, 0);
    if (s == nullptr || RefuseKind(s, "draw_sprite_part_ext", true)) return;
    s->DrawPart(ImageArg(a, 1, self), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8), F(a, 9),
                U(a, 10), F(a, 11));
}

SPR(DrawSpritePosB)
{
    (void)result;
    CSprite* s = Sprite_Get(SpriteIndexArg(a, 0));
    if (s == nullptr) {
        RuntimeError("Trying to draw non-existing sprite.");
        return;
    }
    if (RefuseKind(s, "draw_sprite_pos", true)) return;
    s->DrawPos(ImageArg(a, 1, self), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8), F(a, 9),
               0xFFFFFFFFu, F(a, 10));
}

void Stretched(Args a, CInstance* self, const char* name, uint32_t colour, float alpha)
{
    CSprite* s = SpriteArg(a, 0);
    if (s == nullptr) {
        RuntimeError("Unable to render sprite %d\n", SpriteIndexArg(a, 0));
        return;
    }
    if (RefuseKind(s, name, false)) return;
    s->DrawStretched(ImageArg(a, 1, self), F(a, 2), F(a, 3), F(a, 4), F(a, 5), colour, alpha);
}
SPR(DrawSpriteStretchedB)
{
    (void)result;
    Stretched(a, self, "draw_sprite_stretched", 0xFFFFFF, DrawGetAlpha());
}
SPR(DrawSpriteStretchedExtB)
{
    (void)result;
    Stretched(a, self, "draw_sprite_stretched_ext", U(a, 6), F(a, 7));
}

void Tiled(Args a, CInstance* self, const char* name, float xs, float ys, uint32_t colour, float alpha)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    CSprite* s = SpriteArg(a, 0);
    if (s == nullptr) {
        RuntimeError("Unable to render sprite %d\n", SpriteIndexArg(a, 0));
        return;
    }
    if (RefuseKind(s, name, false)) return;
    s->DrawTiled(ImageArg(a, 1, self), F(a, 2), F(a, 3), xs, ys, true, true, 0.0f, 0.0f, float(room->width),
                 float(room->height), colour, alpha);
}
SPR(DrawSpriteTiledB)
{
    (void)result;
    Tiled(a, self, "draw_sprite_tiled", 1.0f, 1.0f, 0xFFFFFF, DrawGetAlpha());
}
SPR(DrawSpriteTiledExtB)
{
    (void)result;
    Tiled(a, self, "draw_sprite_tiled_ext", F(a, 4), F(a, 5), U(a, 6), F(a, 7));
}

SPR(SpriteGetTextureB)
{
    (void)self;
    const int32_t frame = ArgAsInt32(a, 1);
    CSprite* s = Sprite_Get(SpriteIndexArg(a, 0));
    if (s == nullptr) {
        RuntimeError("Trying to get texture from non-existing sprite.");
        return;
    }
    if (IsVector(s) || s->kind == SPRITE_KIND_SKELETON) {
        RValue_SetReal(&result, -1.0);
        RefuseKind(s, "sprite_get_texture", true);
        return;
    }
    SetPointer(&result, s->GetTexture(frame));
}

SPR(SpriteGetUvsB)
{
    int32_t frame = ArgAsInt32(a, 1);
    if (frame < 0 && IsInstance(self)) frame = int32_t(std::floor(CInstance_GetImageIndex(self)));
    CSprite* s = Sprite_Get(SpriteIndexArg(a, 0));
    if (s == nullptr) {
        RuntimeError("Trying to get texture from non-existing sprite.");
        return;
    }
    if (s->kind != SPRITE_KIND_BITMAP) {
        RuntimeError("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    if (s->frameCount > 0 && !s->pageEntries.empty()) {
        frame %= s->frameCount;
        if (frame < 0) frame += s->frameCount;
        const TPE* e = size_t(frame) < s->pageEntries.size() ? s->pageEntries[size_t(frame)] : nullptr;
        const TexturePage* page = e != nullptr ? Texture_GetForDraw(TPE_TextureId(e)) : nullptr;
        if (page != nullptr && page->textureWidth > 0 && page->textureHeight > 0 && e->frameWidth != 0 &&
            e->frameHeight != 0) {
            const float iw = 1.0f / float(page->textureWidth), ih = 1.0f / float(page->textureHeight);
            uvs[0] = float(e->x) * iw;
            uvs[1] = float(e->y) * ih;
            uvs[2] = float(e->x + e->width) * iw;
            uvs[3] = float(e->y + e->height) * ih;
            uvs[4] = e->xOffset;
            uvs[5] = e->yOffset;
            uvs[6] = double(e->croppedWidth) / double(e->frameWidth);
            uvs[7] = double(e->croppedHeight) / double(e->frameHeight);
        }
    }
    RValueArray_CreateReals(&result, 8, uvs);
}

// A list of made structs as a script value: the real 0 when empty, else an array.
void SetList(VQObjectBase* info, const char* key, std::deque<LocalValue>& items)
{
    LocalValue list;
    RValue_SetReal(&list.v, 0.0);
    if (!items.empty()) {
        RValue_InitNewArray(&list.v, int32_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            RValue_CopyConstruct(ArrayRef_ItemAt(list.v.arr, int32_t(i)), &items[i].v);
    }
    info->SetPropertyValue(key, &list.v, JS_PROPERTY_DEFAULT);
}

VQObjectBase* NewStruct(std::deque<LocalValue>& items)
{
    items.emplace_back();
    Struct_Create(&items.back().v);
    return items.back().v.obj;
}

void SetUndefined(VQObjectBase* info, const char* key)
{
    LocalValue undefined;
    info->SetPropertyValue(key, &undefined.v, JS_PROPERTY_DEFAULT);
}

// The frame sequence's messages and shown frames; undefined where it has none.
void SetSequenceKeys(VQObjectBase* info, const CSequence* sequence)
{
    std::deque<LocalValue> messages;
    const auto* store = sequence->messageEventKeyframes;
    if (store != nullptr && store->GetKeyframeCount() > 0) {
        for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
            const Keyframe<CMessageEventKey>* k = store->KeyframeAt(i);
            const CMessageEventKey* key = k->Key(0);
            if (key == nullptr) continue;
            for (int32_t m = 0; m < key->eventCount; ++m) {
                VQObjectBase* o = NewStruct(messages);
                o->SetPropertyReal("frame", k->frame, JS_PROPERTY_DEFAULT);
                o->SetPropertyString("message", key->events[m] != nullptr ? key->events[m] : "", JS_PROPERTY_DEFAULT);
            }
        }
        SetList(info, "messages", messages);
    } else {
        SetUndefined(info, "messages");
    }
    const CSequenceSpriteFramesTrack* frames = nullptr;
    for (const CSequenceBaseTrack* t = sequence->tracks; t != nullptr && frames == nullptr; t = t->next)
        if (t->type == TrackType_SpriteFrames) frames = static_cast<const CSequenceSpriteFramesTrack*>(t);
    if (frames == nullptr) {
        SetUndefined(info, "frame_info");
        return;
    }
    std::deque<LocalValue> items;
    for (int32_t i = 0; i < frames->keyframes->GetKeyframeCount(); ++i) {
        const Keyframe<CSpriteFramesTrackKey>* k = frames->keyframes->KeyframeAt(i);
        const CSpriteFramesTrackKey* key = k->Key(0);
        VQObjectBase* o = NewStruct(items);
        o->SetPropertyReal("frame", k->frame, JS_PROPERTY_DEFAULT);
        o->SetPropertyReal("duration", k->length, JS_PROPERTY_DEFAULT);
        o->SetPropertyReal("image_index", key != nullptr ? key->imageIndex : 0, JS_PROPERTY_DEFAULT);
    }
    SetList(info, "frame_info", items);
}

SPR(SpriteGetInfoB)
{
    (void)self;
    CSprite* s = Sprite_Get(SpriteIndexArg(a, 0));
    if (s == nullptr) return;
    Struct_Create(&result);
    VQObjectBase* info = result.obj;
    constexpr uint32_t P = JS_PROPERTY_DEFAULT;
    info->SetPropertyReal("width", s->width, P);
    info->SetPropertyReal("height", s->height, P);
    info->SetPropertyReal("xoffset", s->xorigin, P);
    info->SetPropertyReal("yoffset", s->yorigin, P);
    info->SetPropertyBool("transparent", s->transparent != 0, P);
    info->SetPropertyBool("smooth", s->smooth != 0, P);
    info->SetPropertyBool("preload", s->preload != 0, P);
    info->SetPropertyReal("type", s->kind, P);
    info->SetPropertyReal("bbox_left", s->bboxLeft, P);
    info->SetPropertyReal("bbox_top", s->bboxTop, P);
    info->SetPropertyReal("bbox_right", s->bboxRight, P);
    info->SetPropertyReal("bbox_bottom", s->bboxBottom, P);
    info->SetPropertyString("name", s->name != nullptr ? s->name : "", P);
    const bool bitmap = s->kind != SPRITE_KIND_SWF && s->kind != SPRITE_KIND_SVG && s->kind != SPRITE_KIND_SKELETON;
    int32_t frames = s->frameCount;
    if (s->kind == SPRITE_KIND_SKELETON) frames = SPRITE_SKELETON_FRAMES;
    else if (bitmap && !s->pageEntries.empty() && s->pageEntries[0] == nullptr) frames = 0;
    info->SetPropertyReal("num_subimages", frames, P);
    const CSequence* sequence = s->frameSequence;
    info->SetPropertyReal("frame_speed", sequence != nullptr ? sequence->playbackSpeed : s->playbackSpeed, P);
    info->SetPropertyReal("frame_type", sequence != nullptr ? sequence->playbackSpeedType : s->playbackSpeedType, P);
    info->SetPropertyBool("use_mask", s->collisionKind == COLLISION_KIND_PRECISE, P);
    info->SetPropertyBool("rotated_bounds", s->collisionKind == COLLISION_KIND_ROTATED, P);
    info->SetPropertyReal("num_masks", !s->runtimeMasks.empty() ? double(s->runtimeMasks.size()) : s->fileMaskCount, P);
    if (bitmap) {
        std::deque<LocalValue> items;
        for (int32_t i = 0; i < frames && size_t(i) < s->pageEntries.size(); ++i) {
            static const TPE kNone{};
            const TPE* e = s->pageEntries[size_t(i)] != nullptr ? s->pageEntries[size_t(i)] : &kNone;
            VQObjectBase* o = NewStruct(items);
            o->SetPropertyReal("x", e->x, P);
            o->SetPropertyReal("y", e->y, P);
            o->SetPropertyReal("w", e->width, P);
            o->SetPropertyReal("h", e->height, P);
            o->SetPropertyReal("x_offset", e->xOffset, P);
            o->SetPropertyReal("y_offset", e->yOffset, P);
            o->SetPropertyReal("crop_width", e->croppedWidth, P);
            o->SetPropertyReal("crop_height", e->croppedHeight, P);
            o->SetPropertyReal("original_width", e->frameWidth, P);
            o->SetPropertyReal("original_height", e->frameHeight, P);
            o->SetPropertyReal("texture", TPE_TextureId(e), P);
        }
        SetList(info, "frames", items);
    }
    // Skeleton sprites add their atlas, animations, bones and slots once
    // skeleton data loads; until then they have none to report.
    if (s->nineSlice != nullptr) info->SetPropertyObject("nineslice", s->nineSlice, P);
    else SetUndefined(info, "nineslice");
    if (sequence != nullptr) {
        SetSequenceKeys(info, sequence);
    } else {
        SetUndefined(info, "frame_info");
        SetUndefined(info, "messages");
    }
}

SPR(SpriteGetConvexHullB)
{
    (void)self;
    if (argc != 1 && argc != 2)
        RuntimeError("sprite_get_convex_hull takes 1 or 2 parameters, called with %d\n", argc);
    const int32_t sprite = int32_t(ArgAsRefIndexValidated(a, 0, REFTYPE_TAG_SPRITE, nullptr, true, true));
    const int32_t maximum = argc == 2 ? ArgAsInt32(a, 1) : -1;
    const std::vector<float> hull = Sprite_ComputeConvexHull(sprite, maximum);
    std::vector<double> reals(hull.begin(), hull.end());
    RValueArray_CreateReals(&result, int32_t(reals.size()), reals.data());
}

#undef SPR

}  // namespace

void DrawSelf(CInstance* self)
{
    if (!IsInstance(self)) return;
    CSprite* s = Sprite_Get(self->i_spriteindex);
    if (s == nullptr) return;
    const float index = CInstance_GetImageIndex(self) + self->imageWrap;
    self->imageWrap = 0.0f;
    g_DrawingInstance = self;
    s->Draw(index, self->i_x, self->i_y, self->i_imagescalex, self->i_imagescaley, self->i_imageangle,
            self->i_imageblend, self->i_imagealpha);
    g_DrawingInstance = nullptr;
}

void DrawSprite(CInstance* self, int32_t sprite, float imageIndex, float x, float y)
{
    CSprite* s = Sprite_Get(sprite);
    if (s == nullptr) {
        RuntimeError("Unable to render sprite %d\n", sprite);
        return;
    }
    if (imageIndex < 0.0f && IsInstance(self)) imageIndex = CInstance_GetImageIndex(self);
    s->DrawPlain(imageIndex, x, y);
}

void DrawSpriteExt(CInstance* self, int32_t sprite, float imageIndex, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, float alpha)
{
    CSprite* s = Sprite_Get(sprite);
    if (s == nullptr) {
        RuntimeError("Unable to render sprite %d\n", sprite);
        return;
    }
    if (imageIndex < 0.0f && IsInstance(self)) imageIndex = CInstance_GetImageIndex(self);
    CInstance* previous = g_DrawingInstance;
    g_DrawingInstance = IsInstance(self) && self->i_spriteindex == sprite ? self : nullptr;
    s->Draw(imageIndex, x, y, xscale, yscale, angle, colour, alpha);
    g_DrawingInstance = previous;
}

void SpriteGetTexture(RValue* result, int32_t sprite, int32_t imageIndex)
{
    CSprite* s = Sprite_Get(sprite);
    if (s == nullptr) {
        RuntimeError("Trying to get texture from non-existing sprite.");
        return;
    }
    RefuseKind(s, "sprite_get_texture", true);
    SetPointer(result, s->GetTexture(imageIndex));
}

void Sprite_RegisterBuiltins()
{
    Function_Register("draw_self", DrawSelfB, 0);
    Function_Register("draw_sprite", DrawSpriteB, 4);
    Function_Register("draw_sprite_ext", DrawSpriteExtB, 9);
    Function_Register("draw_sprite_general", DrawSpriteGeneralB, 16);
    Function_Register("draw_sprite_part", DrawSpritePartB, 8);
    Function_Register("draw_sprite_part_ext", DrawSpritePartExtB, 12);
    Function_Register("draw_sprite_pos", DrawSpritePosB, 11);
    Function_Register("draw_sprite_stretched", DrawSpriteStretchedB, 6);
    Function_Register("draw_sprite_stretched_ext", DrawSpriteStretchedExtB, 8);
    Function_Register("draw_sprite_tiled", DrawSpriteTiledB, 4);
    Function_Register("draw_sprite_tiled_ext", DrawSpriteTiledExtB, 8);
    Function_Register("sprite_get_uvs", SpriteGetUvsB, 2);
    Function_Register("sprite_get_texture", SpriteGetTextureB, 2);
    Function_Register("sprite_get_info", SpriteGetInfoB, 1);
    Function_Register("sprite_get_convex_hull", SpriteGetConvexHullB, -1);
}
