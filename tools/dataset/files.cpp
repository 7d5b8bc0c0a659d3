// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the data files and the PNG previews; reading the sources.
#include <zlib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "dataset.h"

namespace nib::dataset {

namespace {

// Most significant byte first, as PNG wants its numbers: 640 (0x280) goes out as 00 00 02 80.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Appends one PNG chunk: data length, four-letter type, data, CRC. `type` must point to at least
// four characters.
void chunk(std::vector<std::uint8_t>& png, const char* type,
           const std::vector<std::uint8_t>& data) {
  putBigEndian(png, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers the type and the data but not the
  // length.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putBigEndian(png, static_cast<std::uint32_t>(
                        crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

}  // namespace

void writeFileIfChanged(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  {
    // The inner block closes the old file before it is replaced. A file that can't be opened
    // counts as changed.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::vector<std::uint8_t> old((std::istreambuf_iterator<char>(in)), {});
      // Sizes are compared first, since std::equal would read past the end of a shorter `bytes`.
      if (old.size() == bytes.size() && std::equal(old.begin(), old.end(), bytes.begin())) return;
    }
  }
  std::filesystem::create_directories(path.parent_path());
  // Written beside the target, so the rename stays within one directory and a failed write leaves
  // the old file as it was.
  const std::filesystem::path temp = path.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  std::filesystem::rename(temp, path);
}

// `pixels` holds the rows from the top down without padding, and must have at least width * height
// * channels bytes.
std::vector<std::uint8_t> pngBytes(int width, int height, std::span<const std::uint8_t> pixels,
                                   int channels) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  std::vector<std::uint8_t> raw;
  // Each row takes one extra byte for its filter type: 2 RGB pixels make 6 + 1 = 7 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (rowBytes + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    const auto row = pixels.subspan(static_cast<std::size_t>(y) * rowBytes, rowBytes);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  // Goes in as the room available, the worst case for this input, and comes back from compress2 as
  // the length used, to which `z` is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> z(packedSize);
  if (compress2(z.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("cannot compress a picture");
  z.resize(packedSize);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  // 8 bits a channel: colour type 2 is RGB, 6 is RGBA.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

void writePng(const std::filesystem::path& path, int width, int height,
              std::span<const std::uint8_t> pixels, int channels) {
  writeFileIfChanged(path, pngBytes(width, height, pixels, channels));
}

std::string readSource(const std::filesystem::path& path) {
  // Binary mode keeps line endings as they are in the file; an empty file gives an empty string,
  // not an error.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace nib::dataset
