// A sheet file read for a look only (the file dialog's preview): the same readers as LOAD, up to
// the picture they decode; then the reduction of a read, on that picture and a palette of its
// own. Nothing of the store is touched.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "sheet/decode.h"
#include "sheet/sheet.h"

// Distinct colours among count pixels.
static int DistinctColours(const uint32_t* pixels, size_t count) {
  std::vector<uint32_t> sorted(pixels, pixels + count);
  std::sort(sorted.begin(), sorted.end());
  return (int)(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

Report ReadSheetPicture(const char* path, SheetPicture* out) {
  *out = SheetPicture{};
  uint8_t* data;
  size_t size;
  Report read = ReadPictureFile(path, &data, &size);
  if (read.result != 1) return read;
  DecodedPicture picture;
  int fault = DecodeSheetPicture(data, size, path, &picture);
  free(data);
  if (fault != faultNone) return Refused(fault);

  size_t count = (size_t)picture.width * picture.height;
  out->block = picture.block;
  out->width = picture.width;
  out->height = picture.height;
  out->depth = picture.depth;
  out->colours = DistinctColours(DibPixels(picture.block), count);
  if (picture.keepsTable)
    memcpy(out->pal, picture.table, sizeof out->pal);
  else
    ReducePicture(DibPixels(picture.block), (int64_t)count, out->pal);
  return Done();
}
