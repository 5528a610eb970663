#include "Files/Function/Function_TextFile.h"

#include <cstdio>
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Support/BufferedFile.h"
#include "Files/Support/TextFile.h"

namespace {

// The file of a handle open for reading, else null after the error report.
BufferedFile* ForReading(const RValue* arguments)
{
    TextFileSlot* slot = TextFile_Slot(ArgAsInt32(arguments, 0));
    if (slot == nullptr || slot->state != TEXT_FILE_READ) {
        RuntimeError("File is not opened for reading.");
        return nullptr;
    }
    return slot->file;
}

BufferedFile* ForWriting(const RValue* arguments)
{
    TextFileSlot* slot = TextFile_Slot(ArgAsInt32(arguments, 0));
    if (slot == nullptr || slot->state != TEXT_FILE_WRITE) {
        RuntimeError("File not opened for writing.");
        return nullptr;
    }
    return slot->file;
}

void F_OpenRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    RValue_SetReal(&result, TextFile_OpenRead(ArgAsString(arguments, 0)));
}

void F_OpenWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    RValue_SetReal(&result, TextFile_OpenWrite(ArgAsString(arguments, 0)));
}

void F_OpenAppend(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    RValue_SetReal(&result, TextFile_OpenAppend(ArgAsString(arguments, 0)));
}

void F_OpenFromString(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, -1);
    if (RValue_Kind(&arguments[0]) != VALUE_STRING) {
        DebugConsole().Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const StringRef* record = arguments[0].str;
    const char* text = RValue_StringTextOrEmpty(&arguments[0]);
    int32_t length = record != nullptr && record->m_text != nullptr ? record->Length() : 0;
    RValue_SetReal(&result, TextFile_OpenFromBytes(text, length));
}

void F_Close(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    RValue_SetReal(&result, 0);
    RValue_SetReal(&result, TextFile_Close(ArgAsInt32(arguments, 0)));
}

void F_ReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForReading(arguments);
    if (file == nullptr) return;
    std::string line;
    while (!BufferedFile_AtEnd(file)) {
        uint8_t c = BufferedFile_ReadChar(file);
        if (c == '\r' || c == '\n') {
            // The line end stays unread.
            BufferedFile_Seek(file, -1, 1);
            break;
        }
        if (c != 0xFF) line += char(c);
    }
    RValue_AssignString(&result, line.c_str());
}

void F_ReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForReading(arguments);
    if (file == nullptr) return;
    RValue_SetReal(&result, BufferedFile_ReadReal(file));
}

void F_ReadLn(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForReading(arguments);
    if (file == nullptr) return;
    std::string line;
    while (!BufferedFile_AtEnd(file)) {
        uint8_t c = BufferedFile_ReadChar(file);
        line += char(c);
        if (c == '\n') break;
    }
    RValue_AssignString(&result, line.c_str());
}

void F_Eof(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForReading(arguments);
    if (file == nullptr) return;
    RValue_SetReal(&result, BufferedFile_AtEnd(file) ? 1 : 0);
}

void F_Eoln(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForReading(arguments);
    if (file == nullptr) return;
    RValue_SetReal(&result, BufferedFile_AtLineEnd(file) ? 1 : 0);
}

void F_WriteString(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForWriting(arguments);
    if (file == nullptr) return;
    BufferedFile_WriteText(file, ArgAsString(arguments, 1));
}

void F_WriteReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForWriting(arguments);
    if (file == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", ArgAsReal(arguments, 1));
    BufferedFile_WriteText(file, text);
}

void F_WriteLn(RValue& result, CInstance*, CInstance*, int32_t, RValue* arguments)
{
    BufferedFile* file = ForWriting(arguments);
    if (file == nullptr) return;
    BufferedFile_WriteText(file, "\r\n");
}

}  // namespace

void FileText_RegisterFunctions()
{
    TextFile_ResetTable();
    Function_Register("file_text_open_read", F_OpenRead, 1);
    Function_Register("file_text_open_write", F_OpenWrite, 1);
    Function_Register("file_text_open_append", F_OpenAppend, 1);
    Function_Register("file_text_open_from_string", F_OpenFromString, 1);
    Function_Register("file_text_close", F_Close, 1);
    Function_Register("file_text_read_string", F_ReadString, 1);
    Function_Register("file_text_read_real", F_ReadReal, 1);
    Function_Register("file_text_readln", F_ReadLn, 1);
    Function_Register("file_text_eof", F_Eof, 1);
    Function_Register("file_text_eoln", F_Eoln, 1);
    Function_Register("file_text_write_string", F_WriteString, 2);
    Function_Register("file_text_write_real", F_WriteReal, 2);
    Function_Register("file_text_writeln", F_WriteLn, 1);
}
