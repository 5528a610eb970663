#pragma once
// The built-ins that work on files and folders as a whole (existence, copy,
// delete, rename, folders, file search, attributes), the file-name text
// functions, and the command-line and environment queries.
void File_RegisterFunctions();
