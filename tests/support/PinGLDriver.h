#pragma once
// Mesa's GL drivers keep a few process-lifetime allocations that become
// unreachable once SDL unloads them (when its last GL window goes), which
// LeakSanitizer then reports from an unknown module. PinGLDriver makes a GL
// context once and keeps every shared object loaded by then for the life of
// the process: those blocks stay reachable and the leak check stays
// meaningful for our own code. Call it before a test makes GL windows.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

inline int PinGLDriver_Pin(struct dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

inline void PinGLDriver()
{
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            dl_iterate_phdr(&PinGLDriver_Pin, nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
