#pragma once
// Moving files whose names hold '@' into sub-folders, once per process.
//
// A game's files may be shipped flat, with '@' standing for a folder
// separator: "a@b@c.png" is moved to "a/b/c.png" after the folders "a" and
// "a/b" have been made. Only plain files directly in the game's folder are
// looked at (not hidden ones, not read-only ones, not symbolic links). A name
// with an empty, "." or ".." segment is refused, folders are entered without
// following symbolic links, and an existing file is never replaced, so nothing
// can be moved outside the game's folder or over another file.
#include <cstdint>
#include <string>

// Returns the number of files moved; refusals are logged on the error console.
int32_t RenameAtFiles(const std::string& folder);
