// PNG files whose zlib stream goes on behind the last row with zeros, built in code in a moment
// however much they inflate to: the rows are compressed and flushed, then one compressed mebibyte
// of zeros, flushed so that it refers to nothing before it, is repeated as often as asked, then a
// tail of zeros and the stream's end, with the Adler-32 of all of it. Apart from what follows the
// rows, every such file is the same valid 256 x 256 greyscale picture, which libpng takes.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pngbomb {

typedef std::vector<uint8_t> Bytes;

// The filtered rows of the picture: filter byte 0, then 256 grey samples.
inline Bytes Rows() {
  Bytes raw;
  for (int y = 0; y < 256; y++) {
    raw.push_back(0);
    for (int x = 0; x < 256; x++) raw.push_back((uint8_t)((x / 16 * 17 + y / 32 * 40) & 0xFF));
  }
  return raw;
}

inline void Put32(Bytes& b, uint32_t v) {
  for (int k = 0; k < 4; k++) b.push_back((uint8_t)(v >> (24 - 8 * k)));
}

inline void Chunk(Bytes& png, const char* type, const uint8_t* body, size_t n) {
  Put32(png, (uint32_t)n);
  size_t at = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body, body + n);
  Put32(png, (uint32_t)crc32(0, png.data() + at, (uInt)(n + 4)));
}

// Compresses n bytes with the stream's state and flush mode, appending the output.
inline void Deflate(z_stream* z, const uint8_t* in, size_t n, int flush, Bytes* out) {
  z->next_in = const_cast<uint8_t*>(in);
  z->avail_in = (uInt)n;
  uint8_t buf[65536];
  int ret;
  do {
    z->next_out = buf;
    z->avail_out = sizeof buf;
    ret = deflate(z, flush);
    out->insert(out->end(), buf, buf + (sizeof buf - z->avail_out));
  } while (z->avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
}

// The picture with zeroMiB mebibytes and then zeroBytes bytes of zeros behind its rows.
inline Bytes WithZerosBehindTheRows(uint32_t zeroMiB, uint32_t zeroBytes) {
  Bytes raw = Rows();
  z_stream z;
  memset(&z, 0, sizeof z);
  deflateInit(&z, 9);
  Bytes stream, segment, tail;
  Deflate(&z, raw.data(), raw.size(), Z_FULL_FLUSH, &stream);
  Bytes zeros(1 << 20, 0);
  if (zeroMiB) Deflate(&z, zeros.data(), zeros.size(), Z_FULL_FLUSH, &segment);
  Deflate(&z, zeros.data(), zeroBytes, Z_FINISH, &tail);
  deflateEnd(&z);
  stream.reserve(stream.size() + segment.size() * zeroMiB + tail.size());
  for (uint32_t k = 0; k < zeroMiB; k++) stream.insert(stream.end(), segment.begin(), segment.end());
  stream.insert(stream.end(), tail.begin(), tail.end() - 4);
  // Zeros leave the first sum as it is and add it to the second once a byte.
  uint32_t adler = (uint32_t)adler32(1, raw.data(), (uInt)raw.size());
  uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  uint64_t count = ((uint64_t)zeroMiB << 20) + zeroBytes;
  s2 = (s2 + s1 * (count % 65521)) % 65521;
  Put32(stream, (uint32_t)(s2 << 16 | s1));

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const uint8_t ihdr[13] = {0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0};  // 256 x 256, 8-bit grey
  Chunk(png, "IHDR", ihdr, sizeof ihdr);
  for (size_t at = 0; at < stream.size(); at += 1 << 20)
    Chunk(png, "IDAT", stream.data() + at, std::min(stream.size() - at, (size_t)1 << 20));
  Chunk(png, "IEND", nullptr, 0);
  return png;
}

// The bytes the picture's zlib stream needs for its rows.
const long long rowBytes = 256 * 257;

}  // namespace pngbomb
