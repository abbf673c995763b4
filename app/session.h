// The working session: the file the sheet came from, whether the sheet (pixels and palette) and
// the map differ from what was last loaded or saved, the window title that shows both, the
// question before closing, and the recovery copies written while changes are unsaved.
#pragma once

#include <cstdint>
#include <string>

// ---- what was last loaded or saved -------------------------------------------------------------

extern std::string sheetFileName;  // the sheet's file, as last loaded or saved; empty: none yet
extern uint32_t keptSheet[65536];  // the sheet's pixels as last loaded or saved (rows as stored)
extern uint32_t keptPal[16];       // Pal at that moment
extern uint8_t keptMap[16384];     // map_data as last loaded or saved
extern int32_t sheetRestored;      // 1: the sheet came from a recovery copy, unsaved until saved
extern int32_t mapRestored;        // 1: the map came from a recovery copy
extern std::string shownTitle;     // the title last given to the main window
extern int recoveryLock;           // descriptor holding the recovery folder's lock; -1: not ours

enum { changeSheet = 1, changeMap = 2 };

// After the start-up files: what they gave is what counts as kept; the recovery timer starts.
void StartSession();
// The sheet was loaded from or saved to path (null at start-up: no file named).
void NoteSheetKept(const char* path);
// The map was loaded from or saved to its file.
void NoteMapKept();
// changeSheet | changeMap for what differs from what was kept.
int UnsavedChanges();
// "*hero.bmp - ドッタリオ": the sheet's file name, the mark while anything is unsaved.
void ShowTitle();
// The close request: 1 when the window may close (nothing unsaved, or the user said so).
int ConfirmClose();

// ---- recovery copies ---------------------------------------------------------------------------

const unsigned recoveryTimerId = 1;
const unsigned recoveryIntervalMs = 30000;

// $XDG_STATE_HOME/dottario (default ~/.local/state/dottario); empty when neither is known.
std::string RecoveryDir();
// Writes the changed parts to the recovery folder (the others' copies removed).
void WriteRecovery();
// Removes every recovery copy.
void RemoveRecovery();
// Removes the copies of the parts that have no unsaved changes any more.
void TidyRecovery();
// At start-up: when copies exist, asks whether to restore them; restores or removes them.
void OfferRecovery();

// The session back to its state at program load.
void ResetSessionState();
