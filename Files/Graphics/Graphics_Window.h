#pragma once
// The runner's side of the game window: the state scripts query and change
// (caption, full screen and borderless full screen, border, cursor, window
// colour, size limits, mouse lock and deltas), the display queries, the
// placement of the application surface in the window (letterboxing), the
// view port table and the conversions between window and room positions.
//
// Window changes take effect in two steps: at once on the window where the
// window layer can, and through the display reset the main loop runs some
// frames later (the pending client size and countdown of GameWindow.h). The
// window's own record (full screen, borderless full screen, size limits, the
// size kept while full screen) is the window block of GameWindow.h; the
// keep-position flag is the display code's. Main thread only.
#include <cstdint>
#include <string>

namespace wnd {
struct Cursor;
}

constexpr int32_t VIEW_PORT_COUNT = 32;
struct ViewPortEntry {
    bool defined = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float valueA = 0, valueB = 0;
    int32_t cameraId = -1;
};

constexpr int32_t WINDOW_CURSOR_SLOTS = 16;
struct GraphicsWindowState {
    int32_t cursor = 0;  // the script-visible cursor value
    bool mouseLocked = false;
    int32_t lockSettle = 0;  // set to 10 at every change of the lock; the input update counts it down
    std::string caption;
    uint32_t colour = 0xFF000000u;  // top byte always 0xFF
    ViewPortEntry ports[VIEW_PORT_COUNT];
    int32_t portCount = 0;
    float viewScaleX = 1.0f, viewScaleY = 1.0f;
    wnd::Cursor* cursorTable[WINDOW_CURSOR_SLOTS] = {};
};
extern GraphicsWindowState g_GraphicsWindow;

// Window pixels to GUI coordinates: a row-major 4x4 matrix of which m00, m01
// (x row), m10, m11 (y row) and m30, m31 (translation) are used, and the GUI
// size the game set (-1 while none is set: the window size serves). Each GUI
// pass sets it from the GUI settings; the identity until the first one.
struct WindowToGUIMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t guiWidth = -1;
    int32_t guiHeight = -1;
};
extern WindowToGUIMatrix g_WindowToGUI;

// Start-up: the application surface enabled and in use, the port table empty.
void GraphicsWindow_Init();
// Window creation and destruction: the system cursor table.
void Window_LoadCursorTable();
void Window_FreeCursorTable();
// Shows the cursor the stored value maps to (none while locked), when the
// options show a cursor; the window procedure calls it over the client area.
void Window_ApplyCursor();

bool Window_GetFullscreen();
void Window_SetFullscreen(bool full);
// Whether the current windowed style is the bordered one (the window block's styles).
bool Window_GetShowBorder();
void Window_SetShowBorder(bool show);
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
int32_t Window_GetX();
int32_t Window_GetY();
void Window_SetCursor(int32_t value);
int32_t Window_GetCursor();
// The cursor-table slot of a cursor value, -1 for a value without one.
int32_t Window_CursorSlot(int32_t value);
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_SetCaption(const char* text);
void Window_SetMousePos(int32_t x, int32_t y);
void Window_SetMouseLocked(bool lock);
uint32_t Window_GetColour();
int32_t Window_GetWindowedWidth();
int32_t Window_GetWindowedHeight();
// Where the application surface lands in the window (letterboxed when the
// aspect ratio is kept).
void Window_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// ---- view ports and conversions
void View_SetPortEntry(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                       float viewY, float viewWidth, float viewHeight, float valueA, float valueB, int32_t cameraId);
void View_ClearPortEntry(int32_t index);
// False (nothing written) when the view cannot convert.
bool View_WindowToRoom(int32_t view, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
void IO_WindowToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
int32_t View_FindAtWindowPos(int32_t x, int32_t y);
void View_RoomToWindow(int32_t view, float x, float y, int32_t* windowX, int32_t* windowY);
int32_t IO_GetDeviceMouseRoomX(int32_t device);
int32_t IO_GetDeviceMouseRoomY(int32_t device);

// ---- monitors
// Eight numbers per monitor: the visible part of (x1, y1, x2, y2) on it (0s
// when none), then its rectangle.
int32_t Window_GetMonitorRects(double x1, double y1, double x2, double y2, double** list);
int32_t Window_FindBestMonitor(double x, double y, double width, double height, const double* list, int32_t count,
                               bool nearestAllowed);
void Window_KeepOnScreen();

// display_* and window_* built-ins.
void GraphicsWindow_RegisterBuiltins();
