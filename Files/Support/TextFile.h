#pragma once
// The table of open text files: handles 1 .. 31 (0 is never used), each slot
// free, open for reading or open for writing, with its in-memory file.
#include <cstdint>

struct BufferedFile;

constexpr int32_t TEXT_FILE_SLOTS = 32;

enum TextFileState : int32_t {
    TEXT_FILE_FREE = 0,
    TEXT_FILE_READ = 1,
    TEXT_FILE_WRITE = 2,
};

struct TextFileSlot {
    int32_t state;
    char* path;  // the resolved path, or "FileFromString"
    BufferedFile* file;
};

// Frees every slot without writing (start-up, and tests).
void TextFile_ResetTable();
// The slot of a handle, null outside 1 .. 31.
TextFileSlot* TextFile_Slot(int32_t handle);

// Each gives a handle or -1. With every slot taken they raise "Cannot open
// another file (maximum exceeded)."; other failures are logged as
// "ERROR!!! :: Failed to open file: %s\n".
int32_t TextFile_OpenRead(const char* name);
int32_t TextFile_OpenWrite(const char* name);
int32_t TextFile_OpenAppend(const char* name);
int32_t TextFile_OpenFromBytes(const char* bytes, int32_t length);

// Frees the slot; a file open for writing is written back. 1 when it was
// written back successfully, else 0. A handle outside 1 .. 31 raises "Trying
// to close text file that has not been opened.".
int32_t TextFile_Close(int32_t handle);
// At the end of the run: closes every open file, writing the written ones
// back so that nothing is lost.
void TextFile_CloseAll();
