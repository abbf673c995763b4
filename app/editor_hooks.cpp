// What the editor gives the backend (platform/hooks.h): the file dialog's preview of a picture,
// read by the sheet's own readers into a block of its own, so that the store stays as it is; the
// names of the picture files LOAD reads; the key table as the lines of the usage text; and the
// recovery copies made when the session ends while the loop is busy.
#include "platform/hooks.h"

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "app/keys.h"
#include "app/session.h"
#include "sheet/sheet.h"

// The names of the pictures LOAD reads: bitmaps (.dib and .rle are the same format under other
// names), PNG and GIF. LOAD knows a picture by its first bytes, and a .png name as a PNG.
const char picturePatterns[] = "*.bmp;*.dib;*.rle;*.png;*.gif";

void PreviewPicture(const char* path, PicturePreview* out) {
  *out = PicturePreview{};
  SheetPicture picture;
  Report r = ReadSheetPicture(path, &picture);
  if (r.result != 1) {
    out->refusal = ReportMessage(r);
    return;
  }
  out->read = true;
  out->width = picture.width;
  out->height = picture.height;
  out->depth = picture.depth;
  out->colours = picture.colours;
  out->pixels.resize((size_t)picture.width * picture.height);
  const uint32_t* rows = DibPixels(picture.block);  // bottom-up
  for (int y = 0; y < picture.height; y++)
    memcpy(&out->pixels[(size_t)y * picture.width], rows + (size_t)(picture.height - 1 - y) * picture.width,
           4 * (size_t)picture.width);
  FreeDibBuffer(&picture.block);
}

// The usage text's lines end before this column.
const size_t usageWidth = 80;

std::string KeysUsageText() {
  // The keys in a column as wide as the widest, each description behind them, broken between
  // words to stay inside the usage text's width.
  size_t width = 0;
  for (int k = 0; k < keyHelpCount; k++) width = std::max(width, strlen(keyHelp[k].keys));
  const size_t indent = 2 + width + 2;
  std::string text;
  for (int k = 0; k < keyHelpCount; k++) {
    std::string keys = keyHelp[k].keys;
    std::string line = "  " + keys + std::string(indent - 2 - keys.size(), ' ');
    const char* word = keyHelp[k].english;
    bool first = true;
    while (*word) {
      size_t n = strcspn(word, " ");
      if (!first && line.size() + 1 + n >= usageWidth) {
        text += line + "\n";
        line = std::string(indent, ' ');
        first = true;
      }
      if (!first) line += ' ';
      line.append(word, n);
      first = false;
      word += n;
      while (*word == ' ') word++;
    }
    text += line + "\n";
  }
  return text;
}

int KeepWorkWhileBusy() {
  if (!hwndMain) return 0;
  WriteRecoveryFromElsewhere();
  return 1;
}
