#pragma once
// The file_bin_* built-ins. Registering them clears the binary file table.
void FileBin_RegisterFunctions();
