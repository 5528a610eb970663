#include "Files/Function/Function_BinaryFile.h"

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Support/BinaryFile.h"
#include "Files/Support/BufferedFile.h"

namespace {

BinaryFileSlot* OpenSlot(const RValue* arguments)
{
    BinaryFileSlot* slot = BinaryFile_Slot(ArgAsInt32(arguments, 0));
    if (slot == nullptr) RuntimeError("File is not opened.");
    return slot;
}

void F_Open(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    const char* name = ArgAsString(arguments, 0);
    int32_t mode = ArgAsInt32(arguments, 1);
    RValue_SetReal(&result, BinaryFile_Open(name, mode));
}

void F_Rewrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (!BinaryFile_Rewrite(ArgAsInt32(arguments, 0))) RuntimeError("Trying to rewrite unopened file.");
}

void F_Close(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    int32_t handle = ArgAsInt32(arguments, 0);
    if (BinaryFile_Slot(handle) == nullptr) {
        RuntimeError("Trying to close unopened file.");
        return;
    }
    RValue_SetReal(&result, BinaryFile_Close(handle));
}

void F_Position(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    if (BinaryFileSlot* slot = OpenSlot(arguments)) RValue_SetReal(&result, BufferedFile_Tell(slot->file));
}

void F_Size(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BinaryFileSlot* slot = OpenSlot(arguments);
    if (slot == nullptr) return;
    int32_t was = BufferedFile_Tell(slot->file);
    int32_t size = BufferedFile_Seek(slot->file, 0, 2);
    BufferedFile_Seek(slot->file, was, 0);
    RValue_SetReal(&result, size);
}

void F_Seek(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BinaryFileSlot* slot = OpenSlot(arguments);
    if (slot == nullptr) return;
    BufferedFile_Seek(slot->file, ArgAsInt32(arguments, 1), 0);
}

void F_ReadByte(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BinaryFileSlot* slot = OpenSlot(arguments);
    if (slot == nullptr) return;
    RValue_SetReal(&result, 0);
    uint8_t byte = 0;
    if (slot->mode == BINARY_FILE_WRITE || BufferedFile_Read(slot->file, &byte, 1, 1) != 1) {
        RuntimeError("Error reading byte.");
        return;
    }
    RValue_SetReal(&result, byte);
}

void F_WriteByte(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BinaryFileSlot* slot = OpenSlot(arguments);
    if (slot == nullptr) return;
    auto byte = uint8_t(uint32_t(ArgAsInt32(arguments, 1)) & 0xFF);
    if (slot->mode == BINARY_FILE_READ) return;
    BufferedFile_Write(slot->file, &byte, 1, 1);
}

}  // namespace

void FileBin_RegisterFunctions()
{
    BinaryFile_ResetTable();
    Function_Register("file_bin_open", F_Open, 2);
    Function_Register("file_bin_rewrite", F_Rewrite, 1);
    Function_Register("file_bin_close", F_Close, 1);
    Function_Register("file_bin_position", F_Position, 1);
    Function_Register("file_bin_size", F_Size, 1);
    Function_Register("file_bin_seek", F_Seek, 2);
    Function_Register("file_bin_read_byte", F_ReadByte, 1);
    Function_Register("file_bin_write_byte", F_WriteByte, 2);
}
