// Once per update step the current room's layers move by their scroll speeds
// and their background, sprite and tilemap elements animate. Drawing only
// reads what this step leaves.
#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Frame.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// One wrap by the frame count: a single subtraction or addition.
float WrapOnce(float index, int32_t frames)
{
    const float n = float(frames);
    if (index >= n) return index - n;
    if (index < 0.0f) return index + n;
    return index;
}

void AnimateBackground(LayerBackgroundSettings* s, double fps)
{
    if (s->speed_type == 1) s->image_index += s->image_speed;
    else if (fps != 0.0) s->image_index += s->image_speed / float(fps);
    s->image_index = WrapOnce(s->image_index, Sprite_GetFrameCount(s->sprite_index));
}

// A sprite played through its own sequence moves the element's head; any
// other advances by the sprite's playback speed.
void AnimateSprite(CLayerSpriteElement* e, double fps)
{
    if (Sequence_AdvanceSpriteElement(e, fps)) return;
    const CSprite* s = Sprite_Get(e->sprite_index);
    if (fps != 0.0 && s != nullptr) {
        const float divisor = s->playbackSpeedType != 0 ? 1.0f : float(fps);
        e->image_index += s->playbackSpeed / divisor * e->image_speed;
    }
    e->image_index = WrapOnce(e->image_index, Sprite_GetFrameCount(e->sprite_index));
}

void AnimateTilemap(CLayerTilemapElement* e, double fps)
{
    const CBackground* ts = Background_Get(e->tileset_index);
    if (ts == nullptr) return;
    // A tileset without frames or frame length, or a game speed of 0, would
    // give a frame that is not finite: the frame then stays.
    if (ts->frame_count < 1) return;
    const float step = float(1000000.0 / double(ts->frame_length) / fps);
    if (!std::isfinite(step)) return;
    e->frame = std::fmod(e->frame + step, float(ts->frame_count));
}

}  // namespace

int32_t Sprite_GetFrameCount(int32_t index)
{
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return 0;
    if (sprite->kind != SPRITE_KIND_SKELETON) return sprite->frameCount;
    // Skeleton animations are not built yet: a skeleton sprite counts as one
    // frame, with or without skeleton data.
    return 1;
}

void CRoom_UpdateLayers(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
        const double fps = FrameTimer_GetFPS();
        layer->xoffset += layer->hspeed;
        layer->yoffset += layer->vspeed;
        // Instance elements have nothing to animate.
        if (layer->elements.others == 0) continue;
        for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
            bool stop = false;
            switch (e->type) {
            case LAYER_ELEMENT_BACKGROUND:
                if (auto* s = static_cast<CLayerBackgroundElement*>(e)->settings) AnimateBackground(s, fps);
                break;
            case LAYER_ELEMENT_SPRITE: AnimateSprite(static_cast<CLayerSpriteElement*>(e), fps); break;
            case LAYER_ELEMENT_TILEMAP: AnimateTilemap(static_cast<CLayerTilemapElement*>(e), fps); break;
            case LAYER_ELEMENT_INSTANCE: {
                const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
                stop = instance != nullptr && (instance->m_Instflags & INSTANCE_DEACTIVATED) != 0;
                break;
            }
            default: break;
            }
            if (stop) break;
        }
    }
}
