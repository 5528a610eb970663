// csv_to_grid(fileName, [textOnly], [separator], [quote], [keepQuotedCR]): a
// comma-separated file read into a new grid in one pass over its bytes: one
// row per line, one column per cell, short lines padded with "", digit-only
// cells as numbers unless textOnly. UTF-8 is decoded here, a doubled quote
// inside quotes is one quote, and a backslash followed by n is a line feed
// anywhere in a cell. Undefined (after a message box) when the delimiters are
// not one character each or the file cannot be loaded.
#include <string>

#include "game/Game.h"

namespace game {

namespace csv_to_grid_file {

constexpr int32_t kBufferU8 = 1;
constexpr int32_t kSeekStart = 0;

// Cell text is kept as UTF-8 bytes and becomes a string when it is stored.
void AppendCode(std::string& cell, uint32_t code)
{
    if (code != 0 && code < 0x80) {
        cell.push_back(char(code));
        return;
    }
    Value text = chr(double(code));
    if (const char* bytes = text.text()) cell += bytes;
}

// Drops the last character (a whole UTF-8 sequence).
void DropLastCharacter(std::string& cell)
{
    while (!cell.empty() && (static_cast<unsigned char>(cell.back()) & 0xC0) == 0x80) cell.pop_back();
    if (!cell.empty()) cell.pop_back();
}

bool DigitsOnly(const std::string& cell)
{
    if (cell.empty()) return false;
    for (char c : cell)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Reader {
    Value grid;
    Value buffer;
    bool textOnly = false;
    int32_t rowCells = 0;
    int32_t rowCount = 1;
    int32_t width = 0;

    // Counts the finished cell, widens the grid for it and stores it.
    void StoreCell(const std::string& cell, bool numeric)
    {
        rowCells += 1;
        if (rowCells > width) {
            width = rowCells;
            ds_grid_resize(grid, width, rowCount);
            if (rowCount >= 2) ds_grid_set_region(grid, width - 1, 0, width - 1, rowCount - 2, ""_s);
        }
        Value text(cell);
        if (numeric && DigitsOnly(cell))
            ds_grid_set(grid, rowCells - 1, rowCount - 1, real(text));
        else
            ds_grid_set(grid, rowCells - 1, rowCount - 1, text);
    }

    // Pads the rest of the current row with "".
    void PadRow()
    {
        if (rowCells < width) ds_grid_set_region(grid, rowCells, rowCount - 1, width - 1, rowCount - 1, ""_s);
    }

    uint32_t NextByte() { return uint32_t(toInt(buffer_read(buffer, kBufferU8))); }
};

}  // namespace csv_to_grid_file

PKX_SCRIPT(csv_to_grid)
{
    using namespace csv_to_grid_file;
    Value fileName = arg(0), textOnlyArg = arg(1), separator = arg(2), quote = arg(3), keepArg = arg(4);
    const bool textOnly = !textOnlyArg.isUndefined() && toBool(textOnlyArg);
    if (separator.isUndefined()) separator = ","_s;
    if (quote.isUndefined()) quote = "\""_s;
    const bool keepQuotedCR = !keepArg.isUndefined() && toBool(keepArg);

    if (string_length(separator) != 1 || string_length(quote) != 1) {
        show_message("Delimiters must be one character"_s);
        return undefined;
    }
    const uint32_t sepCode = uint32_t(toInt(ord(separator)));
    const uint32_t quoteCode = uint32_t(toInt(ord(quote)));
    const std::string quoteText = toString(quote);

    Reader reader;
    reader.textOnly = textOnly;
    reader.buffer = buffer_load(fileName);
    if (!toBool(buffer_exists(reader.buffer))) {
        show_message("Could not load file "_s + asText(fileName));
        return undefined;
    }
    reader.grid = ds_grid_create(1, 1);
    ds_grid_set(reader.grid, 0, 0, ""_s);

    int64_t size = toInt64(buffer_get_size(reader.buffer));
    buffer_seek(reader.buffer, kSeekStart, 0);
    if (size >= 3) {
        const uint32_t a = reader.NextByte(), b = reader.NextByte(), c = reader.NextByte();
        if (a == 239 && b == 187 && c == 191) {
            size -= 3;
        } else {
            show_debug_message("CAUTION: csv_to_grid: "_s + asText(fileName) +
                               ": CSV file might not be UTF-8 encoded (no BOM)"_s);
            buffer_seek(reader.buffer, kSeekStart, 0);
        }
    }

    uint32_t ch = 0, prev = 0;
    std::string cell;
    bool inQuotes = false;
    bool numeric = !textOnly;
    for (int64_t head = 0; head < size; ++head) {
        prev = ch;
        ch = reader.NextByte();
        // A lead byte takes the next one to three bytes whatever they hold; a
        // sequence cut off by the end of the data is dropped, never read past.
        int32_t follow = 0;
        uint32_t code = ch;
        if ((ch & 0xE0) == 0xC0) {
            follow = 1;
            code = ch & 0x1F;
        } else if ((ch & 0xF0) == 0xE0) {
            follow = 2;
            code = ch & 0x0F;
        } else if ((ch & 0xF8) == 0xF0) {
            follow = 3;
            code = ch & 0x07;
        }
        if (head + follow >= size) break;
        for (int32_t i = 0; i < follow; ++i) code = (code << 6) + (reader.NextByte() & 0x3F);
        head += follow;
        ch = code;

        if (ch == quoteCode) {
            numeric = false;
            if (inQuotes && head + 1 < size &&
                uint32_t(toInt(buffer_peek(reader.buffer, buffer_tell(reader.buffer), kBufferU8))) == quoteCode) {
                cell += quoteText;
                reader.NextByte();
                head += 1;
                continue;
            }
            inQuotes = !inQuotes;
            continue;
        }

        const bool newline = ch == 10;
        if (!keepQuotedCR && inQuotes && newline && prev == 13) DropLastCharacter(cell);

        if ((ch == sepCode || newline) && !inQuotes) {
            reader.StoreCell(cell, numeric);
            cell.clear();
            numeric = !textOnly;
            if (newline) {
                reader.PadRow();
                reader.rowCells = 0;
                reader.rowCount += 1;
                ds_grid_resize(reader.grid, reader.width, reader.rowCount);
            }
            continue;
        }

        if (prev == 92 && ch == 110) {
            DropLastCharacter(cell);
            cell.push_back('\n');
        } else if ((ch != 10 && ch != 13) || inQuotes) {
            AppendCode(cell, ch);
            if (ch < '0' || ch > '9') numeric = false;
        }
    }
    if (!cell.empty()) reader.StoreCell(cell, numeric);
    reader.PadRow();

    buffer_delete(reader.buffer);
    return reader.grid;
}
PKX_BIND_SCRIPT(csv_to_grid)

}  // namespace game
