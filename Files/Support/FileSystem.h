#pragma once
// Folder and file services under the file areas: creating and deleting folder
// trees, existence tests, renames, the working folder, file attributes, and the
// replace-by-rename write that every save-area file goes through.
//
// Paths are UTF-8; '/' is the separator (the resolvers turn '\' into '/').
#include <cstdint>

// Creates the folder and any missing parents. False for a missing or empty
// path; true at once when the folder exists. A failure to create a folder logs
// "Error creating directory %s (error code %u)\n".
bool CreateDirectoryRecursive(const char* path);
// Deletes the folder with everything in it. Symbolic links are removed as links
// and never followed, also when the folder itself is one (then nothing is
// deleted). Stops with false at the first entry it cannot delete.
bool DeleteDirectoryTree(const char* path);
bool DirectoryExistsUTF8(const char* path);
// 0 on success. As the game's own platform does it, an existing destination is
// not replaced: the rename fails instead.
int RenameUTF8(const char* oldPath, const char* newPath);
// A new memory-manager copy of the process's current folder, or null.
char* GetWorkingDirectoryUTF8();

// Attribute bits as the game sees them.
constexpr int32_t FILE_ATTR_READONLY = 0x01;
constexpr int32_t FILE_ATTR_HIDDEN = 0x02;
constexpr int32_t FILE_ATTR_SYSTEM = 0x04;
constexpr int32_t FILE_ATTR_DIRECTORY = 0x10;
constexpr int32_t FILE_ATTR_ARCHIVE = 0x20;
constexpr int32_t FILE_ATTR_KNOWN = 0x37;
// The attribute bits of an existing path, -1 when it does not exist. Folders
// carry the folder bit, other files the archive bit; a name starting with '.'
// is hidden; a file its owner cannot write is read-only.
int32_t FileAttributesUTF8(const char* path);

// Writes a whole file by writing a temporary file beside it and renaming that
// over the old one, so that an interrupted write leaves the previous file
// intact. The temporary file is a hidden name in the same folder. A file that
// exists but may not be written is left alone (false). The folder must exist.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const char* path);
    ~AtomicFileWriter();  // abandons the temporary file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const void* data, int64_t length);
    // Flushes the data to the disk and renames it over the final path.
    bool Commit();

private:
    int m_fd = -1;
    bool m_failed = false;
    char* m_path = nullptr;
    char* m_temporary = nullptr;
};

bool AtomicWriteFile(const char* path, const void* data, int64_t length);

// Called between writing the temporary file and renaming it; a false answer
// abandons the write. For tests that force a failure at that moment.
using AtomicWriteHook = bool (*)(const char* temporaryPath, const char* finalPath);
void FileSystem_SetAtomicWriteHook(AtomicWriteHook hook);
