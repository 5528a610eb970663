// The zip built-ins: argument checks and results; the work is in
// Files/Support/Zip.
#include "Files/Function/Function_Zip.h"

#include <string>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Support/Zip.h"

namespace {

VQZipFile* ZipArgument(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
    return value->obj->m_kind == OBJECT_KIND_ZIP_FILE ? static_cast<VQZipFile*>(value->obj) : nullptr;
}

bool IsString(const RValue* value) { return RValue_Kind(value) == VALUE_STRING; }

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const std::string archive = ArgAsString(arguments, 0);
    const std::string destination = ArgAsString(arguments, 1);
    RValue_SetReal(&result, Zip_Unzip(archive.c_str(), destination.c_str()));
}

void F_ZipUnzipAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    const std::string archive = ArgAsString(arguments, 0);
    const std::string destination = ArgAsString(arguments, 1);
    RValue_SetReal(&result, Zip_UnzipAsync(archive.c_str(), destination.c_str()));
}

void F_ZipCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    const int32_t level = argc >= 1 ? Zip_CheckLevel(int32_t(ArgAsUInt32(arguments, 0))) : 0;
    RValue_SetObject(&result, new VQZipFile(level));
}

void F_ZipAddFile(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    if (argc < 3) {
        RuntimeError("zip_add_file() - wrong number of arguments passed to function");
        return;
    }
    VQZipFile* zip = ZipArgument(&arguments[0]);
    if (zip == nullptr) {
        RuntimeError("zip_add_file() - first argument should be zip file object");
        return;
    }
    if (!IsString(&arguments[1])) {
        RuntimeError("zip_add_file() - second argument should be path to destination location in zip file");
        return;
    }
    if (!IsString(&arguments[2])) {
        RuntimeError("zip_add_file() - third argument should be path to source file");
        return;
    }
    if (zip->IsSaving()) {
        RuntimeError("zip_add_file() - can't add new file as specified zip file is currently being saved");
        return;
    }
    const std::string name = ArgAsString(arguments, 1);
    const std::string source = ArgAsString(arguments, 2);
    zip->AddEntry(name.c_str(), source.c_str(), argc >= 4 ? ArgAsInt32(arguments, 3) : 0);
    RValue_SetReal(&result, 0);
}

void F_ZipSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    if (Buffer_AsyncGroupIsOpen()) {
        RuntimeError("zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return;
    }
    if (argc != 2) {
        RuntimeError("zip_save() - wrong number of arguments passed to function");
        return;
    }
    VQZipFile* zip = ZipArgument(&arguments[0]);
    if (zip == nullptr) {
        RuntimeError("zip_save() - first argument should be zip file object");
        return;
    }
    if (!IsString(&arguments[1])) {
        RuntimeError("zip_save() - second argument should be output path");
        return;
    }
    if (zip->IsSaving()) {
        RuntimeError("zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
        return;
    }
    const std::string path = ArgAsString(arguments, 1);
    RValue_SetReal(&result, Zip_Save(zip, path.c_str()));
}

}  // namespace

void Zip_RegisterFunctions()
{
    Function_Register("zip_unzip", F_ZipUnzip, 2);
    Function_Register("zip_unzip_async", F_ZipUnzipAsync, 2);
    Function_Register("zip_create", F_ZipCreate, -1);
    Function_Register("zip_add_file", F_ZipAddFile, -1);
    Function_Register("zip_save", F_ZipSave, -1);
}
