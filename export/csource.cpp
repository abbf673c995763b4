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

// The three arrays' declarators and types in one form.
struct ArrayNames {
  std::string chr, pal, map;             // the names
  const char *chrType, *palType, *mapType;
};

static ArrayNames NamesOf(const CSourceForm& form) {
  ArrayNames n;
  n.chr = form.name.empty() ? "cChrBg" : form.name + "_chr";
  n.pal = form.name.empty() ? "Pal" : form.name + "_pal";
  n.map = form.name.empty() ? "map_data" : form.name + "_map";
  n.chrType = form.typed ? "const unsigned char" : "char";
  n.palType = form.typed ? "const unsigned short" : "long";
  n.mapType = form.typed ? "const unsigned char" : "char";
  return n;
}

// The extern declarations of the three arrays, one a line, each line ended by lineEnd.
static void PutDeclarations(std::string& out, const ArrayNames& n, const char* lineEnd) {
  out += std::string("extern ") + n.chrType + " " + n.chr + "[16384];" + lineEnd;
  out += std::string("extern ") + n.palType + " " + n.pal + "[16];" + lineEnd;
  out += std::string("extern ") + n.mapType + " " + n.map + "[16384];" + lineEnd;
}

int IsCSourceName(const std::string& name) {
  if (name.empty() || name.size() > 200) return 0;
  if (name[0] >= '0' && name[0] <= '9') return 0;
  if (name[0] == '_' && name.size() > 1 && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'))) return 0;
  for (char c : name)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  return 1;
}

void EncodeCSource(std::string* text) { EncodeCSourceForm(CSourceForm(), text); }

void EncodeCSourceForm(const CSourceForm& form, std::string* text) {
  std::string& out = *text;
  ArrayNames n = NamesOf(form);
  gridOn = 1;  // the grid on for the next rendering, and no palette list in the tile texts
  out.clear();
  out.reserve(180000);
  if (form.typed) {
    // A const object of C++ has internal linkage unless it was declared extern first; the
    // declarations also give the arrays C linkage, as the header declares them.
    PutLine(out, "#ifdef __cplusplus");
    PutLine(out, "extern \"C\" {");
    PutLine(out, "#endif");
    PutDeclarations(out, n, "\r\n");
  }
  PutLine(out, (std::string(n.chrType) + " " + n.chr + "[]={").c_str());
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
  PutLine(out, (std::string(n.palType) + " " + n.pal + "[16]={").c_str());
  PutPalList(textBuf);
  PutLine(out, textBuf);
  PutLine(out, "};");
  PutLine(out, (std::string(n.mapType) + " " + n.map + "[]={").c_str());
  for (int y = 0; y < mapSide; y++) {
    for (int x = 0; x < mapSide; x++) {
      PutMapValue(out, MapCell(x, y));
      out += (x + 1) % 32 == 0 ? ",\r\n" : ",";
    }
  }
  PutLine(out, "};");
  if (form.typed) {
    PutLine(out, "#ifdef __cplusplus");
    PutLine(out, "}");
    PutLine(out, "#endif");
  }
}

void EncodeCHeader(const CSourceForm& form, const char* guardFrom, std::string* text) {
  const char* slash = strrchr(guardFrom, '/');
  std::string guard = "DOTTARIO_";
  for (const char* p = slash ? slash + 1 : guardFrom; *p; p++) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    guard += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  ArrayNames n = NamesOf(form);
  std::string& out = *text;
  out = "/* The arrays of the C source dottario-export writes: tiles 0-127 (128 bytes each), the\n"
        "   palette (0xRGB, one digit a level) and the map (128 x 128 tile numbers, row by row). */\n";
  out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  out += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
  PutDeclarations(out, n, "\n");
  out += "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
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
