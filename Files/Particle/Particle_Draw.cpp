// Drawing particle systems through the renderer's batch: draw order, the
// per-particle transform with its wiggles, additive blending, sprite and
// shape particles, and the shape images and textures.
#include <cmath>
#include <cstring>

#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/DrawState.h"
#include "Files/Graphics/TextureDraw.h"
#include "Files/Graphics/TexturePage.h"
#include "Files/Graphics/Graphics_Support/Matrix.h"
#include "Files/Graphics_API/DirectX11/Graphics_DX11.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

const char* const kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",  "pt_shape_disk",  "pt_shape_square", "pt_shape_line",      "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};

GPUTexture* g_shapeTextures[kParticleShapeCount] = {};
const EmbeddedImage* g_shapeImages[kParticleShapeCount] = {};

constexpr int32_t kBlendStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};

float Tri(int32_t k)
{
    float v = float(((k % 16) + 16) % 16) * 0.25f;
    if (v > 2.0f) v = 4.0f - v;
    return v - 1.0f;
}

void DrawShapeQuad(GPUTexture* texture, float px, float py, float xs, float ys, float angle, uint32_t colour,
                   float alpha)
{
    const float X = std::trunc(px), Y = std::trunc(py);
    const float dx[4] = {-32.0f * xs, 32.0f * xs, 32.0f * xs, -32.0f * xs};
    const float dy[4] = {-32.0f * ys, -32.0f * ys, 32.0f * ys, 32.0f * ys};
    float k[8];
    if (std::fabs(angle) < 0.0001f) {
        for (int32_t i = 0; i < 4; ++i) {
            k[i * 2] = X + dx[i];
            k[i * 2 + 1] = Y + dy[i];
        }
    } else {
        const float theta = angle * 0.017453292f;
        const float c = std::cos(theta), s = std::sin(theta);
        for (int32_t i = 0; i < 4; ++i) {
            k[i * 2] = X + dx[i] * c + dy[i] * s;
            k[i * 2 + 1] = Y - dx[i] * s + dy[i] * c;
        }
    }
    Texture_WriteQuad(texture, k, 0.0f, 0.0f, 1.0f, 1.0f, GetQuadColours(colour, alpha));
}

}  // namespace

void ParticleShapes_Init()
{
    for (int32_t i = 0; i < kParticleShapeCount; ++i) {
        if (g_shapeTextures[i] != nullptr) Graphics::FreeTexture(g_shapeTextures[i]);
        g_shapeTextures[i] = CreateBuiltinImageTexture(i + 1);
    }
}

void ParticleShapes_Free()
{
    for (GPUTexture*& texture : g_shapeTextures) {
        if (texture != nullptr) Graphics::FreeTexture(texture);
        texture = nullptr;
    }
}

void ParticleShapes_BindImages()
{
    for (int32_t i = 0; i < kParticleShapeCount; ++i) g_shapeImages[i] = EmbeddedImage_Find(kShapeNames[i], true);
}

const EmbeddedImage* ParticleShapes_Image(int32_t shape)
{
    return shape >= 0 && shape < kParticleShapeCount ? g_shapeImages[shape] : nullptr;
}

void ParticleSystem_DrawEmitter(int32_t system, int32_t emitter, int32_t first, int32_t end, int32_t step,
                                uint32_t colour, float alpha)
{
    const ParticleSystem* s = ParticleSystem_Get(system);
    const ParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (s == nullptr || e == nullptr || step == 0) return;
    int32_t saved[4];
    for (int32_t i = 0; i < 4; ++i) saved[i] = RenderStateManager::GetRenderState(kBlendStates[i]);
    bool additive = false;
    for (int32_t i = first; step > 0 ? i < end : i > end; i += step) {
        if (i < 0 || i >= e->count) continue;
        const Particle* p = e->particles[i];
        const ParticleType* t = ParticleType_Get(p->type);
        if (p->life <= 0 || t == nullptr) continue;
        CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
        GPUTexture* texture = nullptr;
        const EmbeddedImage* image = nullptr;
        if (sprite != nullptr) {
            if (sprite->frameCount <= 0) continue;
        } else {
            if (t->shape < 0 || t->shape >= kParticleShapeCount) continue;
            image = g_shapeImages[t->shape];
            if (image == nullptr) texture = g_shapeTextures[t->shape];
        }
        const int32_t n = p->age, seed = p->seed;
        float angle = p->angle;
        if (t->ang_relative) angle += p->direction;
        angle += Tri(n + 2 * seed) * t->ang_wiggle;
        const float xs = (p->xsize + Tri(seed + n) * t->size_xwiggle) * t->xscale;
        const float ys = (p->ysize + Tri(seed + n) * t->size_ywiggle) * t->yscale;
        if (t->additive && !additive) {
            Graphics::SetBlendMode(1);
            additive = true;
        } else if (!t->additive && additive) {
            for (int32_t k = 0; k < 4; ++k) RenderStateManager::SetRenderState(kBlendStates[k], saved[k]);
            additive = false;
        }
        const uint32_t c = Colour_Multiply(s->colour, Colour_Multiply(p->colour, colour));
        const float a = s->alpha * p->alpha * alpha;
        const float px = s->globalSpace ? p->x : s->x + p->x;
        const float py = s->globalSpace ? p->y : s->y + p->y;
        if (sprite != nullptr) sprite->Draw(p->subimage, px, py, xs, ys, angle, c, a);
        else if (image != nullptr) TPE_Draw(image->entry, 32.0f, 32.0f, px, py, xs, ys, angle * 0.017453292f, c, a);
        else if (texture != nullptr) DrawShapeQuad(texture, px, py, xs, ys, angle, c, a);
    }
    if (additive)
        for (int32_t k = 0; k < 4; ++k) RenderStateManager::SetRenderState(kBlendStates[k], saved[k]);
}

void ParticleSystem_Draw(int32_t system, uint32_t colour, float alpha)
{
    const ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    float world[16];
    const bool global = s->globalSpace;
    if (global) {
        Graphics::GetMatrix(MATRIX_WORLD, world);
        const Matrix44 identity = Matrix44::Identity();
        Graphics::SetMatrix(MATRIX_WORLD, identity.m);
    }
    for (size_t i = 0; i < s->emitters.size(); ++i) {
        const ParticleEmitter* e = s->emitters[i];
        if (!e->enabled) continue;
        if (s->oldToNew) ParticleSystem_DrawEmitter(system, int32_t(i), 0, e->count, 1, colour, alpha);
        else ParticleSystem_DrawEmitter(system, int32_t(i), e->count - 1, -1, -1, colour, alpha);
        s = ParticleSystem_Get(system);
        if (s == nullptr) break;
    }
    if (global) Graphics::SetMatrix(MATRIX_WORLD, world);
}

namespace {
// world = M x W, with M turning by `angle` about (x, y) after scaling.
void DrawWithTransform(int32_t system, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                       float alpha, bool aboutPosition)
{
    Matrix44 saved;
    Graphics::GetMatrix(MATRIX_WORLD, saved.m);
    Matrix44 scale = Matrix44::Identity();
    scale.m[0] = xscale;
    scale.m[5] = yscale;
    Matrix44 m = Matrix_Multiply(scale, Matrix_BuildRotationZ(angle));
    if (aboutPosition) {
        // T(-x, -y) x R, then (x, y) added back: a turn about the position.
        Matrix44 t = Matrix44::Identity();
        t.m[12] = -x;
        t.m[13] = -y;
        m = Matrix_Multiply(t, m);
    }
    m.m[12] += x;
    m.m[13] += y;
    const Matrix44 world = Matrix_MultiplyAlt(m, saved);
    Graphics::SetMatrix(MATRIX_WORLD, world.m);
    ParticleSystem_SetMatrix(system, world.m);
    ParticleSystem_Draw(system, colour, alpha);
    Graphics::SetMatrix(MATRIX_WORLD, saved.m);
}
}  // namespace

void ParticleSystem_DrawIt(int32_t system)
{
    const ParticleSystem* s = ParticleSystem_Get(system);
    if (s == nullptr) return;
    DrawWithTransform(system, s->x, s->y, 1.0f, 1.0f, s->angle, 0xFFFFFF, 1.0f, true);
}

void ParticleSystem_DrawElement(CLayerParticleSystemElement* element)
{
    if (element == nullptr) return;
    const ParticleSystem* s = ParticleSystem_Get(element->systemInstance);
    if (s == nullptr || !s->automaticDraw) return;
    DrawWithTransform(element->systemInstance, element->x, element->y, element->xscale, element->yscale,
                      s->angle + element->angle, element->blend, element->alpha, false);
}
