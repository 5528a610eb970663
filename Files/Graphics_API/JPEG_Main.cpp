// JPEG decoding through libjpeg (6b interface) and GIF decoding through
// giflib, into 32-bit RGBA pixels.
#include <gif_lib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics_API/ImageDecode.h"
#include "Files/Run/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------- JPEG

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library's error exit would end the process: jump back to the decode.
void JpegErrorExit(j_common_ptr info)
{
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// The whole image is in the source buffer from the start; asking for more
// means the data is truncated: end it with an end-of-image marker so that the
// library finishes instead of asking for ever.
boolean JpegFillInput(j_decompress_ptr info)
{
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* src = info->src;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        (void)(*src->fill_input_buffer)(info);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void JpegSetSource(jpeg_decompress_struct* info, jpeg_source_mgr* src, const void* data, uint32_t size)
{
    src->init_source = &JpegInitSource;
    src->fill_input_buffer = &JpegFillInput;
    src->skip_input_data = &JpegSkipInput;
    src->resync_to_restart = &jpeg_resync_to_restart;
    src->term_source = &JpegTermSource;
    src->next_input_byte = static_cast<const JOCTET*>(data);
    src->bytes_in_buffer = size;
    info->src = src;
}

// Reports a library error: standard error, then a runtime error on the main
// thread, the debug console elsewhere (no script error can be raised there).
void JpegReport(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    if (MainThread_IsCurrent())
        RuntimeError_Text(message);
    else
        DebugConsole().Output("ReadJPEG :: %s\n", message);
}

// The decode proper; state that must survive a jump back lives in the
// caller's records, never in locals of this function.
struct JpegDecode {
    jpeg_decompress_struct info;
    JpegError error;
    jpeg_source_mgr source;
    uint8_t* row = nullptr;
    uint8_t* pixels = nullptr;
    bool created = false;
};

bool JpegRun(JpegDecode* j, const void* data, uint32_t size, bool decode, int32_t* width, int32_t* height)
{
    j->info.err = jpeg_std_error(&j->error.manager);
    j->error.manager.error_exit = &JpegErrorExit;
    if (setjmp(j->error.jump)) return false;
    jpeg_create_decompress(&j->info);
    j->created = true;
    JpegSetSource(&j->info, &j->source, data, size);
    int rc;
    do {
        rc = jpeg_read_header(&j->info, TRUE);
    } while (rc == JPEG_HEADER_TABLES_ONLY);
    if (rc == JPEG_SUSPENDED) return false;
    if (!decode) {
        jpeg_calc_output_dimensions(&j->info);
        *width = int32_t(j->info.output_width);
        *height = int32_t(j->info.output_height);
        return true;
    }
    if (j->info.image_width > uint32_t(kImageMaxDimension) || j->info.image_height > uint32_t(kImageMaxDimension))
        return false;
    jpeg_start_decompress(&j->info);
    const uint32_t w = j->info.output_width, h = j->info.output_height;
    const uint32_t components = uint32_t(j->info.output_components);
    j->row = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(w) * components, __FILE__, __LINE__, false));
    j->pixels = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(w) * h * 4, __FILE__, __LINE__, true));
    while (j->info.output_scanline < h) {
        const uint32_t y = j->info.output_scanline;
        JSAMPROW rows[1] = {j->row};
        if (jpeg_read_scanlines(&j->info, rows, 1) != 1) break;
        uint8_t* out = j->pixels + size_t(y) * w * 4;
        const uint8_t* in = j->row;
        for (uint32_t x = 0; x < w; ++x, out += 4) {
            if (components == 1) {
                out[0] = out[1] = out[2] = in[x], out[3] = 255;
            } else if (components == 3) {
                out[0] = in[x * 3], out[1] = in[x * 3 + 1], out[2] = in[x * 3 + 2], out[3] = 255;
            } else if (components == 4) {
                std::memcpy(out, in + x * 4, 4);
            }
        }
    }
    jpeg_finish_decompress(&j->info);
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

// ---------------------------------------------------------------- GIF

struct GifSource {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};

int GifRead(GifFileType* gif, GifByteType* out, int count)
{
    auto* s = static_cast<GifSource*>(gif->UserData);
    if (count < 0 || uint32_t(count) > s->size - s->position) return 0;
    std::memcpy(out, s->data + s->position, size_t(count));
    s->position += uint32_t(count);
    return count;
}

GifFileType* GifOpen(GifSource* source)
{
    int error = 0;
    return DGifOpen(source, &GifRead, &error);
}

// Reads records up to and including the first frame: its extensions give the
// transparent index (-1 none), its raster is placed on the screen at the
// frame's position, clipped to the screen. False when the file cannot be read.
bool GifReadFirstFrame(GifFileType* gif, uint8_t* out, int32_t sw, int32_t sh, bool bleed)
{
    int32_t transparent = -1;
    GifRecordType type;
    do {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
            while (ext) {
                if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] == 4 && (ext[1] & 1)) transparent = ext[4];
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
            const GifImageDesc& d = gif->Image;
            if (d.Width <= 0 || d.Height <= 0 || d.Width > 0xFFFF || d.Height > 0xFFFF) return false;
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            auto* line = static_cast<GifPixelType*>(MemoryManager_Allocate(uint64_t(d.Width), __FILE__, __LINE__, false));
            static const int32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            const int32_t passes = d.Interlace ? 4 : 1;
            bool ok = true;
            for (int32_t pass = 0; pass < passes && ok; ++pass) {
                const int32_t start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
                for (int32_t fy = start; fy < d.Height && ok; fy += step) {
                    if (DGifGetLine(gif, line, d.Width) == GIF_ERROR) {
                        ok = false;
                        break;
                    }
                    const int32_t y = d.Top + fy;
                    if (!map || y < 0 || y >= sh) continue;
                    for (int32_t fx = 0; fx < d.Width; ++fx) {
                        const int32_t x = d.Left + fx;
                        if (x < 0 || x >= sw) continue;
                        const int32_t index = line[fx];
                        uint8_t* px = out + (size_t(y) * sw + x) * 4;
                        if (index < map->ColorCount) {
                            px[0] = map->Colors[index].Red, px[1] = map->Colors[index].Green;
                            px[2] = map->Colors[index].Blue;
                        }
                        px[3] = index == transparent ? 0 : 255;
                    }
                }
            }
            MemoryManager_Free(line);
            if (!ok) return false;
            break;
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (!bleed) return true;
    // Transparent pixels take the average colour of their opaque neighbours,
    // so that filtering at the edge of the opaque area does not pull in black.
    for (int32_t y = 0; y < sh; ++y) {
        for (int32_t x = 0; x < sw; ++x) {
            uint8_t* px = out + (size_t(y) * sw + x) * 4;
            if (px[3] != 0) continue;
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= sw || ny >= sh) continue;
                    const uint8_t* q = out + (size_t(ny) * sw + nx) * 4;
                    if (q[3] == 0) continue;
                    r += q[0], g += q[1], b += q[2], ++n;
                }
            }
            if (n) px[0] = uint8_t(r / n), px[1] = uint8_t(g / n), px[2] = uint8_t(b / n);
        }
    }
    return true;
}

}  // namespace

uint8_t* ReadJPEG(const void* data, uint32_t size, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    if (!data || size == 0) return nullptr;
    auto* j = new JpegDecode;
    j->error.message[0] = '\0';
    const bool ok = JpegRun(j, data, size, true, width, height);
    if (j->created) jpeg_destroy_decompress(&j->info);
    if (j->row) MemoryManager_Free(j->row);
    uint8_t* pixels = j->pixels;
    const bool libraryError = j->error.message[0] != '\0';
    char message[JMSG_LENGTH_MAX];
    std::memcpy(message, j->error.message, sizeof message);
    delete j;
    if (ok) return pixels;
    if (pixels) MemoryManager_Free(pixels);
    *width = *height = -1;
    if (libraryError) JpegReport(message);
    return nullptr;
}

bool GetJPEGSize(const void* data, uint32_t size, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    if (!data || size == 0) return false;
    auto* j = new JpegDecode;
    j->error.message[0] = '\0';
    const bool ok = JpegRun(j, data, size, false, width, height);
    if (j->created) jpeg_destroy_decompress(&j->info);
    delete j;
    if (!ok) *width = *height = -1;
    return ok;
}

uint8_t* ReadGIF(const void* data, uint32_t size, int32_t* width, int32_t* height, int32_t /*ignored*/, bool bleed)
{
    *width = *height = -1;
    if (!data) return nullptr;
    GifSource source{static_cast<const uint8_t*>(data), size, 0};
    GifFileType* gif = GifOpen(&source);
    if (!gif) return nullptr;
    const int32_t sw = gif->SWidth, sh = gif->SHeight;
    uint8_t* pixels = nullptr;
    bool ok = sw > 0 && sh > 0 && sw <= kImageMaxDimension && sh <= kImageMaxDimension;
    if (ok) {
        pixels = static_cast<uint8_t*>(MemoryManager_Allocate(uint64_t(sw) * uint64_t(sh) * 4, __FILE__, __LINE__, true));
        ok = GifReadFirstFrame(gif, pixels, sw, sh, bleed);
    }
    DGifCloseFile(gif, nullptr);
    if (!ok) {
        if (pixels) MemoryManager_Free(pixels);
        DebugConsole().Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    *width = sw;
    *height = sh;
    return pixels;
}

bool GetGIFSize(const void* data, uint32_t size, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    if (!data) return false;
    GifSource source{static_cast<const uint8_t*>(data), size, 0};
    GifFileType* gif = GifOpen(&source);
    if (!gif) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    DGifCloseFile(gif, nullptr);
    return true;
}

void FreeJPEGPixels(void* pixels) { MemoryManager_Free(pixels); }
void FreeGIFPixels(void* pixels) { MemoryManager_Free(pixels); }
void FreeDDSPixels(void* pixels) { MemoryManager_Free(pixels); }
