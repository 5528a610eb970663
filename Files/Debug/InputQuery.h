#pragma once
// The input dialogs: text entry, yes/no question, message and login.
//
// The plain forms (InputQuery_Show, Question_Show) are modal: the call blocks
// until the dialog closes and returns the answer. The asynchronous forms
// return a request id at once; the dialog is shown without blocking the game
// and its answer reaches scripts as the dialog event (63) through the request
// context list. Asynchronous dialogs are shown one at a time, oldest request
// first: each request waits in the pending-dialog queue until the answer of
// the one before it has been delivered.
//
// With "-headless", or where no dialog window can be made, a dialog answers at
// once as cancelled (a question as No, the message dialog as OK).
//
// Typed user names and passwords are kept only in the dialog's buffers, the
// answer text of its request and the event's map: none is ever printed.
#include <cstddef>
#include <cstdint>

#include "Files/IO/HTTP_Req.h"
#include "compat/window/window.h"

enum DialogKind : int32_t { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

// Control ids of the four dialogs.
enum : int32_t {
    IDC_INPUT_EDIT = 1061,
    IDC_INPUT_PROMPT = 1055,
    IDC_QUESTION_YES = 1066,
    IDC_QUESTION_NO = 1067,
    IDC_QUESTION_PROMPT = 1068,
    IDC_LOGIN_USER = 1070,
    IDC_LOGIN_PASSWORD = 1062,
    IDC_LOGIN_USER_LABEL = 1068,
    IDC_LOGIN_PASSWORD_LABEL = 1069,
    IDC_MESSAGE_TEXT = 1084,
};

// Texts handed to a dialog hold at most this many bytes (cut at a character).
constexpr size_t DIALOG_TEXT_MAX = 8193;

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(ProcessCallback process, DialogKind kind, const char* caption, const char* prompt,
                       const char* defaultText);
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextPending = nullptr;
    // For a login request: the default user name and password.
    char* caption = nullptr;
    char* prompt = nullptr;
    char* defaultText = nullptr;
    DialogKind kind;
};

// Modal forms. InputQuery_Show: true for OK, *out (a memory-manager text or
// null) then replaced by a copy of the answer; false when cancelled.
bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, char** out);
// True for Yes.
bool Question_Show(const char* caption, const char* text);

// Asynchronous forms: the request id.
int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText);
int32_t Question_Async(const char* caption, const char* text);
int32_t Message_Async(const char* caption, const char* text);
int32_t Login_Async(const char* defaultUser, const char* defaultPassword);

// Opens the oldest pending request's dialog, if any.
void ShowNextPendingDialog();
// Under HttpMutex: the request with that id is answered (status 7) with the
// code and the text, a memory-manager block the context takes. Nothing when
// no request has the id (the text is freed).
void DialogContext_SetAnswer(int32_t id, int32_t code, char* text);
// The login answer: the user name (userLength bytes), the separator "#" and
// the password, joined.
void DialogContext_SetLogin(int32_t id, int32_t userLength, char* joined);

int32_t InputQuery_Process(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
int32_t Question_Process(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
int32_t Message_Process(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
int32_t Login_Process(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);

// The modeless openers behind the asynchronous forms.
void InputQuery_Open(const char* caption, const char* prompt, const char* defaultText, int32_t id);
void Question_Open(const char* caption, const char* text, int32_t id);
void Message_Open(const char* caption, const char* text, int32_t id);
void Login_Open(const char* defaultUser, const char* defaultPassword, int32_t id);

// What the text fitting needs of a dialog: rectangles in pixels and the
// height of a text drawn word-wrapped in a control.
class DialogLayout {
public:
    virtual ~DialogLayout() = default;
    virtual wnd::Rect DialogRect() = 0;
    virtual void SetDialogRect(const wnd::Rect& rect) = 0;
    virtual bool ControlRect(int32_t id, wnd::Rect* out) = 0;
    virtual void SetControlRect(int32_t id, const wnd::Rect& rect) = 0;
    // -1 when the control cannot measure (no font).
    virtual int32_t MeasureText(int32_t id, const char* text, size_t length, int32_t format) = 0;
};

// Makes the dialog as tall as its text needs: the text control becomes n lines
// high (n counted per line feed, the last line by its wrapped height) and the
// listed controls move by the difference. format: 0 left-aligned, 1 centred.
void FitDialogToText(DialogLayout& layout, const char* text, int32_t controlId, int32_t format,
                     const int32_t* ids, int32_t count);

// "-headless": every dialog answers at once.
void Dialogs_SetHeadless(bool headless);
// Tests: dialog windows on a driver that shows nothing to a user.
void Dialogs_AllowWithoutDisplay(bool allow);
// Game end and tests: open asynchronous dialogs are closed without an
// answer and the pending queue is emptied.
void Dialogs_CloseAll();
