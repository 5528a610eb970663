#include "compat/dialog/dialog.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

namespace dlg {

struct Control {
    int32_t id;
    ControlKind kind;
    std::string text;
    SDL_Rect rect;
    uint32_t flags;
};

struct Dialog {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    uint32_t windowId = 0;
    std::string caption;
    std::vector<Control> controls;
    int32_t focus = -1;  // index into controls
    DialogProc proc = nullptr;
    void* user = nullptr;
    bool modal = false;
    bool ended = false;
    intptr_t result = 0;
    int32_t width = 0;
    int32_t height = 0;
};

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSize = 13;
// An edit holds at most this many UTF-16 units, as the desktop's edits read.
constexpr size_t kEditUnits = 4096;

std::vector<Dialog*> g_dialogs;
TTF_Font* g_font = nullptr;
bool g_fontTried = false;

int32_t UnitsX(int32_t du) { return du * 7 / 4; }
int32_t UnitsY(int32_t du) { return du * 2; }

bool LoadFont()
{
    if (!g_fontTried) {
        g_fontTried = true;
        if (TTF_WasInit() != 0 || TTF_Init() == 0) g_font = TTF_OpenFont(kFontPath, kFontSize);
    }
    return g_font != nullptr;
}

size_t Utf16Units(const std::string& text)
{
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // continuation bytes
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

void PopLastCharacter(std::string& text)
{
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

Control* Find(Dialog* d, int32_t id)
{
    for (Control& c : d->controls)
        if (c.id == id) return &c;
    return nullptr;
}
const Control* Find(const Dialog* d, int32_t id) { return Find(const_cast<Dialog*>(d), id); }

bool IsTabStop(const Control& c) { return c.kind != ControlKind::Static; }

void DrawText(SDL_Renderer* r, const char* text, int x, int y, int wrap, bool centred, SDL_Color colour)
{
    if (text == nullptr || *text == 0 || g_font == nullptr) return;
    TTF_SetFontWrappedAlign(g_font, centred ? TTF_WRAPPED_ALIGN_CENTER : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* s = wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(g_font, text, colour, uint32_t(wrap))
                              : TTF_RenderUTF8_Blended(g_font, text, colour);
    if (s == nullptr) return;
    if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, s)) {
        SDL_Rect to{x, y, s->w, s->h};
        SDL_RenderCopy(r, t, nullptr, &to);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}

void Render(Dialog* d)
{
    SDL_Renderer* r = d->renderer;
    if (r == nullptr) return;
    SDL_SetRenderDrawColor(r, 240, 240, 240, 255);
    SDL_RenderClear(r);
    const SDL_Color black{0, 0, 0, 255};
    for (size_t i = 0; i < d->controls.size(); ++i) {
        const Control& c = d->controls[i];
        const bool focused = int32_t(i) == d->focus;
        switch (c.kind) {
        case ControlKind::Static:
            DrawText(r, c.text.c_str(), c.rect.x, c.rect.y, c.rect.w, (c.flags & CONTROL_CENTRED) != 0, black);
            break;
        case ControlKind::Edit: {
            SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
            SDL_RenderFillRect(r, &c.rect);
            SDL_SetRenderDrawColor(r, focused ? 0 : 120, focused ? 90 : 120, focused ? 200 : 120, 255);
            SDL_RenderDrawRect(r, &c.rect);
            const std::string shown =
                (c.flags & CONTROL_PASSWORD) != 0 ? std::string(Utf16Units(c.text), '*') : c.text;
            DrawText(r, shown.c_str(), c.rect.x + 3, c.rect.y + 2, 0, false, black);
            break;
        }
        case ControlKind::Button: {
            SDL_SetRenderDrawColor(r, 225, 225, 225, 255);
            SDL_RenderFillRect(r, &c.rect);
            SDL_SetRenderDrawColor(r, 0, (c.flags & CONTROL_DEFAULT) != 0 ? 90 : 0,
                                   (c.flags & CONTROL_DEFAULT) != 0 ? 200 : 0, 255);
            SDL_RenderDrawRect(r, &c.rect);
            if (focused) {
                SDL_Rect inner{c.rect.x + 2, c.rect.y + 2, c.rect.w - 4, c.rect.h - 4};
                SDL_RenderDrawRect(r, &inner);
            }
            int w = 0, h = 0;
            if (g_font != nullptr) TTF_SizeUTF8(g_font, c.text.c_str(), &w, &h);
            DrawText(r, c.text.c_str(), c.rect.x + (c.rect.w - w) / 2, c.rect.y + (c.rect.h - h) / 2, 0, false, black);
            break;
        }
        }
    }
    SDL_RenderPresent(r);
}

void Destroy(Dialog* d)
{
    g_dialogs.erase(std::remove(g_dialogs.begin(), g_dialogs.end(), d), g_dialogs.end());
    if (d->renderer != nullptr) SDL_DestroyRenderer(d->renderer);
    if (d->window != nullptr) SDL_DestroyWindow(d->window);
    delete d;
}

// Sends a message; a modeless dialog that ended is destroyed afterwards.
void Dispatch(Dialog* d, uint32_t message, uintptr_t wParam)
{
    d->proc(d, message, wParam);
    if (d->ended && !d->modal) Destroy(d);
}

void MoveFocus(Dialog* d, bool backwards)
{
    const int32_t n = int32_t(d->controls.size());
    for (int32_t step = 1; step <= n; ++step) {
        const int32_t i = ((d->focus < 0 ? (backwards ? 0 : -1) : d->focus) + (backwards ? -step : step) + n * 2) % n;
        if (IsTabStop(d->controls[size_t(i)])) {
            d->focus = i;
            return;
        }
    }
}

int32_t DefaultButton(const Dialog* d)
{
    for (const Control& c : d->controls)
        if (c.kind == ControlKind::Button && (c.flags & CONTROL_DEFAULT) != 0) return c.id;
    return IDOK;
}

Control* Focused(Dialog* d) { return d->focus >= 0 ? &d->controls[size_t(d->focus)] : nullptr; }

// One platform event for the dialog. The dialog may be gone afterwards.
void Handle(Dialog* d, const SDL_Event& e)
{
    Control* focused = Focused(d);
    switch (e.type) {
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_TAB:
            MoveFocus(d, (e.key.keysym.mod & KMOD_SHIFT) != 0);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            Dispatch(d, DM_COMMAND,
                     uintptr_t(focused != nullptr && focused->kind == ControlKind::Button ? focused->id
                                                                                         : DefaultButton(d)));
            return;
        case SDLK_SPACE:
            if (focused != nullptr && focused->kind == ControlKind::Button) {
                Dispatch(d, DM_COMMAND, uintptr_t(focused->id));
                return;
            }
            break;
        case SDLK_ESCAPE:
            Dispatch(d, DM_COMMAND, uintptr_t(IDCANCEL));
            return;
        case SDLK_BACKSPACE:
            if (focused != nullptr && focused->kind == ControlKind::Edit) PopLastCharacter(focused->text);
            break;
        default:
            break;
        }
        break;
    case SDL_TEXTINPUT:
        if (focused != nullptr && focused->kind == ControlKind::Edit) {
            const std::string typed = e.text.text;
            if (Utf16Units(focused->text) + Utf16Units(typed) <= kEditUnits) focused->text += typed;
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const SDL_Point at{e.button.x, e.button.y};
        for (size_t i = 0; i < d->controls.size(); ++i) {
            Control& c = d->controls[i];
            if (!IsTabStop(c) || !SDL_PointInRect(&at, &c.rect)) continue;
            d->focus = int32_t(i);
            if (c.kind == ControlKind::Button) {
                Dispatch(d, DM_COMMAND, uintptr_t(c.id));
                return;
            }
        }
        break;
    }
    case SDL_WINDOWEVENT:
        // The close box (where the window has one) is a Cancel.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            Dispatch(d, DM_COMMAND, uintptr_t(IDCANCEL));
            return;
        }
        break;
    default:
        break;
    }
    Render(d);
}

uint32_t EventWindowId(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_TEXTEDITING:
        return e.edit.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    default:
        return 0;
    }
}

bool IsKeyboard(const SDL_Event& e)
{
    return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
}

Dialog* Make(const DialogTemplate& templ, DialogProc proc, void* user, bool modal)
{
    if (!Available()) return nullptr;
    auto* d = new Dialog();
    d->caption = templ.caption != nullptr ? templ.caption : "";
    d->width = UnitsX(templ.width);
    d->height = UnitsY(templ.height);
    d->window = SDL_CreateWindow(d->caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d->width,
                                 d->height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (d->window == nullptr) {
        delete d;
        return nullptr;
    }
    d->windowId = SDL_GetWindowID(d->window);
    d->renderer = SDL_CreateRenderer(d->window, -1, SDL_RENDERER_SOFTWARE);
    d->proc = proc;
    d->user = user;
    d->modal = modal;
    for (const ControlTemplate& c : templ.controls)
        d->controls.push_back(Control{c.id, c.kind, c.text != nullptr ? c.text : "",
                                      SDL_Rect{UnitsX(c.x), UnitsY(c.y), UnitsX(c.width), UnitsY(c.height)},
                                      c.flags});
    MoveFocus(d, false);
    g_dialogs.push_back(d);
    wnd::SetEventFilter(&HandleEvent);
    d->proc(d, DM_INITDIALOG, 0);
    SDL_ShowWindow(d->window);
    SDL_StartTextInput();
    Render(d);
    return d;
}

}  // namespace

bool Available() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && LoadFont(); }

Dialog* CreateDialog(const DialogTemplate& templ, DialogProc proc, void* user)
{
    Dialog* d = Make(templ, proc, user, false);
    // A procedure may end the dialog while it initialises.
    if (d != nullptr && d->ended) {
        Destroy(d);
        return nullptr;
    }
    return d;
}

intptr_t RunModal(const DialogTemplate& templ, DialogProc proc, void* user)
{
    Dialog* d = Make(templ, proc, user, true);
    if (d == nullptr) return -1;
    // Events for other windows wait for the game, in their order.
    std::vector<SDL_Event> others;
    while (!d->ended) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100) == 0) continue;
        const uint32_t id = EventWindowId(e);
        if (id == d->windowId || (IsKeyboard(e) && id == 0))
            Handle(d, e);
        else if (!HandleEvent(e))
            others.push_back(e);
    }
    const intptr_t result = d->result;
    Destroy(d);
    for (SDL_Event& e : others) SDL_PushEvent(&e);
    return result;
}

void EndDialog(Dialog* dialog, intptr_t result)
{
    dialog->ended = true;
    dialog->result = result;
}

void CloseAll()
{
    for (Dialog* d : OpenDialogs())
        if (!d->modal) Destroy(d);
}

void* GetUser(const Dialog* dialog) { return dialog->user; }
uint32_t GetWindowID(const Dialog* dialog) { return dialog->windowId; }
int32_t OpenCount() { return int32_t(g_dialogs.size()); }
std::vector<Dialog*> OpenDialogs() { return g_dialogs; }

void SetCaption(Dialog* dialog, const char* utf8)
{
    dialog->caption = utf8 != nullptr ? utf8 : "";
    SDL_SetWindowTitle(dialog->window, dialog->caption.c_str());
}

std::string GetCaption(const Dialog* dialog) { return dialog->caption; }
bool HasItem(const Dialog* dialog, int32_t id) { return Find(dialog, id) != nullptr; }

void SetItemText(Dialog* dialog, int32_t id, const char* utf8)
{
    if (Control* c = Find(dialog, id)) c->text = utf8 != nullptr ? utf8 : "";
}

std::string GetItemText(const Dialog* dialog, int32_t id)
{
    const Control* c = Find(dialog, id);
    return c != nullptr ? c->text : std::string();
}

void SetFocusItem(Dialog* dialog, int32_t id)
{
    for (size_t i = 0; i < dialog->controls.size(); ++i)
        if (dialog->controls[i].id == id) dialog->focus = int32_t(i);
}

int32_t GetFocusItem(const Dialog* dialog)
{
    return dialog->focus >= 0 ? dialog->controls[size_t(dialog->focus)].id : 0;
}

wnd::Rect GetDialogRect(const Dialog* dialog) { return wnd::Rect{0, 0, dialog->width, dialog->height}; }

void SetDialogSize(Dialog* dialog, int32_t width, int32_t height)
{
    dialog->width = std::max(width, 1);
    dialog->height = std::max(height, 1);
    SDL_SetWindowSize(dialog->window, dialog->width, dialog->height);
}

bool GetItemRect(const Dialog* dialog, int32_t id, wnd::Rect* out)
{
    const Control* c = Find(dialog, id);
    if (c == nullptr) return false;
    *out = wnd::Rect{c->rect.x, c->rect.y, c->rect.x + c->rect.w, c->rect.y + c->rect.h};
    return true;
}

void SetItemRect(Dialog* dialog, int32_t id, const wnd::Rect& rect)
{
    if (Control* c = Find(dialog, id)) c->rect = SDL_Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

int32_t MeasureTextHeight(const char* utf8, size_t length, int32_t width)
{
    if (!LoadFont()) return -1;
    const std::string text(utf8, length);
    if (text.empty()) return 0;
    TTF_SetFontWrappedAlign(g_font, TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* s = TTF_RenderUTF8_Solid_Wrapped(g_font, text.c_str(), SDL_Color{0, 0, 0, 255},
                                                  uint32_t(std::max(width, 1)));
    if (s == nullptr) return TTF_FontLineSkip(g_font);
    const int32_t h = s->h;
    SDL_FreeSurface(s);
    return h;
}

bool HandleEvent(const SDL_Event& event)
{
    const uint32_t id = EventWindowId(event);
    if (id == 0) return false;
    for (Dialog* d : g_dialogs) {
        if (d->windowId != id) continue;
        // A modal dialog's events are served by its own loop. The dialog may
        // be gone once it has handled the event.
        if (d->modal) return false;
        Handle(d, event);
        return true;
    }
    return false;
}

}  // namespace dlg
