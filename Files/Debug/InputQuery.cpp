#include "Files/Debug/InputQuery.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"
#include "compat/dialog/dialog.h"

namespace {

// What one open dialog works on: the texts it shows, the answer and password
// buffers (a default on entry, the answer on exit) and, for an asynchronous
// dialog, the request it answers. Each dialog has its own, so a modal dialog
// opened while an asynchronous one is on screen leaves that one's request
// alone.
struct DialogState {
    const char* caption = nullptr;
    const char* prompt = nullptr;
    char answer[DIALOG_TEXT_MAX + 1] = {};
    char password[DIALOG_TEXT_MAX + 1] = {};
    bool asynchronous = false;
    int32_t requestId = -1;
};

DIALOG_REQ_CONTEXT* g_pendingHead = nullptr;  // newest first
bool g_headless = false;
bool g_allowWithoutDisplay = false;

// At most DIALOG_TEXT_MAX bytes of the text, cut before a partial character.
void CopyCut(char* out, const char* text)
{
    size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > DIALOG_TEXT_MAX) {
        n = DIALOG_TEXT_MAX;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n > 0) std::memcpy(out, text, n);
    out[n] = 0;
}

char* CopyText(const char* text) { return String_Duplicate(text != nullptr ? text : ""); }

bool WindowsShown()
{
    if (g_headless || !dlg::Available()) return false;
    return wnd::DisplayExists() || g_allowWithoutDisplay;
}

// The fitting rule over a dialog window.
class WindowLayout : public DialogLayout {
public:
    explicit WindowLayout(dlg::Dialog* dialog) : m_dialog(dialog) {}
    wnd::Rect DialogRect() override { return dlg::GetDialogRect(m_dialog); }
    void SetDialogRect(const wnd::Rect& r) override { dlg::SetDialogSize(m_dialog, r.right - r.left, r.bottom - r.top); }
    bool ControlRect(int32_t id, wnd::Rect* out) override { return dlg::GetItemRect(m_dialog, id, out); }
    void SetControlRect(int32_t id, const wnd::Rect& r) override { dlg::SetItemRect(m_dialog, id, r); }
    int32_t MeasureText(int32_t id, const char* text, size_t length, int32_t) override
    {
        wnd::Rect r;
        if (!dlg::GetItemRect(m_dialog, id, &r)) return -1;
        return dlg::MeasureTextHeight(text, length, r.right - r.left);
    }

private:
    dlg::Dialog* m_dialog;
};

void Fit(dlg::Dialog* dialog, const char* text, int32_t controlId, int32_t format, std::initializer_list<int32_t> ids)
{
    WindowLayout layout(dialog);
    FitDialogToText(layout, text, controlId, format, ids.begin(), int32_t(ids.size()));
}

DialogState* StateOf(dlg::Dialog* dialog) { return static_cast<DialogState*>(dlg::GetUser(dialog)); }

// Ends the dialog; an asynchronous dialog's state goes with it.
void End(dlg::Dialog* dialog, DialogState* state, intptr_t result)
{
    std::memset(state->answer, 0, sizeof state->answer);
    std::memset(state->password, 0, sizeof state->password);
    dlg::EndDialog(dialog, result);
    if (state->asynchronous) delete state;
}

void PostAnswer(DialogState* state, int32_t code, const char* text)
{
    if (state->asynchronous) DialogContext_SetAnswer(state->requestId, code, CopyText(text));
}

// Posts the answer (asynchronous dialogs) and ends the dialog with its code.
intptr_t Answer(dlg::Dialog* dialog, DialogState* state, int32_t code, const char* text)
{
    PostAnswer(state, code, text);
    End(dialog, state, code);
    return 1;
}

intptr_t InputQuery_DlgProc(dlg::Dialog* dialog, uint32_t message, uintptr_t command)
{
    DialogState* state = StateOf(dialog);
    if (message == dlg::DM_INITDIALOG) {
        dlg::SetCaption(dialog, state->caption);
        dlg::SetItemText(dialog, IDC_INPUT_EDIT, state->answer);
        dlg::SetItemText(dialog, IDC_INPUT_PROMPT, state->prompt);
        Fit(dialog, state->prompt, IDC_INPUT_PROMPT, 1, {dlg::IDOK, dlg::IDCANCEL, IDC_INPUT_EDIT});
        dlg::SetFocusItem(dialog, IDC_INPUT_EDIT);
        return 1;
    }
    if (command == uintptr_t(dlg::IDOK)) {
        CopyCut(state->answer, dlg::GetItemText(dialog, IDC_INPUT_EDIT).c_str());
        PostAnswer(state, 1, state->answer);
        if (!state->asynchronous) {
            // The modal caller reads the answer after the loop: keep it.
            dlg::EndDialog(dialog, 1);
            return 1;
        }
        End(dialog, state, 1);
        return 1;
    }
    if (command == uintptr_t(dlg::IDCANCEL)) return Answer(dialog, state, 0, "");
    return 0;
}

intptr_t Question_DlgProc(dlg::Dialog* dialog, uint32_t message, uintptr_t command)
{
    DialogState* state = StateOf(dialog);
    if (message == dlg::DM_INITDIALOG) {
        dlg::SetCaption(dialog, state->caption);
        dlg::SetItemText(dialog, IDC_QUESTION_PROMPT, state->prompt);
        Fit(dialog, state->prompt, IDC_QUESTION_PROMPT, 1, {IDC_QUESTION_YES, IDC_QUESTION_NO});
        return 1;
    }
    if (command == uintptr_t(IDC_QUESTION_YES)) {
        g_DebugConsole.Output("Finished dialog - IDOK\n");
        return Answer(dialog, state, 1, "1");
    }
    // Escape and the close box answer No, as the No button does.
    if (command == uintptr_t(IDC_QUESTION_NO) || command == uintptr_t(dlg::IDCANCEL)) {
        g_DebugConsole.Output("Finished dialog - IDCANCEL\n");
        return Answer(dialog, state, 0, "");
    }
    return 0;
}

intptr_t Message_DlgProc(dlg::Dialog* dialog, uint32_t message, uintptr_t command)
{
    DialogState* state = StateOf(dialog);
    if (message == dlg::DM_INITDIALOG) {
        dlg::SetCaption(dialog, state->caption);
        dlg::SetItemText(dialog, IDC_MESSAGE_TEXT, state->prompt);
        Fit(dialog, state->prompt, IDC_MESSAGE_TEXT, 0, {dlg::IDOK});
        state->answer[0] = 0;
        return 1;
    }
    // Only OK closes it: not Escape, not a close box.
    if (command != uintptr_t(dlg::IDOK)) return 0;
    return Answer(dialog, state, 1, "OK");
}

intptr_t Login_DlgProc(dlg::Dialog* dialog, uint32_t message, uintptr_t command)
{
    DialogState* state = StateOf(dialog);
    if (message == dlg::DM_INITDIALOG) {
        dlg::SetItemText(dialog, IDC_LOGIN_USER, state->answer);
        dlg::SetItemText(dialog, IDC_LOGIN_PASSWORD, state->password);
        dlg::SetFocusItem(dialog, IDC_LOGIN_USER);
        return 1;
    }
    if (command == uintptr_t(dlg::IDOK)) {
        CopyCut(state->answer, dlg::GetItemText(dialog, IDC_LOGIN_USER).c_str());
        CopyCut(state->password, dlg::GetItemText(dialog, IDC_LOGIN_PASSWORD).c_str());
        const size_t userLength = std::strlen(state->answer);
        std::string joined = std::string(state->answer) + "#" + state->password;
        DialogContext_SetLogin(state->requestId, int32_t(userLength), CopyText(joined.c_str()));
        std::memset(joined.data(), 0, joined.size());
        End(dialog, state, 1);
        return 1;
    }
    if (command == uintptr_t(dlg::IDCANCEL)) {
        DialogContext_SetLogin(state->requestId, 0, CopyText(""));
        End(dialog, state, 0);
        return 1;
    }
    return 0;
}

using Ctl = dlg::ControlTemplate;
constexpr auto kButton = dlg::ControlKind::Button;
constexpr auto kEdit = dlg::ControlKind::Edit;
constexpr auto kStatic = dlg::ControlKind::Static;

const dlg::DialogTemplate kInputQuery{"Kilnmark",
                                      319,
                                      74,
                                      {Ctl{dlg::IDOK, kButton, "OK", 205, 53, 50, 14, dlg::CONTROL_DEFAULT},
                                       Ctl{dlg::IDCANCEL, kButton, "Cancel", 262, 53, 50, 14, 0},
                                       Ctl{IDC_INPUT_EDIT, kEdit, "", 17, 27, 282, 14, 0},
                                       Ctl{IDC_INPUT_PROMPT, kStatic, "Prompt", 17, 16, 248, 8, 0}}};
const dlg::DialogTemplate kQuestion{"Kilnmark",
                                    319,
                                    74,
                                    {Ctl{IDC_QUESTION_YES, kButton, "Yes", 60, 53, 50, 14, dlg::CONTROL_DEFAULT},
                                     Ctl{IDC_QUESTION_NO, kButton, "No", 211, 53, 50, 14, 0},
                                     Ctl{IDC_QUESTION_PROMPT, kStatic, "Prompt", 17, 16, 286, 30, dlg::CONTROL_CENTRED}}};
const dlg::DialogTemplate kLogin{"Login",
                                 197,
                                 82,
                                 {Ctl{dlg::IDOK, kButton, "OK", 7, 61, 50, 14, dlg::CONTROL_DEFAULT},
                                  Ctl{dlg::IDCANCEL, kButton, "Cancel", 140, 61, 50, 14, 0},
                                  Ctl{IDC_LOGIN_USER, kEdit, "", 55, 20, 124, 14, 0},
                                  Ctl{IDC_LOGIN_PASSWORD, kEdit, "", 55, 38, 123, 14, dlg::CONTROL_PASSWORD},
                                  Ctl{IDC_LOGIN_USER_LABEL, kStatic, "Username", 14, 20, 38, 12, 0},
                                  Ctl{IDC_LOGIN_PASSWORD_LABEL, kStatic, "Password", 15, 39, 38, 12, 0}}};
const dlg::DialogTemplate kMessage{"Dialog",
                                   316,
                                   92,
                                   {Ctl{dlg::IDOK, kButton, "OK", 259, 71, 50, 14, dlg::CONTROL_DEFAULT},
                                    Ctl{IDC_MESSAGE_TEXT, kStatic, "Static", 17, 14, 279, 51, 0}}};

DialogState* NewAsyncState(const char* caption, const char* prompt, int32_t id)
{
    auto* state = new DialogState();
    state->caption = caption;
    state->prompt = prompt;
    state->asynchronous = true;
    state->requestId = id;
    return state;
}

// Shows a modeless dialog for a request; where none can be shown the request
// is answered at once with the given code and text.
void OpenModeless(const dlg::DialogTemplate& templ, dlg::DialogProc proc, DialogState* state, int32_t code,
                  const char* text)
{
    if (WindowsShown() && dlg::CreateDialog(templ, proc, state) != nullptr) return;
    if (proc == &Login_DlgProc)
        DialogContext_SetLogin(state->requestId, 0, CopyText(""));
    else
        DialogContext_SetAnswer(state->requestId, code, CopyText(text));
    delete state;
}

int32_t Queue(ProcessCallback process, DialogKind kind, const char* caption, const char* prompt,
              const char* defaultText)
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    auto* context = new DIALOG_REQ_CONTEXT(process, kind, caption, prompt, defaultText);
    const int32_t id = context->id;
    context->nextPending = g_pendingHead;
    g_pendingHead = context;
    if (context->nextPending == nullptr) ShowNextPendingDialog();
    return id;
}

void RemovePending(DIALOG_REQ_CONTEXT* context)
{
    for (DIALOG_REQ_CONTEXT** link = &g_pendingHead; *link != nullptr; link = &(*link)->nextPending) {
        if (*link == context) {
            *link = context->nextPending;
            context->nextPending = nullptr;
            return;
        }
    }
}

// Done with an answered request: out of the queue, and the next one opens.
int32_t Finish(HTTP_REQ_CONTEXT* context)
{
    RemovePending(static_cast<DIALOG_REQ_CONTEXT*>(context));
    ShowNextPendingDialog();
    return ASYNC_EVENT_DIALOG;
}

std::string AnswerText(const HTTP_REQ_CONTEXT* context, int64_t length)
{
    if (context->data == nullptr || length <= 0) return "";
    const char* text = reinterpret_cast<const char*>(context->data);
    return std::string(text, strnlen(text, size_t(length)));
}

int32_t AnswerMap(HTTP_REQ_CONTEXT* context, int32_t* asyncLoad)
{
    const std::string result = AnswerText(context, context->size.load());
    *asyncLoad = CreateDsMap(4, "id", double(context->id), nullptr, "result", 0.0, result.c_str(), "value",
                             std::atof(result.c_str()), nullptr, "status", double(context->httpStatus.load()), nullptr);
    return Finish(context);
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(ProcessCallback processCallback, DialogKind dialogKind, const char* captionText,
                                       const char* promptText, const char* defaultValue)
    : HTTP_REQ_CONTEXT(nullptr, 0, processCallback, nullptr, nullptr, false),
      caption(String_Duplicate(captionText)),
      prompt(String_Duplicate(promptText)),
      defaultText(String_Duplicate(defaultValue)),
      kind(dialogKind)
{
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    RemovePending(this);
    for (char* text : {caption, prompt, defaultText}) {
        if (text == nullptr) continue;
        std::memset(text, 0, std::strlen(text));
        MemoryManager_Free(text);
    }
}

bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    if (!WindowsShown()) return false;
    DialogState state;
    state.caption = caption;
    state.prompt = prompt;
    CopyCut(state.answer, defaultText);
    if (dlg::RunModal(kInputQuery, &InputQuery_DlgProc, &state) != 1) return false;
    if (out != nullptr) {
        if (*out != nullptr) MemoryManager_Free(*out);
        *out = String_Duplicate(state.answer);
    }
    return true;
}

bool Question_Show(const char* caption, const char* text)
{
    if (!WindowsShown()) return false;
    DialogState state;
    state.caption = caption;
    state.prompt = text;
    return dlg::RunModal(kQuestion, &Question_DlgProc, &state) == 1;
}

int32_t InputQuery_Async(const char* caption, const char* prompt, const char* defaultText)
{
    return Queue(&InputQuery_Process, DIALOG_INPUT, caption, prompt, defaultText);
}

int32_t Question_Async(const char* caption, const char* text)
{
    return Queue(&Question_Process, DIALOG_QUESTION, caption, text, nullptr);
}

int32_t Message_Async(const char* caption, const char* text)
{
    return Queue(&Message_Process, DIALOG_MESSAGE, caption, text, nullptr);
}

int32_t Login_Async(const char* defaultUser, const char* defaultPassword)
{
    return Queue(&Login_Process, DIALOG_LOGIN, defaultUser, defaultPassword, nullptr);
}

void ShowNextPendingDialog()
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    DIALOG_REQ_CONTEXT* oldest = g_pendingHead;
    if (oldest == nullptr) return;
    while (oldest->nextPending != nullptr) oldest = oldest->nextPending;
    switch (oldest->kind) {
    case DIALOG_INPUT:
        InputQuery_Open(oldest->caption, oldest->prompt, oldest->defaultText, oldest->id);
        break;
    case DIALOG_QUESTION:
        Question_Open(oldest->caption, oldest->prompt, oldest->id);
        break;
    case DIALOG_MESSAGE:
        Message_Open(oldest->caption, oldest->prompt, oldest->id);
        break;
    case DIALOG_LOGIN:
        Login_Open(oldest->caption, oldest->prompt, oldest->id);
        break;
    }
}

namespace {

// The request with that id takes the answer text as its data (callers hold
// HttpMutex); null, with the text freed, when no request has the id.
HTTP_REQ_CONTEXT* GiveAnswer(int32_t id, char* text)
{
    HTTP_REQ_CONTEXT* context = HTTP_FindContext(id);
    if (context == nullptr) {
        if (text != nullptr) MemoryManager_Free(text);
        return nullptr;
    }
    if (context->data != nullptr) MemoryManager_Free(context->data);
    context->data = reinterpret_cast<uint8_t*>(text);
    context->capacity = text != nullptr ? int64_t(std::strlen(text)) + 1 : 0;
    return context;
}

}  // namespace

void DialogContext_SetAnswer(int32_t id, int32_t code, char* text)
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    HTTP_REQ_CONTEXT* context = GiveAnswer(id, text);
    if (context == nullptr) return;
    context->size = context->capacity;
    context->httpStatus = code;
    context->status = HTTP_STATUS_FINISHED;
}

void DialogContext_SetLogin(int32_t id, int32_t userLength, char* joined)
{
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    HTTP_REQ_CONTEXT* context = GiveAnswer(id, joined);
    if (context == nullptr) return;
    context->size = userLength;
    context->httpStatus = userLength;
    if (userLength != 0 && joined != nullptr) {
        joined[userLength] = 0;
        context->httpStatus = userLength + 1;
    }
    context->status = HTTP_STATUS_FINISHED;
}

int32_t InputQuery_Process(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad) { return AnswerMap(context, asyncLoad); }
int32_t Question_Process(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad) { return AnswerMap(context, asyncLoad); }

int32_t Message_Process(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    *asyncLoad = CreateDsMap(2, "id", double(context->id), nullptr, "status", double(context->httpStatus.load()),
                             nullptr);
    return Finish(context);
}

int32_t Login_Process(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    const int64_t userLength = context->size.load();
    const std::string user = AnswerText(context, userLength);
    std::string password;
    if (context->data != nullptr && userLength + 1 < context->capacity)
        password = reinterpret_cast<const char*>(context->data) + userLength + 1;
    *asyncLoad = CreateDsMap(4, "id", double(context->id), nullptr, "username", 0.0, user.c_str(), "password", 0.0,
                             password.c_str(), "status", double(context->httpStatus.load()), nullptr);
    std::memset(password.data(), 0, password.size());
    return Finish(context);
}

void InputQuery_Open(const char* caption, const char* prompt, const char* defaultText, int32_t id)
{
    DialogState* state = NewAsyncState(caption, prompt, id);
    CopyCut(state->answer, defaultText);
    OpenModeless(kInputQuery, &InputQuery_DlgProc, state, 0, "");
}

void Question_Open(const char* caption, const char* text, int32_t id)
{
    OpenModeless(kQuestion, &Question_DlgProc, NewAsyncState(caption, text, id), 0, "");
}

void Message_Open(const char* caption, const char* text, int32_t id)
{
    OpenModeless(kMessage, &Message_DlgProc, NewAsyncState(caption, text, id), 1, "OK");
}

void Login_Open(const char* defaultUser, const char* defaultPassword, int32_t id)
{
    DialogState* state = NewAsyncState(nullptr, nullptr, id);
    CopyCut(state->answer, defaultUser);
    CopyCut(state->password, defaultPassword);
    OpenModeless(kLogin, &Login_DlgProc, state, 0, "");
}

void FitDialogToText(DialogLayout& layout, const char* text, int32_t controlId, int32_t format, const int32_t* ids,
                     int32_t count)
{
    wnd::Rect control;
    if (!layout.ControlRect(controlId, &control)) return;
    const int32_t h = layout.MeasureText(controlId, "W", 1, format);
    if (h <= 0) return;
    // A piece ends after each line feed or at the end of the text; a piece
    // with its line feed is one line, the last piece as many as it wraps to,
    // plus one.
    int32_t n = 0;
    const char* piece = text != nullptr ? text : "";
    while (*piece != 0) {
        const char* feed = std::strchr(piece, '\n');
        if (feed != nullptr) {
            n += 1;
            piece = feed + 1;
            continue;
        }
        const int32_t measured = layout.MeasureText(controlId, piece, std::strlen(piece), format);
        n += (measured > 0 ? measured / h : 0) + 1;
        break;
    }
    const int32_t d = n * h - (control.bottom - control.top);
    wnd::Rect dialog = layout.DialogRect();
    dialog.bottom += d;
    layout.SetDialogRect(dialog);
    control.bottom = control.top + n * h;
    layout.SetControlRect(controlId, control);
    for (int32_t i = 0; i < count; ++i) {
        wnd::Rect r;
        if (!layout.ControlRect(ids[i], &r)) continue;
        r.top += d;
        r.bottom += d;
        layout.SetControlRect(ids[i], r);
    }
}

void Dialogs_SetHeadless(bool headless) { g_headless = headless; }
void Dialogs_AllowWithoutDisplay(bool allow) { g_allowWithoutDisplay = allow; }

void Dialogs_CloseAll()
{
    for (dlg::Dialog* dialog : dlg::OpenDialogs()) {
        DialogState* state = StateOf(dialog);
        if (state != nullptr && state->asynchronous) delete state;
    }
    dlg::CloseAll();
    std::lock_guard<std::recursive_mutex> lock(HttpMutex());
    g_pendingHead = nullptr;
}
