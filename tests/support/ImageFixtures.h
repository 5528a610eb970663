#pragma once
// Encoded images made in the test with the real libraries (libpng, libjpeg,
// giflib, libbz2) or byte by byte (QOI, "RAW ", DDS), for the decoder and
// texture tests.
#include <bzlib.h>
#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace imagefx {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

struct PngSpec {
    uint32_t width = 1, height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    Bytes rows;                    // packed rows as libpng expects them (big-endian for 16-bit)
    std::vector<png_color> palette;
    Bytes trans;                   // palette alpha
    bool interlaced = false;
};

inline void PngWriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
inline void PngFlush(png_structp) {}

inline Bytes EncodePNG(const PngSpec& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &PngWriteToVector, &PngFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trans.empty()) png_set_tRNS(png, info, s.trans.data(), int(s.trans.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(s.height);
    for (uint32_t y = 0; y < s.height; ++y) rows[y] = const_cast<png_bytep>(s.rows.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGBA PNG of the given pixels (4 bytes each).
inline Bytes EncodeRGBA(uint32_t w, uint32_t h, const Bytes& rgba)
{
    PngSpec s;
    s.width = w, s.height = h, s.rows = rgba;
    return EncodePNG(s);
}

// Big-endian 32-bit word at p (PNG chunk fields).
inline void PutBE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Rewrites the IHDR size of a PNG and fixes its CRC, so that a small file
// claims a huge image.
inline Bytes PatchPNGSize(Bytes png, uint32_t w, uint32_t h)
{
    PutBE(png.data() + 16, w);
    PutBE(png.data() + 20, h);
    uint32_t crc = uint32_t(::crc32(0, png.data() + 12, 17));
    PutBE(png.data() + 29, crc);
    return png;
}

struct JpegSink {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// A JPEG of grey (components 1) or RGB (components 3) samples.
inline Bytes EncodeJPEG(uint32_t w, uint32_t h, int components, const Bytes& samples, int quality = 95)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    JpegSink sink;
    jpeg_mem_dest(&c, &sink.buffer, &sink.size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < h) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(c.next_scanline) * w * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(sink.buffer, sink.buffer + sink.size);
    std::free(sink.buffer);
    return out;
}

struct GifFrame {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<GifColorType> localMap;  // empty: none
    Bytes indices;
    int transparent = -1;  // graphic-control extension with this index
    bool gceWithoutFlag = false;  // a graphic-control extension whose transparency flag is clear
};

inline int GifWriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Colour maps of giflib must have a power-of-two size.
inline ColorMapObject* MakeMap(std::vector<GifColorType> colours)
{
    int n = 2;
    while (n < int(colours.size())) n *= 2;
    colours.resize(size_t(n));
    return GifMakeMapObject(n, colours.data());
}

inline Bytes EncodeGIF(int screenW, int screenH, const std::vector<GifColorType>& globalMap, const GifFrame& f)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &GifWriteToVector, &error);
    if (!gif) return {};
    ColorMapObject* global = globalMap.empty() ? nullptr : MakeMap(globalMap);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenW, screenH, 8, 0, global);
    if (f.transparent >= 0 || f.gceWithoutFlag) {
        GifByteType gce[4] = {GifByteType(f.transparent >= 0 ? 1 : 0), 0, 0,
                              GifByteType(f.transparent >= 0 ? f.transparent : 0)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    ColorMapObject* local = f.localMap.empty() ? nullptr : MakeMap(f.localMap);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local);
    for (int y = 0; y < f.height; ++y)
        EGifPutLine(gif, const_cast<GifPixelType*>(f.indices.data() + size_t(y) * f.width), f.width);
    EGifCloseFile(gif, &error);
    if (global) GifFreeMapObject(global);
    if (local) GifFreeMapObject(local);
    return out;
}

// QOI bytes: "fioq", width, height (16-bit little-endian), 4 unread bytes, operations.
inline Bytes QOI(uint16_t w, uint16_t h, const Bytes& ops)
{
    Bytes out = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
    out.insert(out.end(), ops.begin(), ops.end());
    return out;
}

// "2zoq": the outer size, the byte count of the inner image and its bzip2 stream.
inline Bytes ZQOI(uint16_t w, uint16_t h, const Bytes& inner, int32_t countOverride = -1)
{
    std::vector<char> packed(inner.size() * 2 + 600);
    unsigned int packedSize = unsigned(packed.size());
    BZ2_bzBuffToBuffCompress(packed.data(), &packedSize, reinterpret_cast<char*>(const_cast<uint8_t*>(inner.data())),
                             unsigned(inner.size()), 9, 0, 0);
    const uint32_t count = countOverride >= 0 ? uint32_t(countOverride) : uint32_t(inner.size());
    Bytes out = {'2', 'z', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                 uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    out.insert(out.end(), packed.begin(), packed.begin() + packedSize);
    return out;
}

inline void PutLE(Bytes& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8), b[at + 2] = uint8_t(v >> 16), b[at + 3] = uint8_t(v >> 24);
}

inline Bytes Raw(uint32_t w, uint32_t h, uint32_t kind, const Bytes& pixels)
{
    Bytes out = {'R', 'A', 'W', ' '};
    PutLE(out, 4, w);
    PutLE(out, 8, h);
    PutLE(out, 12, kind);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A DDS header (and "DX10" header when dxgiFormat >= 0) followed by data bytes.
inline Bytes DDS(uint32_t w, uint32_t h, uint32_t mips, const char* fourCC, int32_t dxgiFormat, size_t dataBytes)
{
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    PutLE(out, 4, 124);
    PutLE(out, 12, h);
    PutLE(out, 16, w);
    PutLE(out, 28, mips);
    PutLE(out, 76, 32);
    PutLE(out, 80, 4);
    if (fourCC) std::memcpy(out.data() + 84, fourCC, 4);
    else PutLE(out, 84, 0xFFFFFFFFu);
    if (dxgiFormat >= 0) {
        out.resize(148, 0);
        PutLE(out, 128, uint32_t(dxgiFormat));
    }
    for (size_t i = 0; i < dataBytes; ++i) out.push_back(uint8_t(i * 7));
    return out;
}

}  // namespace imagefx
