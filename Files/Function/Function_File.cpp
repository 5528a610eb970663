#include "Files/Function/Function_File.h"

#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Run/CommandLineParameters.h"
#include "Files/Support/FileAreas.h"
#include "Files/Support/FileFind.h"
#include "Files/Support/FileSystem.h"
#include "Files/Support/TextHelpers.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t LastSeparator(const std::string& text)
{
    size_t at = text.find_last_of("\\/");
    return at;
}

// True, after the report, when the argument is a string without any text.
bool IsNullString(const RValue* arguments, const char* builtin)
{
    if (RValue_Kind(&arguments[0]) != VALUE_STRING || RValue_StringText(&arguments[0]) != nullptr) return false;
    RuntimeError("null string passed to %s", builtin);
    return true;
}

// The folder of the file a name reads from: save area first, then bundle;
// the empty text when it exists nowhere.
std::string ResolvedFolder(const char* name, bool keepSeparator)
{
    std::string path;
    if (!ResolveExistingPath(path, name, false)) return std::string();
    char* folder = Path_GetDirectory(path.c_str(), keepSeparator);
    std::string result = folder != nullptr ? folder : "";
    MemoryManager_Free(folder);
    return result;
}

void SetString(RValue& result, const std::string& text) { RValue_AssignString(&result, text.c_str()); }

// ---- Files and folders

void F_FileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* name = ArgAsString(arguments, 0);
    RValue_SetReal(&result, BundleFileExists(name) || SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* name = ArgAsString(arguments, 0);
    RValue_SetReal(&result, SaveFileExists(name) && DeleteSaveFile(name) ? 1 : 0);
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    const char* from = ArgAsString(arguments, 0);
    const char* to = ArgAsString(arguments, 1);
    if (!SaveFileExists(from)) return;
    std::string oldPath;
    std::string newPath;
    ResolveSavePath(oldPath, from);
    ResolveSavePath(newPath, to);
    if (oldPath.empty() || newPath.empty()) return;
    RValue_SetReal(&result, RenameUTF8(oldPath.c_str(), newPath.c_str()) == 0 ? 1 : 0);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    const char* source = ArgAsString(arguments, 0);
    const char* destination = ArgAsString(arguments, 1);

    std::string sourcePath;
    bool found = ResolveExistingPath(sourcePath, source, false);
    std::string destinationPath;
    ResolveSavePath(destinationPath, destination);
    CreateParentDirectory(destinationPath.c_str());

    FILE* in = found ? FOpenUTF8(sourcePath.c_str(), "rb") : nullptr;
    int32_t loadedSize = 0;
    char* loaded = in == nullptr ? LoadBundleFile(source, &loadedSize) : nullptr;
    if (in == nullptr && loaded == nullptr) {
        DebugConsole().Output("Unable to open source file %s\n", source);
        return;
    }
    // Written beside the destination and renamed over it: copying a file onto
    // itself, or failing half way, never truncates the destination.
    bool ok;
    {
        AtomicFileWriter out(destinationPath.c_str());
        if (!out.IsOpen()) {
            DebugConsole().Output("Unable to open destination file %s\n", destination);
            if (in != nullptr) std::fclose(in);
            MemoryManager_Free(loaded);
            return;
        }
        ok = true;
        if (in != nullptr) {
            char block[4096];
            size_t n;
            while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0) ok = out.Write(block, int64_t(n));
            ok = ok && !std::ferror(in);
            std::fclose(in);
        } else {
            ok = out.Write(loaded, loadedSize);
            MemoryManager_Free(loaded);
        }
        ok = ok && out.Commit();
    }
    if (ok) RValue_SetReal(&result, 0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* name = ArgAsString(arguments, 0);
    std::string path;
    ResolveSavePath(path, name);
    bool exists = DirectoryExistsUTF8(path.c_str());
    if (!exists) {
        ResolveBundlePath(path, name);
        exists = DirectoryExistsUTF8(path.c_str());
    }
    RValue_SetReal(&result, exists ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    std::string path;
    ResolveSavePath(path, ArgAsString(arguments, 0));
    RValue_SetReal(&result, CreateDirectoryRecursive(path.c_str()) ? 1 : 0);
}

void F_DirectoryDestroy(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    std::string path;
    ResolveSavePath(path, ArgAsString(arguments, 0));
    if (!path.empty()) DeleteDirectoryTree(path.c_str());
}

void F_FindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* mask = ArgAsString(arguments, 0);
    int32_t attributes = ArgAsInt32(arguments, 1);
    RValue_AssignString(&result, FileFind_First(mask, attributes));
}

void F_FindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_AssignString(&result, FileFind_Next());
}

void F_FindClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { FileFind_Close(); }

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* name = ArgAsString(arguments, 0);
    int32_t wanted = ArgAsInt32(arguments, 1);
    std::string path;
    ResolveSavePath(path, name);
    int32_t bits = FileAttributesUTF8(path.c_str());
    if (bits < 0) {
        ResolveBundlePath(path, name);
        bits = FileAttributesUTF8(path.c_str());
    }
    RValue_SetReal(&result, bits < 0 ? 0 : (bits & FILE_ATTR_KNOWN & wanted));
}

// ---- File names

void F_FilenameName(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    std::string name = ArgAsString(arguments, 0);
    size_t at = LastSeparator(name);
    SetString(result, at == std::string::npos ? name : name.substr(at + 1));
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (IsNullString(arguments, "filename_path")) return;
    std::string name = ArgAsString(arguments, 0);
    size_t at = LastSeparator(name);
    if (at != std::string::npos) {
        SetString(result, name.substr(0, at + 1));
        return;
    }
    std::string folder = name.empty() ? std::string() : ResolvedFolder(name.c_str(), true);
    if (!folder.empty() && !IsSeparator(folder.back())) folder += '\\';
    SetString(result, folder);
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (IsNullString(arguments, "filename_dir")) return;
    std::string name = ArgAsString(arguments, 0);
    size_t at = LastSeparator(name);
    std::string folder = at != std::string::npos ? name.substr(0, at) : std::string();
    if (folder.empty() && !name.empty()) folder = ResolvedFolder(name.c_str(), false);
    if (folder.size() >= 2 && IsSeparator(folder.back())) folder.pop_back();
    SetString(result, folder);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    std::string name = ArgAsString(arguments, 0);
    SetString(result, name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : std::string());
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    std::string name = ArgAsString(arguments, 0);
    size_t dot = name.rfind('.');
    SetString(result, dot == std::string::npos ? std::string() : name.substr(dot));
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    std::string name = ArgAsString(arguments, 0);
    std::string extension = ArgAsString(arguments, 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        SetString(result, name.substr(0, dot) + extension);
        return;
    }
    if (!extension.empty() && extension[0] != '.') name += '.';
    SetString(result, name + extension);
}

// ---- Command line and environment

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, CommandLine_ParameterCount());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const char* parameter = CommandLine_Parameter(ArgAsInt32(arguments, 0));
    RValue_AssignString(&result, parameter != nullptr ? parameter : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    char* value = Env_GetUtf8(ArgAsString(arguments, 0));
    RValue_AssignString(&result, value != nullptr ? value : "");
    MemoryManager_Free(value);
}

}  // namespace

void File_RegisterFunctions()
{
    Function_Register("file_exists", F_FileExists, 1);
    Function_Register("file_delete", F_FileDelete, 1);
    Function_Register("file_rename", F_FileRename, 2);
    Function_Register("file_copy", F_FileCopy, 2);
    Function_Register("directory_exists", F_DirectoryExists, 1);
    Function_Register("directory_create", F_DirectoryCreate, 1);
    Function_Register("directory_destroy", F_DirectoryDestroy, 1);
    Function_Register("file_find_first", F_FindFirst, 2);
    Function_Register("file_find_next", F_FindNext, 0);
    Function_Register("file_find_close", F_FindClose, 0);
    Function_Register("file_attributes", F_FileAttributes, 2);
    Function_Register("filename_name", F_FilenameName, 1);
    Function_Register("filename_path", F_FilenamePath, 1);
    Function_Register("filename_dir", F_FilenameDir, 1);
    Function_Register("filename_drive", F_FilenameDrive, 1);
    Function_Register("filename_ext", F_FilenameExt, 1);
    Function_Register("filename_change_ext", F_FilenameChangeExt, 2);
    Function_Register("parameter_count", F_ParameterCount, 0);
    Function_Register("parameter_string", F_ParameterString, 1);
    Function_Register("environment_get_variable", F_EnvironmentGetVariable, 1);
}
