// The three walks over the current room's layers: the layer render (every
// element of the selected layers) and the two draw-event passes. Every layer
// is wrapped in the same hooks: its view-space set-up, its effect's
// "layer_begin" and "layer_end", its shader and its begin and end scripts.
#include <cmath>
#include <cstring>

#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_Support/CameraManager.h"
#include "Files/Graphics_API/Graphics_Main.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceWalkAhead.h"
#include "Files/Object/Object.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_ElementBuiltins.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/GameControl.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/SpritePlainDraw.h"
#include "Files/Shader/EffectsManager.h"

namespace {

bool g_depthForced = false;
int32_t g_forcedDepth = 0;

constexpr uint32_t kUndrawable = INSTANCE_DELETED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED;

bool Drawable(const CInstance* instance) { return Layer_InstanceDrawable(instance); }

bool Deactivated(const CInstance* instance) { return (instance->m_Instflags & INSTANCE_DEACTIVATED) != 0; }

void ApplyLayerDepth(const CLayer* layer) { SetDrawDepth(float(g_depthForced ? g_forcedDepth : layer->depth)); }

// While a hook or script runs, the event globals name the layer and the pass.
struct LayerEventContext {
    LayerEventContext(int32_t layerId, int32_t type, int32_t sub)
        : object(g_EventObject), eventType(g_EventType), number(g_EventNumber)
    {
        g_EventObject = layerId;
        g_EventType = type;
        g_EventNumber = sub;
    }
    ~LayerEventContext()
    {
        g_EventObject = object;
        g_EventType = eventType;
        g_EventNumber = number;
    }
    int32_t object, eventType, number;
};

// A view-space UI layer draws in the current view's port, showing
// (0, 0, view width, view height) through the active camera.
void DrawBeginStep(CLayer* layer)
{
    if (layer->layerType != LAYER_TYPE_VIEW_UI) return;
    Graphics::GetViewport(&layer->savedViewport[0], &layer->savedViewport[1], &layer->savedViewport[2],
                          &layer->savedViewport[3]);
    CCamera* camera = g_CameraManager.GetActiveCamera();
    if (camera != nullptr) {
        layer->savedCameraView[0] = camera->GetViewX();
        layer->savedCameraView[1] = camera->GetViewY();
        layer->savedCameraView[2] = camera->GetViewWidth();
        layer->savedCameraView[3] = camera->GetViewHeight();
    }
    CRoom* room = Room_Current();
    const CView* view = room != nullptr ? room->View(g_RunState.currentView) : nullptr;
    if (view == nullptr) return;
    const double sx = g_GraphicsWindow.viewScaleX, sy = g_GraphicsWindow.viewScaleY;
    Graphics::SetViewport(Draw_SaturateInt(view->xport * sx), Draw_SaturateInt(view->yport * sy),
                          Draw_SaturateInt(view->wport * sx), Draw_SaturateInt(view->hport * sy));
    if (camera != nullptr) Camera_SetViewRect(0.0f, 0.0f, view->wview, view->hview, 0.0f, camera);
}

void DrawEndStep(CLayer* layer)
{
    if (layer->layerType != LAYER_TYPE_VIEW_UI) return;
    Graphics::SetViewport(layer->savedViewport[0], layer->savedViewport[1], layer->savedViewport[2],
                          layer->savedViewport[3]);
    if (CCamera* camera = g_CameraManager.GetActiveCamera())
        Camera_SetViewRect(layer->savedCameraView[0], layer->savedCameraView[1], layer->savedCameraView[2],
                           layer->savedCameraView[3], camera->GetAngle(), camera);
}

void ShaderReset(const CLayer* layer)
{
    if (layer->shaderID != -1) Shader_ResetLayer();
}

struct Scissor {
    int32_t full[4] = {0, 0, 0, 0};
    bool active = false;
    float rect[4] = {0, 0, 0, 0};
};

void ApplyClip(Scissor& s, const CLayer* layer, const CLayerElement* element)
{
    if (element->clipRect == nullptr) {
        if (s.active) {
            Graphics::Flush();
            Graphics::SetScissorRect(s.full[0], s.full[1], s.full[2], s.full[3]);
            s.active = false;
        }
        return;
    }
    const float* r = element->clipRect;
    if (s.active && std::memcmp(r, s.rect, sizeof s.rect) == 0) return;
    float sx = 1.0f, sy = 1.0f;
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    Graphics::GetViewport(&vx, &vy, &vw, &vh);
    if (layer->layerType == LAYER_TYPE_VIEW_UI) {
        if (const CCamera* camera = g_CameraManager.GetActiveCamera()) {
            if (camera->GetViewWidth() != 0.0f) sx = float(vw) / camera->GetViewWidth();
            if (camera->GetViewHeight() != 0.0f) sy = float(vh) / camera->GetViewHeight();
        }
    }
    const CRoom* room = Room_Current();
    const float ox = room != nullptr && room->enableViews ? float(vx) : 0.0f;
    const float oy = room != nullptr && room->enableViews ? float(vy) : 0.0f;
    float x = r[0] * sx + ox, y = r[1] * sy + oy;
    float w = (r[2] - r[0] + 1.0f) * sx, h = (r[3] - r[1] + 1.0f) * sy;
    if (layer->layerType == LAYER_TYPE_GUI_UI) {
        // GUI space to window pixels through the current view matrix.
        const float x0 = ViewToWindowX(x, y), y0 = ViewToWindowY(x, y);
        const float x1 = ViewToWindowX(x + w, y + h), y1 = ViewToWindowY(x + w, y + h);
        x = x0, y = y0, w = x1 - x0, h = y1 - y0;
    }
    Graphics::Flush();
    Graphics::SetScissorRect(Draw_SaturateInt(x), Draw_SaturateInt(y), Draw_SaturateInt(w), Draw_SaturateInt(h));
    std::memcpy(s.rect, r, sizeof s.rect);
    s.active = true;
}

bool RoomLayer(const CLayer* layer) { return layer->layerType == LAYER_TYPE_ROOM; }

void DrawTiles(const CLayer* layer, CLayerTileBlockElement* block, const CullRect& cull)
{
    for (LayerTileChunk* chunk = block->tileChunks.head; chunk != nullptr; chunk = chunk->next) {
        for (int32_t i = 0; i < chunk->used && i < LAYER_TILE_CHUNK_SIZE; ++i) {
            const LayerPreparedTile& t = chunk->tiles[i];
            if (!t.visible) continue;
            CSprite* sprite = Sprite_Get(t.sprite_index);
            if (sprite == nullptr) continue;
            const float x2 = t.x + float(t.width) * t.xscale, y2 = t.y + float(t.height) * t.yscale;
            if (std::fmin(t.x, x2) > cull.right || std::fmin(t.y, y2) > cull.bottom || std::fmax(t.x, x2) < cull.left ||
                std::fmax(t.y, y2) < cull.top)
                continue;
            sprite->DrawPart(0.0f, float(t.left), float(t.top), float(t.width), float(t.height), layer->xoffset + t.x,
                             layer->yoffset + t.y, t.xscale, t.yscale, t.blend, t.alpha);
        }
    }
}

void DrawTile(const CLayer* layer, const CLayerTileElement* tile, const CullRect& cull)
{
    if (!tile->visible) return;
    CSprite* sprite = Sprite_Get(tile->sprite_index);
    if (sprite == nullptr) return;
    const float x2 = tile->x + float(tile->width) * tile->image_xscale;
    const float y2 = tile->y + float(tile->height) * tile->image_yscale;
    if (std::fmin(tile->x, x2) > cull.right || std::fmin(tile->y, y2) > cull.bottom ||
        std::fmax(tile->x, x2) < cull.left || std::fmax(tile->y, y2) < cull.top)
        return;
    sprite->DrawPart(0.0f, float(tile->xo), float(tile->yo), float(tile->width), float(tile->height),
                     layer->xoffset + tile->x, layer->yoffset + tile->y, tile->image_xscale, tile->image_yscale,
                     tile->image_blend, tile->image_alpha);
}

void DrawSpriteElement(const CLayer* layer, const CLayerSpriteElement* e)
{
    CSprite* sprite = Sprite_Get(e->sprite_index);
    if (sprite == nullptr) return;
    const float x = layer->xoffset + e->x, y = layer->yoffset + e->y;
    if (e->htiled || e->vtiled)
        sprite->DrawTiled(e->image_index, x, y, e->image_xscale, e->image_yscale, e->htiled, e->vtiled, e->regionX,
                          e->regionY, e->regionWidth, e->regionHeight, e->image_blend, e->image_alpha);
    else
        sprite->Draw(e->image_index, x, y, e->image_xscale, e->image_yscale, e->image_angle, e->image_blend,
                     e->image_alpha);
}

// An instance's draw as the layer render does it. Plain sprite draws share
// `run`; anything else may change what they read, so it resets the run.
void DrawInstance(CInstance* instance, PlainDrawRun& run)
{
    const CObject* object = instance->object;
    if (object != run.object) {
        run.object = object;
        run.objectDraws = object != nullptr && object->HasEvent(EVENT_DRAW, DRAW_NORMAL);
    }
    if (run.objectDraws) {
        run.Reset();
        CInstance* previous = g_DrawingInstance;
        g_DrawingInstance = instance;
        PerformEventSafe(instance, instance, EVENT_DRAW, DRAW_NORMAL);
        g_DrawingInstance = previous;
        return;
    }
    const int32_t spriteIndex = instance->i_spriteindex;
    if (spriteIndex != run.spriteIndex) {
        run.spriteIndex = spriteIndex;
        run.sprite = Sprite_Get(spriteIndex);
    }
    CSprite* sprite = run.sprite;
    if (sprite == nullptr) return;
    if ((instance->m_Instflags & INSTANCE_PLAIN_DRAW) != 0) {
        sprite->DrawInstancePlain(instance, run);
    } else {
        run.Reset();
        sprite->DrawInstance(instance);
    }
}

// Returns false when the walk of this layer ends here.
bool DrawInstanceElement(const CLayer* layer, const CLayerInstanceElement* e, PlainDrawRun& run)
{
    CInstance* instance = e->instance;
    if (instance == nullptr) return true;
    if (Deactivated(instance)) return !RoomLayer(layer);
    if (!Drawable(instance)) return true;
    const uint32_t bySequence = INSTANCE_SEQUENCE_CREATED2 | INSTANCE_DRAWN_BY_SEQUENCE;
    if ((instance->m_Instflags & bySequence) == bySequence) return true;
    DrawInstance(instance, run);
    return true;
}

// An instance that can run the event: counts for the fast path.
bool Counts(const CInstance* instance)
{
    return instance != nullptr && (instance->m_Instflags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) == 0;
}

// The first instance of the event's objects when it is the only one that
// counts; `many` when more than one may.
CInstance* SingleInstance(int32_t type, int32_t sub, bool* many)
{
    *many = false;
    const EventObjectList* list = EventObjectList_Get(type, sub);
    if (list == nullptr || list->count == 0) return nullptr;
    CInstance* single = nullptr;
    for (int32_t i = 0; i < list->count; ++i) {
        CObject* object = Object_Get(list->indices[i]);
        if (object == nullptr) continue;
        const InstanceListNode* node = object->instances.head;
        if (node == nullptr || !Counts(node->instance)) continue;
        if (single != nullptr || list->count != 1 || (node->next != nullptr && node->next->instance != nullptr)) {
            *many = true;
            return nullptr;
        }
        single = node->instance;
    }
    return single;
}

// The draw walk reads each element, its instance's hot block and the
// instance's last frame count (on a line of its own): all three are fetched
// ahead in the order of the previous walk.
struct DrawWalkAhead {
    void Begin()
    {
        elements.Begin();
        instances.Begin();
        images.Begin();
    }
    void End()
    {
        elements.End();
        instances.End();
        images.End();
    }
    InstanceWalkAhead elements{sizeof(CLayerInstanceElement)};
    InstanceWalkAhead instances{kInstanceHotBytes};
    InstanceWalkAhead images{sizeof(float)};
};

bool LayerSelected(const CLayer* layer, int32_t mask) { return layer->visible && (layer->layerType & mask) != 0; }

// The walk of the two event passes over every selected layer. `pre`: the
// pre-draw form (no view set-up, no depth, scripts always, clear before the
// first event).
bool EventWalk(CRoom* room, int32_t type, int32_t sub, int32_t mask, bool scripts, bool pre, bool clear)
{
    bool cleared = false;
    for (CLayer* layer = room->layers.tail; layer != nullptr; layer = layer->previous) {
        if (!LayerSelected(layer, mask)) continue;
        if (!pre) DrawBeginStep(layer);
        Layer_CallEffectHook(layer, "layer_begin", type, sub);
        Layer_ApplyShader(layer->shaderID);
        if (scripts) Layer_RunScript(layer->id, &layer->beginScript, type, sub);
        if (!pre) ApplyLayerDepth(layer);
        for (CLayerElement* e = layer->elements.head; e != nullptr;) {
            CLayerElement* next = e->next;
            if (e->type == LAYER_ELEMENT_INSTANCE) {
                CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
                if (instance != nullptr && Deactivated(instance)) {
                    if (RoomLayer(layer)) break;
                } else if (instance != nullptr && Drawable(instance) && instance->object != nullptr &&
                           instance->object->HasEvent(type, sub)) {
                    if (clear && !cleared) {
                        DrawClear(Window_GetColour());
                        cleared = true;
                    }
                    PerformEventSafe(instance, instance, type, sub);
                }
            } else if (RoomLayer(layer)) {
                break;
            }
            e = next;
        }
        if (scripts) Layer_RunScript(layer->id, &layer->endScript, type, sub);
        ShaderReset(layer);
        Layer_CallEffectHook(layer, "layer_end", type, sub);
        if (!pre) DrawEndStep(layer);
    }
    return cleared;
}

}  // namespace

void Layer_SetForcedDepth(bool on, int32_t depth)
{
    g_depthForced = on;
    g_forcedDepth = depth;
}
bool Layer_IsDepthForced() { return g_depthForced; }
int32_t Layer_ForcedDepth() { return g_forcedDepth; }

void Layer_CallEffectHook(CLayer* layer, const char* method, int32_t type, int32_t sub)
{
    if (layer == nullptr || !layer->effectEnabled || RValue_Kind(&layer->effect) == VALUE_UNDEFINED) return;
    VQObjectBase* object = GetFilterHostFromValue(&layer->effect);
    if (object == nullptr) return;
    LayerEventContext context(layer->id, type, sub);
    RValue id;
    id.v64 = 0;
    id.v32 = layer->id;
    id.flags = 0;
    id.kind = VALUE_INT32;
    CallObjectMethodByName(object, method, 1, &id);
}

void Layer_ApplyShader(int32_t shader)
{
    if (shader != -1) Shader_SetLayer(shader);
}

void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t sub)
{
    if (script == nullptr) return;
    const int32_t kind = RValue_Kind(script);
    if (kind == VALUE_UNDEFINED) return;
    LayerEventContext context(layerId, type, sub);
    if (kind == VALUE_OBJECT) {
        LocalValue result;
        CInstance* self = Layer_ScriptInstance();
        Method_CallIfCallable(self != nullptr ? AsObject(self) : nullptr, &result.v, script, 0, nullptr);
        return;
    }
    const int32_t index = RValue_ToInt32(script);
    if (index == -1) return;
    CInstance* self = Layer_ScriptInstance();
    if (self == nullptr) {
        CRoom* room = Room_Current();
        CLayer* layer = room != nullptr ? CRoom_FindLayer(room, layerId) : nullptr;
        if (layer != nullptr) Layer_EnsureScriptInstance(layer);
        self = Layer_ScriptInstance();
        if (self == nullptr) return;
    }
    self->m_Instflags |= INSTANCE_ON_LAYER;
    self->layerId = layerId;
    LocalValue result;
    Script_Call(index < 100000 ? index + 100000 : index, self, self, 0, &result.v, nullptr);
    if (CInstance* after = Layer_ScriptInstance()) {
        after->m_Instflags &= ~INSTANCE_ON_LAYER;
        after->layerId = -1;
    }
}

void Layers_Draw(int32_t mask)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    Scissor scissor;
    Graphics::GetScissorRect(&scissor.full[0], &scissor.full[1], &scissor.full[2], &scissor.full[3]);
    // The room's layers and the interface layers are walked separately each
    // frame: each walk remembers its own order to fetch ahead in.
    static DrawWalkAhead walks[2];
    DrawWalkAhead& ahead = walks[(mask & LAYER_TYPE_GUI_UI) != 0 ? 1 : 0];
    ahead.Begin();
    for (CLayer* layer = room->layers.tail; layer != nullptr; layer = layer->previous) {
        if (!LayerSelected(layer, mask)) continue;
        ApplyLayerDepth(layer);
        DrawBeginStep(layer);
        Layer_CallEffectHook(layer, "layer_begin", EVENT_DRAW, DRAW_NORMAL);
        Layer_ApplyShader(layer->shaderID);
        Layer_RunScript(layer->id, &layer->beginScript, EVENT_DRAW, DRAW_NORMAL);
        const CullRect cull = Graphics::GetCullRect();
        const float rect[4] = {cull.left, cull.top, cull.right, cull.bottom};
        PlainDrawRun run;
        for (CLayerElement* e = layer->elements.head; e != nullptr;) {
            CLayerElement* next = e->next;
            ahead.elements.Visit(e);
            if (e->type == LAYER_ELEMENT_INSTANCE) {
                if (const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance) {
                    ahead.instances.Visit(Instance_HotBlock(instance));
                    ahead.images.Visit(&instance->i_lastImageNumber);
                }
            } else {
                run.Reset();
            }
            ApplyClip(scissor, layer, e);
            bool goOn = true;
            switch (e->type) {
            case LAYER_ELEMENT_BACKGROUND:
                Layer_DrawBackground(rect, layer, static_cast<CLayerBackgroundElement*>(e));
                break;
            case LAYER_ELEMENT_INSTANCE:
                goOn = DrawInstanceElement(layer, static_cast<CLayerInstanceElement*>(e), run);
                break;
            case LAYER_ELEMENT_TILE_BLOCK: DrawTiles(layer, static_cast<CLayerTileBlockElement*>(e), cull); break;
            case LAYER_ELEMENT_SPRITE: DrawSpriteElement(layer, static_cast<CLayerSpriteElement*>(e)); break;
            case LAYER_ELEMENT_TILEMAP:
                Layer_DrawTilemap(rect, layer, static_cast<CLayerTilemapElement*>(e), 0.0f, 0.0f, 0.0f);
                break;
            case LAYER_ELEMENT_TILE: DrawTile(layer, static_cast<CLayerTileElement*>(e), cull); break;
            case LAYER_ELEMENT_PARTICLE_SYSTEM:
                ParticleSystem_DrawElement(static_cast<CLayerParticleSystemElement*>(e));
                break;
            case LAYER_ELEMENT_SEQUENCE:
                // A changed element is brought up to date before it is drawn.
                SequenceManager_UpdateForDraw(static_cast<CLayerSequenceElement*>(e));
                Layer_DrawSequence(rect, layer, static_cast<CLayerSequenceElement*>(e));
                break;
            case LAYER_ELEMENT_TEXT: Layer_DrawText(rect, layer, static_cast<CLayerTextElement*>(e)); break;
            default: break;
            }
            if (!goOn) break;
            e = next;
        }
        if (scissor.active) {
            Graphics::Flush();
            Graphics::SetScissorRect(scissor.full[0], scissor.full[1], scissor.full[2], scissor.full[3]);
            scissor.active = false;
        }
        Layer_RunScript(layer->id, &layer->endScript, EVENT_DRAW, DRAW_NORMAL);
        ShaderReset(layer);
        Layer_CallEffectHook(layer, "layer_end", EVENT_DRAW, DRAW_NORMAL);
        DrawEndStep(layer);
    }
    ahead.End();
    Graphics::Flush();
}

void Layers_PerformDrawEvent(const float rect[4], int32_t type, int32_t sub, int32_t mask)
{
    FrameDraw_SetCullRect(rect[0], rect[1], rect[2], rect[3]);
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    if (Layer_ScriptInstance() != nullptr) {
        EventWalk(room, type, sub, mask, true, false, false);
        return;
    }
    bool many = false;
    CInstance* single = SingleInstance(type, sub, &many);
    if (many) {
        EventWalk(room, type, sub, mask, false, false, false);
        return;
    }
    if (single == nullptr) return;
    CLayer* layer = CRoom_FindLayer(room, single->layerId);
    if (layer == nullptr || !LayerSelected(layer, mask)) return;
    DrawBeginStep(layer);
    Layer_CallEffectHook(layer, "layer_begin", type, sub);
    Layer_ApplyShader(layer->shaderID);
    if (Drawable(single) && single->object != nullptr && single->object->HasEvent(type, sub)) {
        ApplyLayerDepth(layer);
        PerformEventSafe(single, single, type, sub);
    }
    ShaderReset(layer);
    Layer_CallEffectHook(layer, "layer_end", type, sub);
    DrawEndStep(layer);
}

bool Layers_PerformPreDrawEvent(const float rect[4], int32_t type, int32_t sub, bool clear)
{
    FrameDraw_SetCullRect(rect[0], rect[1], rect[2], rect[3]);
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    const int32_t everyLayer = LAYER_TYPE_ROOM | LAYER_TYPE_VIEW_UI | LAYER_TYPE_GUI_UI;
    if (Layer_ScriptInstance() != nullptr) return EventWalk(room, type, sub, everyLayer, true, true, clear);
    bool many = false;
    CInstance* single = SingleInstance(type, sub, &many);
    if (many) return EventWalk(room, type, sub, everyLayer, true, true, clear);
    if (single == nullptr) return false;
    CLayer* layer = CRoom_FindLayer(room, single->layerId);
    if (layer == nullptr || !layer->visible) return false;
    bool cleared = false;
    Layer_CallEffectHook(layer, "layer_begin", type, sub);
    Layer_ApplyShader(layer->shaderID);
    Layer_RunScript(layer->id, &layer->beginScript, type, sub);
    if (Drawable(single) && single->object != nullptr && single->object->HasEvent(type, sub)) {
        if (clear) {
            DrawClear(Window_GetColour());
            cleared = true;
        }
        PerformEventSafe(single, single, type, sub);
    }
    Layer_RunScript(layer->id, &layer->endScript, type, sub);
    ShaderReset(layer);
    Layer_CallEffectHook(layer, "layer_end", type, sub);
    return cleared;
}

bool Layer_InstanceDrawable(const CInstance* instance)
{
    return (instance->m_Instflags & INSTANCE_VISIBLE) != 0 && (instance->m_Instflags & kUndrawable) == 0;
}

void Layer_DrawInstanceNow(CInstance* instance)
{
    PlainDrawRun run;
    DrawInstance(instance, run);
}
