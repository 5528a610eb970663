#include "Files/Run/AtFileRename.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Run/RunConsoles.h"

namespace {

std::vector<std::string> SplitAt(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = name.find('@', start);
        parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

bool SegmentAllowed(const std::string& s) { return !s.empty() && s != "." && s != ".."; }

// Moves one file; false (with a log line) when it must stay where it is.
bool MoveOne(int folder, const std::string& name)
{
    const std::vector<std::string> parts = SplitAt(name);
    for (const std::string& p : parts) {
        if (!SegmentAllowed(p)) {
            RunConsole_Error().Output("Not moving '%s': its path has an empty, '.' or '..' part\n", name.c_str());
            return false;
        }
    }
    int dir = dup(folder);
    if (dir < 0) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (mkdirat(dir, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            close(dir);
            RunConsole_Error().Output("Not moving '%s': cannot make the folder '%s'\n", name.c_str(), parts[i].c_str());
            return false;
        }
        const int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        if (next < 0) {
            RunConsole_Error().Output("Not moving '%s': '%s' is not a folder\n", name.c_str(), parts[i].c_str());
            return false;
        }
        dir = next;
    }
    // Never over an existing file.
    bool moved = renameat2(folder, name.c_str(), dir, parts.back().c_str(), RENAME_NOREPLACE) == 0;
    if (!moved && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: link, then unlink.
        moved = linkat(folder, name.c_str(), dir, parts.back().c_str(), 0) == 0 &&
                unlinkat(folder, name.c_str(), 0) == 0;
    }
    if (!moved) RunConsole_Error().Output("Not moving '%s': %s\n", name.c_str(), std::strerror(errno));
    close(dir);
    return moved;
}

}  // namespace

int32_t RenameAtFiles(const std::string& folder)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<std::string> names;
    if (DIR* d = fdopendir(dup(fd))) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.empty() || name[0] == '.' || name.find('@') == std::string::npos) continue;
            names.push_back(name);
        }
        closedir(d);
    }
    int32_t moved = 0;
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) continue;
        if (MoveOne(fd, name)) ++moved;
    }
    close(fd);
    return moved;
}
