#include "Files/Graphics_API/PNG_Write.h"

#include <png.h>

#include <csetjmp>

#include "Files/Debug/DebugConsole.h"
#include "Files/Support/BufferedFile.h"
#include "Files/Support/FileAreas.h"
#include "Platform/MemoryManager.h"

namespace {

void WriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<BufferedFile*>(png_get_io_ptr(png));
    BufferedFile_Write(file, data, 1, int32_t(length));
}

void FlushNothing(png_structp) {}

// Each stage has its own landing point for the library's errors; a stage
// that lands reports its line and the whole write fails.
bool WriteStages(png_structp png, png_infop info, BufferedFile* file, const uint8_t* pixels, int32_t width,
                 int32_t height, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during init_io\n");
        return false;
    }
    png_set_write_fn(png, file, &WriteToFile, &FlushNothing);

    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during writing header\n");
        return false;
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during writing bytes");
        return false;
    }
    for (int32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels) + size_t(y) * size_t(width) * 4u;
    png_write_image(png, rows);

    if (setjmp(png_jmpbuf(png))) {
        DebugConsole().Output("[write_png_file] Error during end of write");
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png_file(const char* fileName, const void* pixels, int32_t width, int32_t height)
{
    // The buffered file goes to the save area when closed, making its folder
    // there; a name the save area refuses is not opened at all.
    char path[2048];
    if (ResolveSavePath(path, int32_t(sizeof path), fileName) != 0 || path[0] == '\0') return false;
    BufferedFile* file = BufferedFile_Open(fileName, "wb");
    if (file == nullptr) return false;

    bool ok = false;
    png_bytep* rows = nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = nullptr;
    if (png == nullptr) {
        DebugConsole().Output("[write_png_file] png_create_write_struct failed\n");
    } else if ((info = png_create_info_struct(png)) == nullptr) {
        DebugConsole().Output("[write_png_file] png_create_info_struct failed\n");
    } else if (pixels != nullptr && width > 0 && height > 0) {
        rows = static_cast<png_bytep*>(
            MemoryManager_Allocate(uint64_t(height) * sizeof(png_bytep), __FILE__, __LINE__, true));
        ok = WriteStages(png, info, file, static_cast<const uint8_t*>(pixels), width, height, rows);
    } else {
        // The library refuses an empty image at the header.
        DebugConsole().Output("[write_png_file] Error during writing header\n");
    }
    if (rows != nullptr) MemoryManager_Free(rows);
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    BufferedFile_Close(file);
    return ok;
}
