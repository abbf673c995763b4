// The history of the sheet and of the map: a change becomes a step by comparing the store with
// the recorded state (the store as of the newest step), a step is taken back and done again by
// exchanging its runs with the store, and the steps held stay within a number of steps per
// history and a number of bytes for both, the oldest dropped first.
#include <cstdlib>
#include <cstring>

#include "edit/edit.h"
#include "map/map.h"
#include "sheet/sheet.h"

// A run's head: the offset of its first element and its length, 4 bytes each. Unchanged elements
// between two changed ones that take no more room than a head stay inside the run.
const int runHeadBytes = 8;
const int palBytes = 16 * 4;
const int mapCells = 16384;

static size_t Padded(size_t n) { return (n + 3) & ~(size_t)3; }

static uint8_t* StepData(HistoryStep* step) { return (uint8_t*)(step + 1); }

// Pixels of the sheet now; 0 without a sheet or with one larger than the recorded copy holds.
static int SheetSize() {
  if (!ChrSheet || sheetWidth <= 0 || sheetHeight <= 0) return 0;
  int64_t n = (int64_t)sheetWidth * sheetHeight;
  return n <= (int64_t)(sizeof recordedSheet / 4) ? (int)n : 0;
}

// ---- the kept state beside the recorded one ---------------------------------------------------

// The kept state takes its own copy before the recorded state it shares changes.
static void PartKept(int h) {
  if (h == historySheet && keptSheetShared) {
    memcpy(keptSheetCopy, recordedSheet, 4 * (size_t)recordedSheetSize);
    memcpy(keptPalCopy, recordedPal, sizeof keptPalCopy);
    keptSheetShared = 0;
  }
  if (h == historyMap && keptMapShared) {
    memcpy(keptMapCopy, recordedMap, sizeof keptMapCopy);
    keptMapShared = 0;
  }
}

void KeepSheetState() {
  int n = SheetSize();
  keptSheetShared = historyStarted && n == recordedSheetSize && memcmp(recordedPal, Pal, sizeof recordedPal) == 0 &&
                    (n == 0 || memcmp(recordedSheet, ChrSheet, 4 * (size_t)n) == 0);
  if (keptSheetShared) return;
  if (n) memcpy(keptSheetCopy, ChrSheet, 4 * (size_t)n);
  memcpy(keptPalCopy, Pal, sizeof keptPalCopy);
}

void KeepMapState() {
  keptMapShared = historyStarted && memcmp(recordedMap, map_data, sizeof recordedMap) == 0;
  if (!keptMapShared) memcpy(keptMapCopy, map_data, sizeof keptMapCopy);
}

const uint32_t* KeptSheetPixels() { return keptSheetShared ? recordedSheet : keptSheetCopy; }
const uint32_t* KeptPalette() { return keptSheetShared ? recordedPal : keptPalCopy; }
const uint8_t* KeptMapCells() { return keptMapShared ? recordedMap : keptMapCopy; }

static void TakeRecordedSheet() {
  PartKept(historySheet);
  recordedSheetSize = SheetSize();
  if (recordedSheetSize) memcpy(recordedSheet, ChrSheet, 4 * (size_t)recordedSheetSize);
  memcpy(recordedPal, Pal, sizeof recordedPal);
}

// ---- the ring of steps -------------------------------------------------------------------------

static HistoryStep*& StepAt(int h, int i) { return historySteps[h][(historyFirst[h] + i) % historyStepRoom]; }

static void FreeStep(HistoryStep* step) {
  historyBytes -= step->bytes;
  free(step);
}

static void DropAll(int h) {
  for (int i = 0; i < historyCount[h]; i++) FreeStep(StepAt(h, i));
  historyFirst[h] = historyCount[h] = historyDone[h] = 0;
}

// The steps that were taken back go when a new step is recorded.
static void DropTakenBack(int h) {
  for (int i = historyDone[h]; i < historyCount[h]; i++) FreeStep(StepAt(h, i));
  historyCount[h] = historyDone[h];
}

// The oldest step goes. When every step of the history is taken back, the oldest is the first
// of those to be done again, and the others cannot be done without it: they all go.
static void DropOldest(int h) {
  if (historyDone[h] == 0) {
    DropAll(h);
    return;
  }
  FreeStep(StepAt(h, 0));
  historyFirst[h] = (historyFirst[h] + 1) % historyStepRoom;
  historyCount[h]--;
  historyDone[h]--;
}

// The history whose oldest step was recorded first; -1 when both are empty.
static int OldestHistory() {
  int oldest = -1;
  for (int h = historySheet; h <= historyMap; h++) {
    if (historyCount[h] == 0) continue;
    if (oldest < 0 || (int32_t)(StepAt(h, 0)->serial - StepAt(oldest, 0)->serial) < 0) oldest = h;
  }
  return oldest;
}

static void Push(int h, HistoryStep* step) {
  DropTakenBack(h);
  if (historyCount[h] == historyStepRoom) DropOldest(h);
  StepAt(h, historyCount[h]) = step;
  historyCount[h]++;
  historyDone[h]++;
  historyBytes += step->bytes;
  // A step is far smaller than the budget, so the newest one always stays.
  while (historyBytes > historyByteBudget) {
    int oldest = OldestHistory();
    if (oldest < 0 || StepAt(oldest, 0) == step) break;
    DropOldest(oldest);
  }
}

// ---- recording ---------------------------------------------------------------------------------

static bool SameElement(const uint8_t* a, const uint8_t* b, int i, int size) {
  return memcmp(a + (size_t)i * size, b + (size_t)i * size, (size_t)size) == 0;
}

// The next run at or after `from` where live differs from base (n elements of size bytes each):
// 1 with its first element and length, 0 when nothing further differs. Equal stretches are passed
// over 64 elements at a time.
static int NextRun(const uint8_t* base, const uint8_t* live, int n, int size, int from, int* at, int* length) {
  const int stretch = 64;
  int i = from;
  while (i + stretch <= n && memcmp(base + (size_t)i * size, live + (size_t)i * size, (size_t)stretch * size) == 0)
    i += stretch;
  while (i < n && SameElement(base, live, i, size)) i++;
  if (i >= n) return 0;
  const int gapRoom = runHeadBytes / size;
  int last = i;
  for (int j = i + 1; j < n; j++) {
    if (!SameElement(base, live, j, size))
      last = j;
    else if (j - last > gapRoom)
      break;
  }
  *at = i;
  *length = last - i + 1;
  return 1;
}

// What differs between live and base becomes a step of history h holding base's side; base then
// equals live. palChanged: the palette differs from recordedPal (sheet only), and is kept too.
static int Record(int h, int kind, uint8_t* base, const uint8_t* live, int n, int size, bool palChanged) {
  size_t bytes = sizeof(HistoryStep) + (palChanged ? palBytes : 0);
  uint32_t runs = 0;
  int at, length;
  for (int from = 0; NextRun(base, live, n, size, from, &at, &length); from = at + length) {
    bytes += runHeadBytes + Padded((size_t)length * size);
    runs++;
  }
  if (runs == 0 && !palChanged) return 0;
  PartKept(h);
  HistoryStep* step = (HistoryStep*)malloc(bytes);
  if (!step) {
    // Without room for the step the older ones no longer lead back from the store as it is.
    DropAll(h);
    memcpy(base, live, (size_t)n * size);
    if (palChanged) memcpy(recordedPal, Pal, sizeof recordedPal);
    return 0;
  }
  step->bytes = (uint32_t)bytes;
  step->serial = historySerial++;
  step->kind = (uint16_t)kind;
  step->palSaved = palChanged ? 1 : 0;
  step->runCount = runs;
  uint8_t* out = StepData(step);
  if (palChanged) {
    memcpy(out, recordedPal, palBytes);
    memcpy(recordedPal, Pal, sizeof recordedPal);
    out += palBytes;
  }
  for (int from = 0; NextRun(base, live, n, size, from, &at, &length); from = at + length) {
    uint32_t head[2] = {(uint32_t)at, (uint32_t)length};
    memcpy(out, head, runHeadBytes);
    size_t runBytes = (size_t)length * size;
    memcpy(out + runHeadBytes, base + (size_t)at * size, runBytes);
    memcpy(base + (size_t)at * size, live + (size_t)at * size, runBytes);
    out += runHeadBytes + Padded(runBytes);
  }
  Push(h, step);
  return 1;
}

void StartHistory() {
  FreeHistory();
  TakeRecordedSheet();
  PartKept(historyMap);
  memcpy(recordedMap, map_data, sizeof recordedMap);
  historyStarted = 1;
}

int RecordStep(int kind) {
  if (!historyStarted) return 0;
  int recorded = 0;
  int n = SheetSize();
  if (n != recordedSheetSize) {
    // A sheet of another size has no steps that lead back to it.
    DropAll(historySheet);
    TakeRecordedSheet();
  } else if (n) {
    bool palChanged = memcmp(recordedPal, Pal, sizeof recordedPal) != 0;
    recorded |= Record(historySheet, kind, (uint8_t*)recordedSheet, (const uint8_t*)ChrSheet, n, 4, palChanged);
  }
  recorded |= Record(historyMap, kind, recordedMap, map_data, mapCells, 1, false);
  return recorded;
}

// ---- taking back and doing again ---------------------------------------------------------------

// Exchanges size bytes between a and b.
static void Exchange(uint8_t* a, uint8_t* b, size_t size) {
  uint8_t hold[1024];
  for (size_t done = 0; done < size; done += sizeof hold) {
    size_t part = size - done < sizeof hold ? size - done : sizeof hold;
    memcpy(hold, a + done, part);
    memcpy(a + done, b + done, part);
    memcpy(b + done, hold, part);
  }
}

// The current colour after the palette changed under it: its row where an entry still holds it
// (the row it had, else the last such entry, as a pick selects), else the selected row's colour.
static void Reselect() {
  if (curIndex >= 0 && curIndex < 16 && Pal[curIndex] == curColour) return;
  for (int k = 15; k >= 0; k--) {
    if (Pal[k] == curColour) {
      curIndex = k;
      return;
    }
  }
  if (curIndex >= 0 && curIndex < 16) curColour = Pal[curIndex];
}

// The step's side and the store's change places: the store takes the step's pixels, cells and
// palette, the step keeps what the store held, and the recorded state follows the store.
static int Apply(int h, HistoryStep* step) {
  uint8_t *live, *base;
  int n, size;
  if (h == historySheet) {
    n = SheetSize();
    if (!n || n != recordedSheetSize) return 0;
    live = (uint8_t*)ChrSheet;
    base = (uint8_t*)recordedSheet;
    size = 4;
  } else {
    live = map_data;
    base = recordedMap;
    n = mapCells;
    size = 1;
  }
  PartKept(h);
  uint8_t* data = StepData(step);
  if (step->palSaved) {
    Exchange((uint8_t*)Pal, data, palBytes);
    memcpy(recordedPal, Pal, sizeof recordedPal);
    data += palBytes;
  }
  for (uint32_t r = 0; r < step->runCount; r++) {
    uint32_t head[2];
    memcpy(head, data, runHeadBytes);
    size_t runBytes = (size_t)head[1] * size;
    if ((size_t)head[0] + head[1] <= (size_t)n) {
      Exchange(live + (size_t)head[0] * size, data + runHeadBytes, runBytes);
      memcpy(base + (size_t)head[0] * size, live + (size_t)head[0] * size, runBytes);
    }
    data += runHeadBytes + Padded(runBytes);
  }
  if (step->palSaved) Reselect();
  return 1;
}

int UndoStep(int h) {
  if (h != historySheet && h != historyMap) return 0;
  if (historyDone[h] == 0 || !Apply(h, StepAt(h, historyDone[h] - 1))) return 0;
  historyDone[h]--;
  return 1;
}

int RedoStep(int h) {
  if (h != historySheet && h != historyMap) return 0;
  if (historyDone[h] == historyCount[h] || !Apply(h, StepAt(h, historyDone[h]))) return 0;
  historyDone[h]++;
  return 1;
}

int UndoStepKind(int h) {
  if (h != historySheet && h != historyMap) return stepNone;
  return historyDone[h] > 0 ? (int)StepAt(h, historyDone[h] - 1)->kind : (int)stepNone;
}

int RedoStepKind(int h) {
  if (h != historySheet && h != historyMap) return stepNone;
  return historyDone[h] < historyCount[h] ? (int)StepAt(h, historyDone[h])->kind : (int)stepNone;
}

static int gestureKind = stepNone;  // the step the drawing gesture in progress makes; stepNone: none

void FreeHistory() {
  PartKept(historySheet);
  PartKept(historyMap);
  DropAll(historySheet);
  DropAll(historyMap);
  historyBytes = 0;
  historySerial = 0;
  historyStarted = 0;
  gestureKind = stepNone;
  recordedSheetSize = 0;
}

// ---- the drawing gesture's step ------------------------------------------------------------------

void BeginGestureStep(int t) {
  switch (t) {
    case toolPen: gestureKind = stepPen; break;
    case toolLine: gestureKind = stepLine; break;
    case toolFilledBox:
    case toolBoxOutline: gestureKind = stepBox; break;
    case toolFill: gestureKind = stepFill; break;
    default: gestureKind = stepNone; break;
  }
}

void RecordGestureStep() {
  if (gestureKind != stepNone) RecordStep(gestureKind);
}

void EndGestureStep() {
  RecordGestureStep();
  gestureKind = stepNone;
}
