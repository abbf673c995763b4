// The sheet and palette store: the picture blocks, the palette, the current colour and index,
// the visited-flag table and the transparent-index exchange of the outputs.
#include <cstdlib>
#include <cstring>

#include "sheet/decode.h"
#include "sheet/sheet.h"

// Keeps the one sheet picture, its palette and the current selection in shared globals. A decoded
// picture enters through TakeDecodedPicture, which hands accepted pixels to TakePicture; that
// replaces the block and settles Pal before the form is recorded. ChrSheet points inside
// chrSheetBlock, so code that swaps the block must set both again, with the two sizes. For output,
// BuildIndexLookup has to run after the last palette change, because WrittenIndex checks the
// table's answer against the live Pal.
uint8_t* chrSheetBlock = nullptr;
uint32_t* ChrSheet = nullptr;
int32_t sheetWidth = 0;
int32_t sheetHeight = 0;
// Kept apart from Pal, which reads overwrite, so that ResetSheetState can restore it; the
// initialiser of Pal repeats these values and must change with them.
static const uint32_t startPal[16] = {0xF0F0F0, 0x707070, 0xF0C090, 0xD0A060, 0xF00000, 0x700000,
                                      0x00F000, 0x007000, 0x0000F0, 0x000070, 0x00F0F0, 0xF0B0F0,
                                      0xF0F000, 0x707000, 0xF000F0, 0x000000};
uint32_t Pal[16] = {0xF0F0F0, 0x707070, 0xF0C090, 0xD0A060, 0xF00000, 0x700000, 0x00F000, 0x007000,
                    0x0000F0, 0x000070, 0x00F0F0, 0xF0B0F0, 0xF0F000, 0x707000, 0xF000F0, 0x000000};
uint32_t curColour = 0;
int32_t curIndex = 0;
int32_t VisitMap[65536];
int32_t sheetReadForm = readFormNone;

uint8_t* AllocDibBuffer(int width, int height, int pixelCount) {
  uint8_t* block = (uint8_t*)calloc(1, dibHeaderBytes + 4 * (size_t)pixelCount);
  if (!block) return nullptr;
  BITMAPINFOHEADER* h = &DibInfo(block)->bmiHeader;
  h->biSize = 40;
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = 32;
  h->biCompression = BI_RGB;
  return block;
}

void FreeDibBuffer(uint8_t** block) {
  free(*block);
  *block = nullptr;
}

void MakeBlankSheet(int width, int height) {
  FreeDibBuffer(&chrSheetBlock);
  chrSheetBlock = AllocDibBuffer(width, height, width * height);
  ChrSheet = DibPixels(chrSheetBlock);
  sheetWidth = width;
  sheetHeight = height;
  for (int i = 0; i < width * height; i++) ChrSheet[i] = Pal[0];
  sheetReadForm = readFormNone;
}

Report TakeDecodedPicture(int fault, const DecodedPicture& picture) {
  // Only the sizes change here: the return below comes before TakePicture, so the old block and
  // palette survive a refusal.
  if (fault == faultSheetSize) sheetWidth = sheetHeight = sheetSide;
  if (fault != faultNone) return Refused(fault);
  TakePicture(picture.block, picture.width, picture.height, picture.keepsTable ? picture.table : nullptr);
  sheetReadForm = picture.form;
  return Done();
}

void TakePicture(uint8_t* block, int width, int height, const uint32_t* keptTable) {
  FreeDibBuffer(&chrSheetBlock);
  chrSheetBlock = block;
  ChrSheet = DibPixels(block);
  sheetWidth = width;
  sheetHeight = height;
  if (keptTable)
    memcpy(Pal, keptTable, sizeof Pal);
  else
    ReduceColours();
}

void ClearVisitMap() { memset(VisitMap, 0, sizeof VisitMap); }

int FirstEntriesOnly(const uint32_t table[16], const uint8_t used[16]) {
  for (int k = 0; k < 16; k++)
    if (used[k])
      for (int j = 0; j < k; j++)
        if (table[j] == table[k]) return 0;
  return 1;
}

void ResetSheetState() {
  FreeDibBuffer(&chrSheetBlock);
  ChrSheet = nullptr;
  sheetWidth = sheetHeight = 0;
  memcpy(Pal, startPal, sizeof Pal);
  curColour = 0;
  curIndex = 0;
  sheetReadForm = readFormNone;
  ClearVisitMap();
}

int PalIndexOf(uint32_t colour) {
  for (int k = 0; k < 16; k++)
    if (Pal[k] == colour) return k;
  return -1;
}

// With curIndex 5, 5 gives 0, 0 gives 5 and 3 stays 3. Applying it twice gives e back, so one
// function serves both pixels and palette listings.
int ExchangedIndex(int e) {
  if (e == curIndex) return 0;
  if (e == 0) return curIndex;
  return e;
}

uint32_t ExchangedPalEntry(int j) { return Pal[ExchangedIndex(j)]; }

// Packs the three high nibbles into 12 bits: 0xF0C090 gives 0xFC9.
static int NibbleKey(uint32_t c) { return (int)((c >> 12 & 0xF00) | (c >> 8 & 0xF0) | (c >> 4 & 0xF)); }

void BuildIndexLookup(IndexLookup* t) {
  memset(t->first, -1, sizeof t->first);
  // Runs downwards so that the lowest of several entries with equal nibbles is stored last and
  // wins.
  for (int k = 15; k >= 0; k--) t->first[NibbleKey(Pal[k])] = (int8_t)k;
}

int WrittenIndex(const IndexLookup& t, uint32_t colour) {
  int k = t.first[NibbleKey(colour)];
  // An entry equal to the colour has the colour's nibbles: where no entry has them, none is
  // equal, and the colour is written as entry 0 without a search.
  if (k < 0) return 0;
  if (Pal[k] == colour) return k;
  k = PalIndexOf(colour);
  return k < 0 ? 0 : k;
}
