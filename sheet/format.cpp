// LOAD's choice of a picture reader: by the file's first bytes where they name a format (PNG,
// GIF, a bitmap's "BM" under any name but ".png", and the formats the editor does not read, which
// are refused by name), else by the name (".png"), else the bitmap reader, which takes a bitmap
// whatever its first two bytes say. A file that is neither a bitmap nor a format known by its
// signature is refused as of unknown format, never with a text of a damaged bitmap.
#include <cstdlib>
#include <cstring>

#include "sheet/decode.h"
#include "sheet/sheet.h"

static bool Starts(const uint8_t* data, size_t size, const char* bytes, size_t n, size_t at = 0) {
  return size >= at + n && memcmp(data + at, bytes, n) == 0;
}

int ForeignFormatFault(const uint8_t* data, size_t size) {
  if (Starts(data, size, "\xFF\xD8\xFF", 3)) return faultFormatJpeg;
  if (Starts(data, size, "RIFF", 4) && Starts(data, size, "WEBP", 4, 8)) return faultFormatWebp;
  if (Starts(data, size, "II*\0", 4) || Starts(data, size, "MM\0*", 4)) return faultFormatTiff;
  if (Starts(data, size, "qoif", 4)) return faultFormatQoi;
  // An icon or cursor directory: reserved 0, type 1 or 2, at least one image.
  if (size >= 6 && data[0] == 0 && data[1] == 0 && (data[2] == 1 || data[2] == 2) && data[3] == 0 &&
      (data[4] | data[5]) != 0)
    return faultFormatIco;
  // An Aseprite file: its length, then the magic number 0xA5E0, little-endian.
  if (Starts(data, size, "\xE0\xA5", 2, 4)) return faultFormatAseprite;
  return faultNone;
}

static bool IsGif(const uint8_t* data, size_t size) {
  return Starts(data, size, "GIF87a", 6) || Starts(data, size, "GIF89a", 6);
}

int DecodeSheetPicture(const uint8_t* data, size_t size, const char* path, DecodedPicture* out) {
  if (Starts(data, size, "\x89PNG", 4)) return DecodePngPicture(data, size, out);
  if (IsGif(data, size)) return DecodeGifPicture(data, size, out);
  // A bitmap's own signature first: its size field could read as another format's mark.
  if (Starts(data, size, "BM", 2) && !IsPngName(path)) return DecodeBitmap(data, size, 1, out);
  if (int foreign = ForeignFormatFault(data, size)) return foreign;
  if (IsPngName(path)) return DecodePngPicture(data, size, out);
  int fault = DecodeBitmap(data, size, 1, out);
  if (fault != faultNone && fault != faultNoMemory && !Starts(data, size, "BM", 2)) return faultFormatUnknown;
  return fault;
}

Report LoadSheetBytes(const uint8_t* data, size_t size, const char* path) {
  DecodedPicture picture;
  return TakeDecodedPicture(DecodeSheetPicture(data, size, path, &picture), picture);
}

Report LoadSheetFile(const char* path) {
  uint8_t* data;
  size_t size;
  Report read = ReadPictureFile(path, &data, &size);
  if (read.result != 1) return read;
  Report result = LoadSheetBytes(data, size, path);
  free(data);
  return result;
}

Report LoadGifBytes(const uint8_t* data, size_t size) {
  DecodedPicture picture;
  return TakeDecodedPicture(DecodeGifPicture(data, size, &picture), picture);
}
