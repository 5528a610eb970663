#include "Files/Support/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/String.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/TextHelpers.h"
#include "Platform/MemoryManager.h"

namespace {


std::atomic<AtomicWriteHook> g_atomicWriteHook{nullptr};
std::atomic<uint32_t> g_temporaryCounter{0};

std::string WithoutTrailingSeparators(const char* path)
{
    std::string text = path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool WriteAll(int fd, const void* data, int64_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, size_t(length));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

// Deletes every entry of the folder open at fd; the folder itself stays.
bool DeleteContents(int fd)
{
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    // Names first: the folder is not changed while it is being listed.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    bool ok = true;
    int dirFd = dirfd(dir);
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            int child = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0 || !DeleteContents(child) || unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
                ok = false;
                break;
            }
        } else if (unlinkat(dirFd, name.c_str(), 0) != 0) {
            ok = false;
            break;
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

bool CreateDirectoryRecursive(const char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    if (DirectoryExistsUTF8(path)) return true;
    char* parent = Path_GetDirectory(path, false);
    bool parentOk = parent == nullptr || parent[0] == '\0' || CreateDirectoryRecursive(parent);
    MemoryManager_Free(parent);
    if (!parentOk) return false;
    if (::mkdir(path, 0777) == 0 || DirectoryExistsUTF8(path)) return true;
    DebugConsole().Output("Error creating directory %s (error code %u)\n", path, unsigned(errno));
    return false;
}

bool DeleteDirectoryTree(const char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    // A trailing separator would make the system follow a link named by the
    // last component; without it O_NOFOLLOW refuses a link.
    std::string folder = WithoutTrailingSeparators(path);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!DeleteContents(fd)) return false;
    return ::rmdir(folder.c_str()) == 0;
}

bool DirectoryExistsUTF8(const char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int RenameUTF8(const char* oldPath, const char* newPath)
{
    if (oldPath == nullptr || newPath == nullptr) return -1;
    if (::renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the no-replace flag: check, then rename.
    struct stat info;
    if (::lstat(newPath, &info) == 0) return -1;
    return std::rename(oldPath, newPath);
}

char* GetWorkingDirectoryUTF8()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return nullptr;
        buffer.resize(buffer.size() * 2);
    }
    return String_Duplicate(buffer.data());
}

int32_t FileAttributesUTF8(const char* path)
{
    if (path == nullptr || path[0] == '\0') return -1;
    struct stat info;
    if (::stat(path, &info) != 0) return -1;
    int32_t bits = S_ISDIR(info.st_mode) ? FILE_ATTR_DIRECTORY : FILE_ATTR_ARCHIVE;
    if ((info.st_mode & S_IWUSR) == 0) bits |= FILE_ATTR_READONLY;
    std::string folder = WithoutTrailingSeparators(path);
    size_t slash = folder.rfind('/');
    const char* name = folder.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) bits |= FILE_ATTR_HIDDEN;
    return bits;
}

// ---- Replace by rename

AtomicFileWriter::AtomicFileWriter(const char* path)
{
    if (path == nullptr || path[0] == '\0') return;
    struct stat old;
    bool exists = ::stat(path, &old) == 0;
    // A read-only file stays as it is, as it would for the game's own platform
    // (whoever runs the game).
    if (exists && (S_ISDIR(old.st_mode) || (old.st_mode & S_IWUSR) == 0 || ::access(path, W_OK) != 0)) return;

    std::string finalPath = path;
    size_t slash = finalPath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", long(::getpid()), unsigned(g_temporaryCounter++));
        std::string temporary = folder + "." + name + suffix;
        m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = String_Duplicate(temporary.c_str());
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (m_fd < 0) return;
    if (exists) ::fchmod(m_fd, old.st_mode & 07777);
    m_path = String_Duplicate(path);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0) ::close(m_fd);
    if (m_temporary != nullptr) ::unlink(m_temporary);
    MemoryManager_Free(m_temporary);
    MemoryManager_Free(m_path);
}

bool AtomicFileWriter::Write(const void* data, int64_t length)
{
    if (m_fd < 0 || m_failed) return false;
    if (length <= 0) return true;
    if (!WriteAll(m_fd, data, length)) m_failed = true;
    return !m_failed;
}

bool AtomicFileWriter::Commit()
{
    if (m_fd < 0) return false;
    bool ok = !m_failed && ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (ok) {
        AtomicWriteHook hook = g_atomicWriteHook.load();
        if (hook != nullptr && !hook(m_temporary, m_path)) ok = false;
    }
    if (ok && ::rename(m_temporary, m_path) != 0) ok = false;
    if (ok) {
        MemoryManager_Free(m_temporary);
        m_temporary = nullptr;
    }
    return ok;
}

bool AtomicWriteFile(const char* path, const void* data, int64_t length)
{
    AtomicFileWriter writer(path);
    return writer.IsOpen() && writer.Write(data, length) && writer.Commit();
}

void FileSystem_SetAtomicWriteHook(AtomicWriteHook hook) { g_atomicWriteHook.store(hook); }
