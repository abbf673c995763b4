// Palette files read and written: JASC-PAL, GIMP, Paint.NET, Adobe colour tables and hex lists.
// A text file is taken line by line (LF, CR LF or CR ends a line; a UTF-8 byte order mark before
// the first line is passed over); every line is either one the format allows (its header, a
// comment, a blank line, a colour) or refused with its number. Every colour is counted, also past
// the sixteenth, so that the caller can say how many were left out.
#include "sheet/palette_files.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "sheet/sheet.h"

namespace {

// ---- reading -------------------------------------------------------------------------------------

struct Line {
  const char* text;
  size_t size;
};

// The lines of a text, without their ends. A NUL is a byte of its line like any other, so it can
// only be refused as part of a colour line.
struct LineReader {
  const char* p;
  const char* end;
  int number;  // lines taken so far
};

LineReader StartLines(const uint8_t* data, size_t size) {
  LineReader r{(const char*)data, (const char*)data + size, 0};
  if (size >= 3 && memcmp(r.p, "\xEF\xBB\xBF", 3) == 0) r.p += 3;
  return r;
}

bool NextLine(LineReader* r, Line* line) {
  if (r->p >= r->end) return false;
  const char* start = r->p;
  while (r->p < r->end && *r->p != '\n' && *r->p != '\r') r->p++;
  *line = {start, (size_t)(r->p - start)};
  if (r->p < r->end && *r->p == '\r') r->p++;
  if (r->p < r->end && *r->p == '\n') r->p++;
  r->number++;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The line without the spaces and tabs at its two ends.
Line Trimmed(Line l) {
  while (l.size && IsSpace(l.text[0])) l.text++, l.size--;
  while (l.size && IsSpace(l.text[l.size - 1])) l.size--;
  return l;
}

bool Equals(Line l, const char* text) { return l.size == strlen(text) && memcmp(l.text, text, l.size) == 0; }
bool StartsWith(Line l, const char* text) { return l.size >= strlen(text) && memcmp(l.text, text, strlen(text)) == 0; }

// A decimal number 0 to 255 at *at, followed by a space, a tab or the end of the line.
bool TakeChannel(Line l, size_t* at, int* value) {
  size_t i = *at;
  while (i < l.size && IsSpace(l.text[i])) i++;
  size_t first = i;
  int v = 0;
  while (i < l.size && l.text[i] >= '0' && l.text[i] <= '9' && i - first < 4) v = v * 10 + (l.text[i++] - '0');
  if (i == first || v > 255 || (i < l.size && !IsSpace(l.text[i]))) return false;
  *at = i;
  *value = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The line as digits hexadecimal digits and nothing else; -1 when it is not.
long HexValue(Line l, size_t digits) {
  if (l.size != digits) return -1;
  long v = 0;
  for (size_t i = 0; i < digits; i++) {
    int d = HexDigit(l.text[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// An 8-bit colour as the store keeps it: each channel's level, times 16.
uint32_t StoreColour(int r, int g, int b) { return (uint32_t)(r & 0xF0) << 16 | (uint32_t)(g & 0xF0) << 8 | (uint32_t)(b & 0xF0); }

void Take(PaletteColours* out, uint32_t rgb) {
  if (out->count < 16) out->colour[out->count++] = StoreColour(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
  out->total++;
}

Report RefusedAt(PaletteColours* out, int fault, int line) {
  out->line = line;
  return Refused(fault);
}

// "R G B" and, with alpha, " A" as decimal numbers 0 to 255; after them only a name (GIMP) or
// nothing. The colour is 0x00RRGGBB.
bool DecimalColour(Line l, bool alpha, bool nameAllowed, uint32_t* rgb) {
  size_t at = 0;
  int c[4];
  for (int k = 0; k < (alpha ? 4 : 3); k++)
    if (!TakeChannel(l, &at, &c[k])) return false;
  if (!nameAllowed && Trimmed({l.text + at, l.size - at}).size) return false;
  *rgb = (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | (uint32_t)c[2];
  return true;
}

Report DecodeJasc(const uint8_t* data, size_t size, PaletteColours* out) {
  LineReader lines = StartLines(data, size);
  Line l;
  if (!NextLine(&lines, &l) || !Equals(Trimmed(l), "JASC-PAL") || !NextLine(&lines, &l) || !Equals(Trimmed(l), "0100"))
    return RefusedAt(out, faultJascHeader, lines.number ? lines.number : 1);
  if (!NextLine(&lines, &l)) return Refused(faultPaletteCount);  // no count line at all
  Line countText = Trimmed(l);
  int count = 0;
  for (size_t i = 0; i < countText.size; i++) {
    char c = countText.text[i];
    if (c < '0' || c > '9' || i >= 5) return RefusedAt(out, faultPaletteCount, 3);
    count = count * 10 + (c - '0');
  }
  if (countText.size == 0) return RefusedAt(out, faultPaletteCount, 3);
  // The count says how many colour lines follow; a count the lines do not bear out is refused
  // at the first line that gives it the lie. Blank lines may follow the last colour.
  while (NextLine(&lines, &l)) {
    Line t = Trimmed(l);
    if (out->total == count) {
      if (t.size) return RefusedAt(out, faultPaletteCount, lines.number);
      continue;
    }
    uint32_t rgb;
    if (!DecimalColour(t, false, false, &rgb)) return RefusedAt(out, faultPaletteDecimalLine, lines.number);
    Take(out, rgb);
  }
  if (out->total != count) return RefusedAt(out, faultPaletteCount, 3);
  return out->total ? Done() : Refused(faultPaletteEmpty);
}

Report DecodeGimp(const uint8_t* data, size_t size, PaletteColours* out) {
  LineReader lines = StartLines(data, size);
  Line l;
  if (!NextLine(&lines, &l) || !Equals(Trimmed(l), "GIMP Palette")) return RefusedAt(out, faultGimpHeader, 1);
  bool alpha = false;
  while (NextLine(&lines, &l)) {
    Line t = Trimmed(l);
    if (t.size == 0 || t.text[0] == '#') continue;
    // The header's lines, before the first colour.
    if (out->total == 0 && (StartsWith(t, "Name:") || StartsWith(t, "Columns:"))) continue;
    if (out->total == 0 && StartsWith(t, "Channels:")) {
      Line v = Trimmed({t.text + 9, t.size - 9});
      if (Equals(v, "RGBA")) alpha = true;
      else if (!Equals(v, "RGB")) return RefusedAt(out, faultGimpHeader, lines.number);
      continue;
    }
    uint32_t rgb;
    if (!DecimalColour(t, alpha, true, &rgb)) return RefusedAt(out, faultPaletteDecimalLine, lines.number);
    Take(out, rgb);
  }
  return out->total ? Done() : Refused(faultPaletteEmpty);
}

Report DecodePaintNet(const uint8_t* data, size_t size, PaletteColours* out) {
  LineReader lines = StartLines(data, size);
  Line l;
  while (NextLine(&lines, &l)) {
    Line t = Trimmed(l);
    if (t.size == 0 || t.text[0] == ';') continue;
    long v = t.size == 6 ? HexValue(t, 6) : HexValue(t, 8);  // the alpha byte, when given, is not used
    if (v < 0) return RefusedAt(out, faultPaintNetLine, lines.number);
    Take(out, (uint32_t)v & 0xFFFFFF);
  }
  return out->total ? Done() : Refused(faultPaletteEmpty);
}

Report DecodeHexList(const uint8_t* data, size_t size, PaletteColours* out) {
  LineReader lines = StartLines(data, size);
  Line l;
  while (NextLine(&lines, &l)) {
    Line t = Trimmed(l);
    if (t.size == 0) continue;
    if (t.text[0] == '#') t.text++, t.size--;
    long v = HexValue(t, 6);
    if (v < 0) return RefusedAt(out, faultPaletteHexLine, lines.number);
    Take(out, (uint32_t)v);
  }
  return out->total ? Done() : Refused(faultPaletteEmpty);
}

// 256 triples; in the longer form a big-endian colour count (1 to 256) and the transparent index
// follow. The transparent entry keeps its colour.
Report DecodeAct(const uint8_t* data, size_t size, PaletteColours* out) {
  if (size != 768 && size != 772) return Refused(faultActSize);
  int count = 256;
  if (size == 772) {
    count = data[768] << 8 | data[769];
    if (count < 1 || count > 256) return Refused(faultActCount);
  }
  for (int k = 0; k < count; k++) Take(out, (uint32_t)data[3 * k] << 16 | (uint32_t)data[3 * k + 1] << 8 | data[3 * k + 2]);
  return Done();
}

// ---- writing -------------------------------------------------------------------------------------

// Entry k's three channels as bytes: each level times 17.
void Channels(int k, int c[3]) {
  c[0] = (int)(Pal[k] >> 20 & 0xF) * 17;
  c[1] = (int)(Pal[k] >> 12 & 0xF) * 17;
  c[2] = (int)(Pal[k] >> 4 & 0xF) * 17;
}

void Append(std::string* out, const char* format, int a, int b, int c, int d = 0) {
  char text[64];
  snprintf(text, sizeof text, format, a, b, c, d);
  *out += text;
}

}  // namespace

// Control characters, which would break the Name: line, become spaces.
std::string PaletteNameOf(const char* path) {
  const char* slash = strrchr(path, '/');
  std::string name = slash ? slash + 1 : path;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name)
    if ((unsigned char)c < 0x20 || c == 0x7F) c = ' ';
  return name.empty() ? "dottario" : name;
}

int PaletteFileKind(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = strrchr(name, '.');
  if (!dot || dot == name) return paletteFileNone;
  if (strcasecmp(dot, ".pal") == 0) return paletteFileJasc;
  if (strcasecmp(dot, ".gpl") == 0) return paletteFileGimp;
  if (strcasecmp(dot, ".txt") == 0) return paletteFilePaintNet;
  if (strcasecmp(dot, ".act") == 0) return paletteFileAct;
  if (strcasecmp(dot, ".hex") == 0) return paletteFileHex;
  return paletteFileNone;
}

Report DecodePaletteFile(int kind, const uint8_t* data, size_t size, PaletteColours* out) {
  *out = PaletteColours();
  switch (kind) {
    case paletteFileJasc: return DecodeJasc(data, size, out);
    case paletteFileGimp: return DecodeGimp(data, size, out);
    case paletteFilePaintNet: return DecodePaintNet(data, size, out);
    case paletteFileAct: return DecodeAct(data, size, out);
    case paletteFileHex: return DecodeHexList(data, size, out);
  }
  return Refused(faultPaletteKind);
}

Report ReadPaletteFile(const char* path, PaletteColours* out) {
  *out = PaletteColours();
  int kind = PaletteFileKind(path);
  if (kind == paletteFileNone) return Refused(faultPaletteKind);
  uint8_t* data = nullptr;
  size_t size = 0;
  int got = ReadFileBlock(path, paletteFileMaxBytes, &data, &size);
  int cause = errno;
  if (got != 1) {
    free(data);
    return got == -1 ? Refused(faultTooLarge) : Refused(faultOpen, cause);
  }
  Report r = DecodePaletteFile(kind, data, size, out);
  free(data);
  return r;
}

void ApplyPaletteColours(const PaletteColours& colours) {
  IndexLookup lookup;
  BuildIndexLookup(&lookup);  // the indices of the palette as it was
  uint32_t next[16];
  memcpy(next, Pal, sizeof next);
  for (int k = 0; k < colours.count && k < 16; k++) next[k] = colours.colour[k];
  if (ChrSheet && sheetWidth > 0 && sheetHeight > 0) {
    int n = sheetWidth * sheetHeight;
    for (int i = 0; i < n; i++) ChrSheet[i] = next[WrittenIndex(lookup, ChrSheet[i])];
  }
  memcpy(Pal, next, sizeof next);
  if (curIndex >= 0 && curIndex < 16) curColour = Pal[curIndex];
}

void EncodePaletteFile(int kind, const char* name, std::string* out) {
  out->clear();
  int c[3];
  switch (kind) {
    case paletteFileJasc:
      *out = "JASC-PAL\r\n0100\r\n16\r\n";
      for (int k = 0; k < 16; k++) Channels(k, c), Append(out, "%d %d %d\r\n", c[0], c[1], c[2]);
      break;
    case paletteFileGimp:
      *out = std::string("GIMP Palette\nName: ") + (name && *name ? name : "dottario") + "\nColumns: 16\n#\n";
      for (int k = 0; k < 16; k++) Channels(k, c), Append(out, "%3d %3d %3d\tIndex %d\n", c[0], c[1], c[2], k);
      break;
    case paletteFilePaintNet:
      *out = "; paint.net Palette File\r\n; 16 colours as AARRGGBB, written by dottario\r\n";
      for (int k = 0; k < 16; k++) Channels(k, c), Append(out, "FF%02X%02X%02X\r\n", c[0], c[1], c[2]);
      break;
    case paletteFileAct:
      out->assign(772, '\0');
      for (int k = 0; k < 16; k++) {
        Channels(k, c);
        for (int j = 0; j < 3; j++) (*out)[(size_t)(3 * k + j)] = (char)c[j];
      }
      (*out)[768] = 0, (*out)[769] = 16;                   // sixteen colours
      (*out)[770] = (char)0xFF, (*out)[771] = (char)0xFF;  // no transparent entry
      break;
    case paletteFileHex:
      for (int k = 0; k < 16; k++) Channels(k, c), Append(out, "%02x%02x%02x\n", c[0], c[1], c[2]);
      break;
  }
}

Report WritePaletteFile(const char* path) {
  int kind = PaletteFileKind(path);
  if (kind == paletteFileNone) return Refused(faultPaletteKind);
  std::string text;
  EncodePaletteFile(kind, PaletteNameOf(path).c_str(), &text);
  return WriteOutput(path, text.data(), text.size(), faultWrite);
}
