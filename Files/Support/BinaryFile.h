#pragma once
// The table of open binary files: handles 1 .. 31 (0 is never used), each
// slot with its resolved path, mode and in-memory file.
#include <cstdint>

struct BufferedFile;

constexpr int32_t BINARY_FILE_SLOTS = 32;

enum BinaryFileMode : int32_t {
    BINARY_FILE_READ = 0,
    BINARY_FILE_WRITE = 1,       // starts empty
    BINARY_FILE_READ_WRITE = 2,  // existing contents kept, position 0
};

struct BinaryFileSlot {
    bool inUse;
    char* path;
    int32_t mode;
    BufferedFile* file;
};

// Frees every slot without writing (start-up, and tests).
void BinaryFile_ResetTable();
// The slot of a handle that is in use, else null.
BinaryFileSlot* BinaryFile_Slot(int32_t handle);

// A handle or -1. With every slot taken it raises "Cannot open another file
// (maximum exceeded)."; a file to read that exists nowhere logs "Error opening
// binary file %s\n". Modes other than 1 and 2 read.
int32_t BinaryFile_Open(const char* name, int32_t mode);
// Writes a writable file back, starts it over empty for writing on the same
// path (mode 1). False for a handle that is not open.
bool BinaryFile_Rewrite(int32_t handle);
// 1 when the file was written back successfully, else 0. The slot is freed.
int32_t BinaryFile_Close(int32_t handle);
// At the end of the run: closes every open file, writing writable ones back.
void BinaryFile_CloseAll();
