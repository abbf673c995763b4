// The C source and the character data read back: LOAD of a file the editor wrote. A C source in
// the form EncodeCSource writes gives the sheet's left half (cChrBg), the sixteen colours (Pal)
// and the map (map_data); whitespace, comments and line ends may differ, anything else is refused
// with the line and what was expected there. Character data gives the left half alone. Both
// writers put each pixel down as its palette entry with entry 0 and the selected entry exchanged,
// and list the palette in that order; the readers take the digits as indices into the palette in
// that order, so that a file reads back with the colours it was written with, and writing it again
// with entry 0 selected gives the same bytes. The right half of the sheet, which neither file
// holds, is cleared to entry 0. A refusal leaves the store and the map as they were.
#include <cstdlib>
#include <cstring>

#include "export/export.h"
#include "map/map.h"
#include "sheet/decode.h"
#include "sheet/sheet.h"

namespace {

// ---- reading the text --------------------------------------------------------------------------

// The text being read: where the reader is and on which line (from 1). Line ends are LF, CR LF
// or CR alone.
struct Cursor {
  const char* at;
  const char* end;
  int line;
};

// A refusal of the text: the line and what was expected there.
struct Expected {
  const char* text;
  const char* english;
};

#define TOKEN(t) Expected{"「" t "」", "\"" t "\""}

const Expected commentEnd = TOKEN("*/");
const Expected byteValue = {"0x00～0xFFの値", "a value 0x00 to 0xFF"};
const Expected colourValue = {"0x000～0xFFFの色", "a colour 0x000 to 0xFFF"};
const Expected endOfFile = {"ファイルの終わり", "the end of the file"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Passes over whitespace and comments. Result 0 when a comment is not closed (the cursor at it).
int SkipSpace(Cursor* c) {
  while (c->at < c->end) {
    char ch = *c->at;
    if (ch == '\n' || (ch == '\r' && (c->at + 1 == c->end || c->at[1] != '\n'))) {
      c->line++;
      c->at++;
    } else if (IsSpace(ch)) {
      c->at++;
    } else if (ch == '/' && c->end - c->at >= 2 && c->at[1] == '*') {
      Cursor inside = {c->at + 2, c->end, c->line};
      while (inside.at < inside.end && !(inside.at[0] == '*' && inside.end - inside.at >= 2 && inside.at[1] == '/')) {
        char k = *inside.at++;
        if (k == '\n' || (k == '\r' && (inside.at == inside.end || *inside.at != '\n'))) inside.line++;
      }
      if (inside.at >= inside.end) return 0;
      c->at = inside.at + 2;
      c->line = inside.line;
    } else if (ch == '/' && c->end - c->at >= 2 && c->at[1] == '/') {
      while (c->at < c->end && *c->at != '\n' && *c->at != '\r') c->at++;
    } else {
      return 1;
    }
  }
  return 1;
}

// The reader's state: the cursor and, once refused, the refusal.
struct Reader {
  Cursor c;
  int line;  // of the refusal; 0 while none
  Expected expected;
};

bool Refuse(Reader* r, const Expected& e) {
  if (r->line == 0) {
    r->line = r->c.line;
    r->expected = e;
  }
  return false;
}

bool Space(Reader* r) { return SkipSpace(&r->c) ? true : Refuse(r, commentEnd); }

// The next token is the word or punctuation t.
bool Token(Reader* r, const char* t, const Expected& e) {
  if (!Space(r)) return false;
  size_t n = strlen(t);
  if ((size_t)(r->c.end - r->c.at) < n || memcmp(r->c.at, t, n) != 0) return Refuse(r, e);
  // A word must end where t ends.
  if (IsWordChar(t[n - 1]) && r->c.at + n < r->c.end && IsWordChar(r->c.at[n])) return Refuse(r, e);
  r->c.at += n;
  return true;
}

// 1 when the next token is the punctuation ch, which is then taken.
bool TakeIf(Reader* r, char ch) {
  if (!Space(r)) return false;
  if (r->c.at < r->c.end && *r->c.at == ch) {
    r->c.at++;
    return true;
  }
  return false;
}

// A hexadecimal value "0x" and 1 to maxDigits digits (either case), a whole token.
bool Hex(Reader* r, int maxDigits, int* value, const Expected& e) {
  if (!Space(r)) return false;
  const char* p = r->c.at;
  if (r->c.end - p < 3 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return Refuse(r, e);
  p += 2;
  int v = 0, digits = 0;
  while (p < r->c.end && HexValue(*p) >= 0 && digits <= maxDigits) {
    v = v * 16 + HexValue(*p++);
    digits++;
  }
  if (digits == 0 || digits > maxDigits || (p < r->c.end && IsWordChar(*p))) return Refuse(r, e);
  r->c.at = p;
  *value = v;
  return true;
}

// "{" count values separated by "," (one more after the last allowed) "}" ";".
bool Values(Reader* r, int count, int maxDigits, const Expected& e, uint8_t* bytes, uint32_t* colours) {
  if (!Token(r, "{", TOKEN("{"))) return false;
  for (int i = 0; i < count; i++) {
    int v;
    if (!Hex(r, maxDigits, &v, e)) return false;
    if (bytes) bytes[i] = (uint8_t)v;
    if (colours) colours[i] = (uint32_t)(v >> 8 & 0xF) << 20 | (uint32_t)(v >> 4 & 0xF) << 12 | (uint32_t)(v & 0xF) << 4;
    if (i + 1 < count && !Token(r, ",", TOKEN(","))) return false;
  }
  TakeIf(r, ',');
  return Token(r, "}", TOKEN("}")) && Token(r, ";", TOKEN(";"));
}

// What a C source holds, read whole before any of it is taken.
struct CSource {
  uint8_t chr[chrDataSize];
  uint32_t pal[16];
  uint8_t map[16384];
};

bool ReadCSourceText(Reader* r, CSource* s) {
  return Token(r, "char", TOKEN("char")) && Token(r, "cChrBg", TOKEN("cChrBg")) && Token(r, "[", TOKEN("[")) &&
         Token(r, "]", TOKEN("]")) && Token(r, "=", TOKEN("=")) &&
         Values(r, chrDataSize, 2, byteValue, s->chr, nullptr) &&
         Token(r, "long", TOKEN("long")) && Token(r, "Pal", TOKEN("Pal")) && Token(r, "[", TOKEN("[")) &&
         Token(r, "16", TOKEN("16")) && Token(r, "]", TOKEN("]")) && Token(r, "=", TOKEN("=")) &&
         Values(r, 16, 3, colourValue, nullptr, s->pal) &&
         Token(r, "char", TOKEN("char")) && Token(r, "map_data", TOKEN("map_data")) && Token(r, "[", TOKEN("[")) &&
         Token(r, "]", TOKEN("]")) && Token(r, "=", TOKEN("=")) &&
         Values(r, mapSide * mapSide, 2, byteValue, s->map, nullptr) &&
         Space(r) && (r->c.at == r->c.end || Refuse(r, endOfFile));
}

// ---- the sheet from the data -------------------------------------------------------------------

// A new sheet block: the 128 tiles of data (the layout EncodeChrData writes) in the left half, each
// digit an index into pal, and the right half pal[0]. Null when there is no memory.
uint8_t* SheetOfData(const uint8_t* data, const uint32_t pal[16]) {
  uint8_t* block = AllocDibBuffer(sheetSide, sheetSide, sheetSide * sheetSide);
  if (!block) return nullptr;
  uint32_t* pixels = DibPixels(block);
  for (int i = 0; i < sheetSide * sheetSide; i++) pixels[i] = pal[0];
  int o = 0;
  for (int tx = 0; tx < 128; tx += 16)
    for (int ty = 0; ty < 256; ty += 16)
      for (int by = ty; by < ty + 16; by += 8)
        for (int bx = tx; bx < tx + 16; bx += 8)
          for (int y = by; y < by + 8; y++)
            for (int x = bx; x < bx + 8; x += 2) {
              uint32_t* row = pixels + (size_t)(sheetSide - 1 - y) * sheetSide;
              row[x] = pal[data[o] >> 4];
              row[x + 1] = pal[data[o] & 15];
              o++;
            }
  return block;
}

void TakeSheet(uint8_t* block, const uint32_t pal[16]) {
  TakePicture(block, sheetSide, sheetSide, pal);
  sheetReadForm = readFormOther;  // saving writes a picture, never this file back
}

bool EndsWith(const char* path, const char* ext) {
  size_t n = path ? strlen(path) : 0, m = strlen(ext);
  if (n < m) return false;
  for (size_t i = 0; i < m; i++) {
    char c = path[n - m + i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

}  // namespace

int IsCSourceFile(const char* path) { return EndsWith(path, ".c"); }
int IsChrDataFile(const char* path) { return EndsWith(path, ".dat"); }

Report ReadCSourceBytes(const uint8_t* data, size_t size) {
  CSource* s = (CSource*)malloc(sizeof(CSource));
  if (!s) return Refused(faultNoMemory);
  Reader r = {{(const char*)data, (const char*)data + size, 1}, 0, {nullptr, nullptr}};
  if (!ReadCSourceText(&r, s)) {
    free(s);
    return RefusedAtLine(faultCSourceForm, r.line, r.expected.text, r.expected.english);
  }
  uint8_t* block = SheetOfData(s->chr, s->pal);
  if (!block) {
    free(s);
    return Refused(faultNoMemory);
  }
  TakeSheet(block, s->pal);
  // The text lists the map row by row; the map keeps it column by column.
  for (int y = 0; y < mapSide; y++)
    for (int x = 0; x < mapSide; x++) MapCell(x, y) = s->map[y * mapSide + x];
  free(s);
  return Done();
}

Report ReadChrDataBytes(const uint8_t* data, size_t size) {
  if (size != (size_t)chrDataSize) return Refused(faultChrDataSize);
  // The palette as the outputs list it: entry 0 and the selected entry exchanged.
  uint32_t pal[16];
  for (int j = 0; j < 16; j++) pal[j] = ExchangedPalEntry(j);
  uint8_t* block = SheetOfData(data, pal);
  if (!block) return Refused(faultNoMemory);
  TakeSheet(block, pal);
  return Done();
}

Report LoadSheetOrExport(const char* path) {
  int source = IsCSourceFile(path), chrData = IsChrDataFile(path);
  if (!source && !chrData) return LoadSheetFile(path);
  uint8_t* data;
  size_t size;
  Report read = ReadPictureFile(path, &data, &size);
  if (read.result != 1) return read;
  Report result = source ? ReadCSourceBytes(data, size) : ReadChrDataBytes(data, size);
  free(data);
  return result;
}
