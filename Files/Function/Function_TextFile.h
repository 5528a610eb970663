#pragma once
// The file_text_* built-ins. Registering them clears the text file table.
void FileText_RegisterFunctions();
