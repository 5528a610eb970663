#pragma once
// The current file search: the names that match a mask in the save area and
// in the bundle, save area first, each name once. One search exists; a new one
// replaces it.
#include <cstdint>

// Starts a search and returns the first name, or the empty text. A folder is
// taken only when the attributes have the folder bit (0x10); a file when they
// are 0 or exactly 0x10, or share one of the bits 0x37 with the file's. The
// mask's last component may hold '*' and '?', matched letter case aside.
const char* FileFind_First(const char* mask, int32_t attributes);
// The next name; the empty text at the end or without a search.
const char* FileFind_Next();
void FileFind_Close();
