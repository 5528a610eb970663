#pragma once
// Input events as SDL delivers them to the game window, for tests that push
// them into SDL's queue.
#include <SDL.h>

#include <cstdint>

namespace sdl_events {

inline SDL_Event MouseButton(uint32_t window, bool down, uint8_t button, int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event MouseMotion(uint32_t window, int32_t x, int32_t y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// A finger event at a position given as fractions of the window.
inline SDL_Event Finger(uint32_t window, uint32_t type, int64_t finger, float x, float y)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.windowID = window;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

}  // namespace sdl_events
