#pragma once
// The modal dialogs behind the dialog built-ins, behind one interface: the
// system's (SDL's message box, our question and input dialogs, zenity's file
// chooser when installed) or one a test scripts.
#include <string>
#include <utility>
#include <vector>

struct FileDialogRequest {
    // (description, patterns) pairs; patterns as the game gives them ("*.txt;*.doc").
    std::vector<std::pair<std::string, std::string>> filters;
    std::string defaultName;
    std::string startFolder;  // empty: none
    std::string title;        // empty: none
    // Save dialogs: added to a chosen name that has no extension (empty: none).
    std::string defaultExtension;
};

// A filter text of description|pattern pairs: the pairs (a last description
// without a pattern is dropped) and the save dialog's default extension, the
// text after the first '.' that follows the first '|' (up to a ';' or the next '|').
void FileDialog_ParseFilter(const char* filter, FileDialogRequest* request);

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual void Message(const std::string& caption, const std::string& text) = 0;
    // True for Yes.
    virtual bool Question(const std::string& caption, const std::string& text) = 0;
    // True for OK, with the entered text.
    virtual bool Input(const std::string& caption, const std::string& prompt, const std::string& defaultText,
                       std::string* answer) = 0;
    // True when the player chose a file, with its path.
    virtual bool OpenFile(const FileDialogRequest& request, std::string* path) = 0;
    virtual bool SaveFile(const FileDialogRequest& request, std::string* path) = 0;
};

// The backend in use; null puts the system's back.
DialogBackend& Dialogs_Backend();
void Dialogs_SetBackend(DialogBackend* backend);
