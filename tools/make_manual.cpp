// Writes a manual page from its template, with the parts that are made from the program's own
// tables: the line ".\" KEYS" becomes the list of every key, button and gesture (app/keys.cpp, the
// table --help prints), and the line ".\" TILE ORDER" the table of which tile of the sheet is
// which tile number of the .dat file and the C source (state/state.h, the numbering the outputs
// use). Every other line is copied as it is. Run by the build for each page (cmake/install.cmake).
// Usage: make_manual <template> <page>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/keys.h"
#include "state/state.h"

namespace {

// Text as roff takes it: a backslash as \e, a line that would start with a request left as text.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\e") : std::string(1, c);
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string KeysSection() {
  std::string out;
  for (int k = 0; k < keyHelpCount; k++) {
    out += ".TP\n.B " + Roff(keyHelp[k].keys) + "\n";
    std::string english = keyHelp[k].english;
    english[0] = (char)toupper((unsigned char)english[0]);
    out += Roff(english) + ".\n";
  }
  return out;
}

// The tiles the outputs write (the sheet's left half), as a table: a row for each tile row, a
// column for each tile column, the tile's number where they meet.
std::string TileOrderTable() {
  const int writtenColumns = 8;  // tiles 0 to 127
  std::string out = ".TS\ntab(;) box;\nr | r";
  for (int c = 1; c < writtenColumns; c++) out += " r";
  out += ".\n";
  for (int c = 0; c < writtenColumns; c++) out += ";x " + std::to_string(c * tileSide);
  out += "\n_\n";
  for (int r = 0; r < sheetSide / tileSide; r++) {
    out += "y " + std::to_string(r * tileSide);
    for (int c = 0; c < writtenColumns; c++) out += ";" + std::to_string(TileAt(c * tileSide, r * tileSide));
    out += "\n";
  }
  return out + ".TE\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_manual <template> <page>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream page;
  std::string line;
  while (std::getline(in, line)) {
    if (line == ".\\\" KEYS")
      page << KeysSection();
    else if (line == ".\\\" TILE ORDER")
      page << TileOrderTable();
    else
      page << line << "\n";
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    fprintf(stderr, "make_manual: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
