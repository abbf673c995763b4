// The C source export: the left half of the sheet as cChrBg, the palette as Pal and the map as
// map_data, built whole in memory with CR LF line ends and written in one atomic step.
#include <cstring>
#include <string>

#include "export/export.h"
#include "map/map.h"
#include "sheet/sheet.h"

static const char hexDigits[] = "0123456789ABCDEF";

static void PutLine(std::string& out, const char* text) {
  out += text;
  out += "\r\n";
}

static void PutDecimal(std::string& out, int v) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) out += digits[--n];
}

// A map value as "0x" and its hexadecimal digits without leading zeros: 0x0 to 0xFF.
static void PutMapValue(std::string& out, uint8_t t) {
  out += "0x";
  if (t >= 16) out += hexDigits[t >> 4];
  out += hexDigits[t & 0xF];
}

void EncodeCSource(std::string* text) {
  std::string& out = *text;
  gridOn = 1;  // the grid on for the next rendering, and no palette list in the tile texts
  out.clear();
  out.reserve(180000);
  PutLine(out, "char cChrBg[]={");
  for (int tx = 0; tx < 128; tx += 16) {
    for (int ty = 0; ty < 256; ty += 16) {
      int t = tx + ty / 16;
      FormatSheetHexText(tx, ty, 16, 1);
      out += "/*";
      PutDecimal(out, t);
      out += "*/\r\n";
      out += textBuf;
      out += ",\r\n";
    }
  }
  PutLine(out, "};");
  PutLine(out, "long Pal[16]={");
  PutPalList(textBuf);
  PutLine(out, textBuf);
  PutLine(out, "};");
  PutLine(out, "char map_data[]={");
  for (int y = 0; y < mapSide; y++) {
    for (int x = 0; x < mapSide; x++) {
      PutMapValue(out, MapCell(x, y));
      out += (x + 1) % 32 == 0 ? ",\r\n" : ",";
    }
  }
  PutLine(out, "};");
}

Report WriteCSource(const char* path) {
  // A failed write changes nothing, so what the build overwrites is kept until it succeeds.
  int32_t oldGridOn = gridOn;
  std::string oldText(textBuf, strnlen(textBuf, textBufSize - 1));

  std::string out;
  EncodeCSource(&out);
  Report written = WriteOutput(path, out.data(), out.size(), faultCSourceWrite);
  if (written.result != 1) {
    gridOn = oldGridOn;
    memcpy(textBuf, oldText.data(), oldText.size());
    textBuf[oldText.size()] = 0;
    written.result = -1;
  }
  return written;
}
