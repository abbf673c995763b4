// Shared test fixtures: putting the editor back to its program-load state, small sheets and
// bitmap files built in code, and scratch folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every editor variable back to its value at program load, every picture block freed, the
// headless backend reset (no windows, empty queue, clock at 1000 ms).
void ResetEditorState();

// A reader's or writer's report shown as the window shows it (a message box on a refusal or
// failure); its small-integer result.
struct Report;
int Shown(const Report& report);

// A 256 x 256 sheet block filled with one colour (sheetWidth = sheetHeight = 256).
void MakeSheet(uint32_t fill);

// A fresh empty folder for one test's files.
std::string TempDir();

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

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
