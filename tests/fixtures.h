// Shared test fixtures: putting the editor back to its program-load state, sheets and bitmap and
// PNG files built in code, scratch folders and files, and the cases of refused bitmap readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Every editor variable back to its value at program load, every picture block freed, the
// headless backend reset (no windows, empty queue, clock at 1000 ms).
void ResetEditorState();

// A reader's or writer's report shown as the window shows it (a message box on a refusal or
// failure); its small-integer result.
struct Report;
int Shown(const Report& report);

// Sixteen colours with non-zero low nibbles: a read that keeps a file's palette keeps them as
// they are, the reduction masks them.
const uint32_t someColours[16] = {0x1A3B5C, 0xF2E1D0, 0x0000FF, 0xFF0000, 0x00FF00, 0x808080,
                                  0x2B4C6D, 0xABCDEF, 0x1F1F1F, 0x777777, 0xC0FFEE, 0x600D15,
                                  0x2468AC, 0xFDB975, 0x31F2A3, 0x000000};
// An asymmetric picture of the colour numbers 0..15 on a 256 x 256 sheet: differs when mirrored
// or flipped.
int ColourNumber(int x, int y);

// A 256 x 256 sheet block filled with one colour (sheetWidth = sheetHeight = 256).
void MakeSheet(uint32_t fill);
// The pixels of the 256 x 256 sheet block as stored (rows bottom-up), and pixel (x, y) of such a
// copy with y from the top, as SheetPixel counts it.
std::vector<uint32_t> SheetCopy();
uint32_t PixelOfCopy(const std::vector<uint32_t>& copy, int x, int y);
// The 256 x 256 sheet as SheetPixel shows it, rows from the top.
std::vector<uint32_t> SheetFromTop();

// The titles of the editor's file dialogs.
const char* const openDialogTitle = "開くファイル名を指定してください";
const char* const saveDialogTitle = "保存するファイル名を指定してください";

// A fresh empty folder for one test's files.
std::string TempDir();

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// Little-endian fields of a file in memory, as bitmap headers hold them.
void PutLe16(std::vector<uint8_t>& b, size_t at, uint32_t v);
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v);
uint32_t GetLe32(const std::vector<uint8_t>& b, size_t at);
// A copy of b with the little-endian 32-bit field at `at` set to v; a copy of its first n bytes.
std::vector<uint8_t> WithField(std::vector<uint8_t> b, size_t at, uint32_t v);
std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t n);

// A BMP file in memory. bits 24: pixel(x, y) gives 0x00RRGGBB; bits 8, 4, 1: pixel gives the
// index and table gives the colour table (0x00RRGGBB entries). y counts from the top; rows are
// stored bottom-up unless topDown. The header is the plain 14 + 40 bytes.
std::vector<uint8_t> MakeBmp(int bits, int width, int height,
                             const std::function<uint32_t(int x, int y)>& pixel,
                             const std::vector<uint32_t>& table = {}, bool topDown = false);

// A PNG file in memory, written by libpng. sample(x, y, channel) gives each channel of pixel
// (x, y) at the file's bit depth, for colour type 3 the palette index (channel 0). plte gives the
// PLTE entries (0x00RRGGBB), written when not empty; trns, when not empty, the tRNS chunk: the
// alphas of the palette entries, or for greyscale and truecolour the transparent colour's
// samples (one or three).
std::vector<uint8_t> MakePng(int colourType, int bitDepth, int width, int height,
                             const std::function<uint32_t(int x, int y, int channel)>& sample,
                             const std::vector<uint32_t>& plte = {}, bool interlaced = false,
                             const std::vector<uint16_t>& trns = {});

// A file the bitmap reader must refuse, for parameterised tests: read as the sheet (sheetRead 1)
// or as the tool strip (0), refused with this message. sizeAfter is the sheet size the refusal
// leaves where a refused sheet size sets it (256), 0 where the size stays.
struct RefusedCase {
  const char* name;
  std::function<std::vector<uint8_t>()> file;
  int sheetRead;
  const char* message;
  int sizeAfter = 0;
};
void PrintTo(const RefusedCase& c, std::ostream* os);
