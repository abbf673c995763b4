// The pixel-editing state: the magnifier block, gesture points, clipboard, undo snapshots and
// the history.
#include <cstring>

#include "edit/edit.h"
#include "sheet/sheet.h"

// Keeps the editing globals in static storage, where they start at zero or null, and resets the
// editing state in one call, leaving the heap-allocated steps and their counters to FreeHistory.
uint8_t* magnifierBlock = nullptr;

int32_t startX = 0, startY = 0;
int32_t curX = 0, curY = 0;

uint32_t clipboard[32768];
int32_t clipWidth = 0;
uint8_t* undoBlock = nullptr;
uint32_t undoPal[16];
uint8_t undoMap[16384];
int32_t undoSheetTaken = 0;
int32_t undoMapTaken = 0;

// Step i of history h sits in slot (historyFirst[h] + i) % historyStepRoom: with historyFirst at
// 4095, step 1 is in slot 0.
HistoryStep* historySteps[2][historyStepRoom];
int32_t historyFirst[2];
int32_t historyCount[2];
int32_t historyDone[2];
size_t historyBytes = 0;
uint32_t historySerial = 0;
int32_t historyStarted = 0;
int32_t recordedSheetSize = 0;
uint32_t recordedSheet[65536];
uint32_t recordedPal[16];
uint8_t recordedMap[16384];
int32_t keptSheetShared = 0;
int32_t keptMapShared = 0;
uint32_t keptSheetCopy[65536];
uint32_t keptPalCopy[16];
uint8_t keptMapCopy[16384];

void ResetEditState() {
  FreeDibBuffer(&magnifierBlock);
  FreeDibBuffer(&undoBlock);
  startX = startY = curX = curY = 0;
  memset(clipboard, 0, sizeof clipboard);
  clipWidth = 0;
  memset(undoPal, 0, sizeof undoPal);
  memset(undoMap, 0, sizeof undoMap);
  undoSheetTaken = undoMapTaken = 0;
  // Must run before the kept copies are cleared: while a kept state is still shared, FreeHistory
  // copies the recorded state into them and would refill them.
  FreeHistory();
  keptSheetShared = keptMapShared = 0;
  memset(keptSheetCopy, 0, sizeof keptSheetCopy);
  memset(keptPalCopy, 0, sizeof keptPalCopy);
  memset(keptMapCopy, 0, sizeof keptMapCopy);
#ifdef DOTTARIO_TEST_SEAMS
  plotTraceOn = 0;
  plotTraceCount = 0;
#endif
}
