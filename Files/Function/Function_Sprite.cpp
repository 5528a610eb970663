// The sprite drawing built-ins, sprite_get_texture, and the direct entries
// compiled game code calls instead of the built-in table.
#include "Files/Function/Function_Sprite.h"

#include "Files/Code/ArgGetters.h"
#include "Files/Code/BuiltinContext.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectBase.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceImage.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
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

#define SPR(name) void name(RValue& result, CInstance* self, CInstance*, int32_t, RValue* a)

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
    Function_Register("sprite_get_texture", SpriteGetTextureB, 2);
}
