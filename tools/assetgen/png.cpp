// A PNG writer with stored deflate blocks.
#include "png.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// Builds a whole PNG in memory, then writes it to disk in one go. write_png puts a filter byte
// before each pixel row, stored_zlib wraps the rows in uncompressed blocks, and put_chunk frames
// header, data and end with a length and a CRC. put32 sends numbers high byte first, while the
// block lengths inside the zlib stream go low byte first.
static uint32_t crc32_of(const std::vector<uint8_t> &bytes, size_t from)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        // The bracket on the right is the polynomial when the low bit is set and 0 otherwise,
        // which saves a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

static uint32_t adler32_of(const std::vector<uint8_t> &bytes)
{
    uint32_t a = 1, b = 0;
    for (uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

static void put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

static void put_chunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    // The CRC covers type and data but not the length, so its start is taken after the length.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32_of(png, start));
}

// A zlib stream of stored blocks, at most 65535 bytes each.
static std::vector<uint8_t> stored_zlib(const std::vector<uint8_t> &raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        // The flag 1 marks the last block: 70000 bytes make one of 65535 with flag 0 and one of
        // 4465 with flag 1. Empty input still gets a single last block of length 0.
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    put32(z, adler32_of(raw));
    return z;
}

void write_png(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba)
{
    std::vector<uint8_t> raw;           // each row: filter type 0, then its pixels
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + static_cast<long>(y * row_bytes),
                   rgba.begin() + static_cast<long>((y + 1) * row_bytes));
    }
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});   // 8 bits per channel, RGBA

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", stored_zlib(raw));
    put_chunk(png, "IEND", {});

    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    // fclose must run even after a short write, and its result counts because buffered bytes may
    // fail only then.
    const bool written = fwrite(png.data(), 1, png.size(), f) == png.size();
    if (fclose(f) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}
