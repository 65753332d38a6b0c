// A PNG writer small enough to carry along: uncompressed (stored) deflate blocks,
// with the CRC-32 and Adler-32 checks the format asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba holds width * height pixels of 4 bytes, rows from the top.
void write_png(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba);
