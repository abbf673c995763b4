// Colour reduction to sixteen colours: masks the sheet block to 4-bit levels, keeps the sixteen
// most frequent colours (ties to the colour seen first), orders them by value into Pal and
// repaints every other pixel with its nearest palette colour.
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
static uint16_t firstSeen[4096];       // the distinct colours, in the order of their first pixel
static uint32_t remapTo[4096];         // the colour each distinct colour becomes

int NearestPalIndex(uint32_t colour) {
  int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
  int best = 0, bestDistance = 0;
  for (int k = 0; k < 16; k++) {
    int dr = r - (int)(Pal[k] >> 16 & 0xFF), dg = g - (int)(Pal[k] >> 8 & 0xFF),
        db = b - (int)(Pal[k] & 0xFF);
    int d = (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
    if (k == 0 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

void ReduceColours() {
  if (!ChrSheet || sheetWidth <= 0 || sheetHeight <= 0) return;
  int64_t pixels = (int64_t)sheetWidth * sheetHeight;

  // Mask and count in one pass, noting each colour the first time it appears.
  memset(levelCount, 0, sizeof levelCount);
  int distinct = 0;
  for (int64_t i = 0; i < pixels; i++) {
    uint32_t m = ChrSheet[i] & 0x00F0F0F0;
    ChrSheet[i] = m;
    int key = LevelKey(m);
    if (levelCount[key]++ == 0) firstSeen[distinct++] = (uint16_t)key;
  }

  // The candidates: colours taken in order of first appearance, each kept in count order
  // (largest first) behind every candidate of an equal or larger count. Once sixteen are held,
  // a newcomer displaces the last one only with a strictly larger count, so of equal counts the
  // colour seen first stays. Empty slots are colour 0 with count 0.
  uint32_t slotColour[16] = {0};
  uint32_t slotCount[16] = {0};
  int found = 0;
  for (int n = 0; n < distinct; n++) {
    int key = firstSeen[n];
    uint32_t c = levelCount[key];
    if (found == 16 && c <= slotCount[15]) continue;
    int at = found < 16 ? found : 15;
    while (at > 0 && slotCount[at - 1] < c) {
      slotColour[at] = slotColour[at - 1];
      slotCount[at] = slotCount[at - 1];
      at--;
    }
    slotColour[at] = KeyColour(key);
    slotCount[at] = c;
    if (found < 16) found++;
  }

  // Order by value, largest first; empty slots (colour 0) come last.
  for (int a = 1; a < 16; a++) {
    uint32_t v = slotColour[a];
    int at = a;
    while (at > 0 && slotColour[at - 1] < v) {
      slotColour[at] = slotColour[at - 1];
      at--;
    }
    slotColour[at] = v;
  }
  memcpy(Pal, slotColour, sizeof Pal);

  // With sixteen colours or fewer every pixel already equals an entry.
  if (distinct <= 16) return;

  // Each distinct colour that is no entry becomes its nearest entry; then one pass over the
  // pixels through that table.
  for (int n = 0; n < distinct; n++) {
    int key = firstSeen[n];
    uint32_t colour = KeyColour(key);
    remapTo[key] = PalIndexOf(colour) >= 0 ? colour : Pal[NearestPalIndex(colour)];
  }
  for (int64_t i = 0; i < pixels; i++) ChrSheet[i] = remapTo[LevelKey(ChrSheet[i])];
}
