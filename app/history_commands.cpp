// The history's commands: Ctrl+Z takes back the newest step of the current mode's history (the
// sheet's in sheet mode, the map's in map mode), Ctrl+Y and Ctrl+Shift+Z do again the step taken
// back last, with the refreshes that follow; the steps' names; and the step a read makes.
#include "app/app.h"
#include "edit/edit.h"
#include "state/state.h"

// The name of each kind of step, as the window shows it.
static const char* StepName(int kind) {
  switch (kind) {
    case stepPen: return "ペン";
    case stepLine: return "直線";
    case stepBox: return "矩形";
    case stepFill: return "塗りつぶし";
    case stepPaste: return "貼り付け";
    case stepShift: return "シフト";
    case stepMirror: return "反転";
    case stepPalette: return "パレット";
    case stepPalSwap: return "パレット交換";
    case stepLoad: return "読み込み";
    case stepRestore: return "復元";
    case stepUndoButton: return "UNDO";
    case stepPaletteFile: return "パレットの読み込み";
    default: return "";
  }
}

static int ModeHistory() { return mapMode ? historyMap : historySheet; }

// A step of the sheet changes the magnifier's picture, the sheet view and the block's text; one
// of the map the map window and its text.
static void AfterStep() { Refresh(refreshMagnifier | (mapMode ? refreshMapShown : refreshSheetShown) | refreshPaint); }

void UndoStepCommand() {
  if (dragActive) RecordGestureStep();
  if (UndoStep(ModeHistory())) AfterStep();
}

void RedoStepCommand() {
  if (dragActive) RecordGestureStep();
  if (RedoStep(ModeHistory())) AfterStep();
}

const char* UndoStepName() { return StepName(UndoStepKind(ModeHistory())); }
const char* RedoStepName() { return StepName(RedoStepKind(ModeHistory())); }

void RecordReadStep(int kind) {
  RecordStep(kind);
  Refresh(refreshSheetShown | refreshMapShown);
}
