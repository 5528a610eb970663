#pragma once
// A whole file held in memory: read into a byte buffer when opened, read,
// written and seeked there, and written back to the save area in one piece
// when closed. Scripts reach files only through these; they never hold a
// system file handle.
#include <cstdint>

class IBuffer;

struct BufferedFile {
    // A grow buffer with alignment 1: its data are the file's bytes, its used
    // size the file's size and its position the file position. The capacity
    // beyond the used size is room to grow, not content.
    IBuffer* buffer;
    bool textMode;
    char* path;  // where a writable file goes back to; null otherwise
    int32_t writable;
};

// The mode is a stdio-style text; only the letters 'r', 'w', 'a', '+' and 't'
// count. 'r' or 'a' read the file (bundle first, then the save area); 'w', 'a'
// or '+' make the file writable ('w' without 'r' or 'a' starts empty, 'a'
// starts at the end). In text mode a leading UTF-8 byte-order mark is skipped.
// Null when a reading-only mode finds no file.
BufferedFile* BufferedFile_Open(const char* path, const char* mode);
// A read-only file over a copy of the bytes.
BufferedFile* BufferedFile_FromBytes(const void* bytes, int32_t size);
// Writes a writable file back (replacing the old one only once the new one is
// complete) and frees everything. True when the write-back succeeded; false
// for a file that is not writable.
bool BufferedFile_Close(BufferedFile* file);
// Frees everything without writing anything back.
void BufferedFile_Discard(BufferedFile* file);

int32_t BufferedFile_Read(BufferedFile* file, void* destination, int32_t size, int32_t count);
int32_t BufferedFile_Write(BufferedFile* file, const void* source, int32_t size, int32_t count);
// Origin 0 from the start, 1 from the position, 2 back from the end; any other
// origin leaves the position. Returns the new position.
int32_t BufferedFile_Seek(BufferedFile* file, int32_t offset, int32_t origin);
int32_t BufferedFile_Tell(const BufferedFile* file);
int32_t BufferedFile_Size(const BufferedFile* file);
bool BufferedFile_AtEnd(const BufferedFile* file);
// The byte at the position, advancing by one; at the end 0xFF, and the
// position still advances.
uint8_t BufferedFile_ReadChar(BufferedFile* file);
// At the end, or the next byte is CR or LF.
bool BufferedFile_AtLineEnd(const BufferedFile* file);
// Skips white space, then reads the longest number there as the C library's
// strtod does in the C locale; 0 with the position on the first non-blank
// byte when there is none.
double BufferedFile_ReadReal(BufferedFile* file);
// Writes the text, each LF not directly preceded by a CR of the same text as
// CR LF. Returns the bytes written.
int32_t BufferedFile_WriteText(BufferedFile* file, const char* text);
