// Colour reduction to sixteen colours: masks a picture (the sheet block, or a picture read for a
// look only) to 4-bit levels, keeps the sixteen most frequent colours (ties to the colour seen
// first), orders them by value into its palette and repaints every other pixel with its nearest
// palette colour.
#include <cstring>

#include "sheet/sheet.h"

// A masked colour 0x00R0G0B0 has only twelve bits that can be set: its three levels.
static inline int LevelKey(uint32_t masked) {
  return (int)((masked >> 12 & 0xF00) | (masked >> 8 & 0x0F0) | (masked >> 4 & 0x00F));
}
static inline uint32_t KeyColour(int key) {
  return (uint32_t)(key & 0xF00) << 12 | (uint32_t)(key & 0x0F0) << 8 | (uint32_t)(key & 0x00F) << 4;
}

static uint32_t levelCount[4096];      // pixels of each masked colour
static uint8_t keptColour[4096];       // 1 for the colours chosen for Pal
static uint16_t nearestDistance[4096]; // distance to the nearest entry found so far
static uint16_t nearestEntry[4096];    // that entry
static uint32_t remapTo[4096];         // the colour each masked colour becomes

// The colours kept are the sixteen first in the order (count descending, first pixel
// ascending): taken in order of first appearance, each new colour goes behind every candidate
// of an equal or larger count, and once sixteen are held it displaces the last one only with a
// strictly larger count. So every colour counted more often than the sixteenth largest count
// is kept, and the places left go to the colours of exactly that count whose first pixels come
// earliest; only those need a look at pixel order.
static void ChooseKeptColours(const uint32_t* picture, int64_t pixels) {
  memset(keptColour, 0, sizeof keptColour);
  uint32_t top[16] = {0};  // the sixteen largest counts, largest first
  for (int key = 0; key < 4096; key++) {
    uint32_t c = levelCount[key];
    if (c <= top[15]) continue;
    int at = 15;
    while (at > 0 && top[at - 1] < c) {
      top[at] = top[at - 1];
      at--;
    }
    top[at] = c;
  }
  uint32_t edge = top[15];  // 0 when fewer than sixteen colours: then every colour is kept
  int places = 16, atEdge = 0;
  for (int key = 0; key < 4096; key++) {
    if (levelCount[key] > edge) {
      keptColour[key] = 1;
      places--;
    } else if (levelCount[key] == edge) {
      atEdge++;
    }
  }
  if (edge == 0) return;
  if (atEdge == places) {
    for (int key = 0; key < 4096; key++)
      if (levelCount[key] == edge) keptColour[key] = 1;
    return;
  }
  for (int64_t i = 0; i < pixels && places > 0; i++) {
    int key = LevelKey(picture[i]);
    if (levelCount[key] == edge && !keptColour[key]) {
      keptColour[key] = 1;
      places--;
    }
  }
}

// The nearest entry of all 4096 masked colours at once, entry by entry, by the sum of the three
// channel distances; a later entry replaces an earlier one only when strictly nearer, so equal
// distances go to the lowest entry.
static void BuildRemapTable(const uint32_t pal[16]) {
  memset(nearestDistance, 0xFF, sizeof nearestDistance);
  for (int k = 0; k < 16; k++) {
    int r = pal[k] >> 16 & 0xFF, g = pal[k] >> 8 & 0xFF, b = pal[k] & 0xFF;
    for (int key = 0; key < 4096; key++) {
      // The three channel values of the masked colour are its levels times 16.
      int dr = (key >> 4 & 0xF0) - r, dg = (key & 0xF0) - g, db = (key << 4 & 0xF0) - b;
      uint16_t d = (uint16_t)((dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db));
      bool nearer = d < nearestDistance[key];
      nearestDistance[key] = nearer ? d : nearestDistance[key];
      nearestEntry[key] = nearer ? (uint16_t)k : nearestEntry[key];
    }
  }
  // A colour equal to an entry is at distance 0 from it and from no earlier entry, so it maps
  // to itself.
  for (int key = 0; key < 4096; key++) remapTo[key] = pal[nearestEntry[key]];
}

void ReduceColours() {
  if (!ChrSheet || sheetWidth <= 0 || sheetHeight <= 0) return;
  ReducePicture(ChrSheet, (int64_t)sheetWidth * sheetHeight, Pal);
}

void ReducePicture(uint32_t* picture, int64_t pixels, uint32_t pal[16]) {
  if (!picture || pixels <= 0) return;

  // Mask and count in one pass. A run of equal pixels is counted at once: in a picture of flat
  // areas that leaves out most of the counter updates, which are the slow part of the pass.
  memset(levelCount, 0, sizeof levelCount);
  uint32_t runColour = picture[0] & 0x00F0F0F0;
  uint32_t runLength = 0;
  for (int64_t i = 0; i < pixels; i++) {
    uint32_t m = picture[i] & 0x00F0F0F0;
    picture[i] = m;
    if (m != runColour) {
      levelCount[LevelKey(runColour)] += runLength;
      runColour = m;
      runLength = 0;
    }
    runLength++;
  }
  levelCount[LevelKey(runColour)] += runLength;
  ChooseKeptColours(picture, pixels);

  // The palette: the kept colours by value, largest first (keys run in value order); empty
  // places are colour 0 and come last.
  int n = 0, distinct = 0;
  for (int key = 4095; key >= 0; key--) {
    if (levelCount[key]) distinct++;
    if (keptColour[key]) pal[n++] = KeyColour(key);
  }
  while (n < 16) pal[n++] = 0;

  // With sixteen colours or fewer every pixel already equals an entry.
  if (distinct <= 16) return;
  BuildRemapTable(pal);
  for (int64_t i = 0; i < pixels; i++) picture[i] = remapTo[LevelKey(picture[i])];
}
