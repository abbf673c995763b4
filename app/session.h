// The working session: the files the sheet and the map came from, whether the sheet (pixels and
// palette) and the map differ from what was last loaded or saved, the window title that shows
// both, the question before unsaved work is lost, and the recovery copies written while changes
// are unsaved.
#pragma once

#include <cstdint>
#include <string>

// ---- what was last loaded or saved -------------------------------------------------------------

extern std::string sheetFileName;  // the sheet's file, as last loaded or saved; empty: none yet
extern int32_t sheetFileForm;      // that file's form as read or written (sheetReadForm's values)
extern std::string mapFileKept;    // the map's file, as last loaded or saved; empty: none yet
extern int32_t mapFileWhole;       // 1 when that file held the map's bytes and nothing more
extern int32_t sheetRestored;      // 1: the sheet came from a recovery copy, unsaved until saved
extern int32_t mapRestored;        // 1: the map came from a recovery copy
extern std::string shownTitle;     // the title last given to the main window
// The pixels, Pal and map_data as last loaded or saved are kept by the history beside its
// recorded state (KeepSheetState, KeptSheetPixels ... in edit/edit.h).

enum { changeSheet = 1, changeMap = 2 };

// After the start-up files: what they gave is what counts as kept; this editor's place in the
// recovery folder is taken and the recovery timer starts.
void StartSession();
// The sheet was loaded from or saved to path, a file of the given form (null at start-up: no
// file named).
void NoteSheetKept(const char* path, int form);
// The map was loaded from or saved to path.
void NoteMapKept(const char* path);
// changeSheet | changeMap for what differs from what was kept.
int UnsavedChanges();
// "*hero.bmp - ドッタリオ": the sheet's file name, the mark while anything is unsaved.
void ShowTitle();
// 1 when saving the sheet may go to its file without a dialog: it has one, and the 16-colour
// writer of the file's kind gives that file back (never an artist's original reduced to sixteen
// colours).
int SheetSavesInPlace();
// 1 when saving the map may go to its file without a dialog: it has one that held the map alone.
int MapSavesInPlace();
// The title of the session's questions (the restore, and the commands' AskToSave).
inline constexpr char askTitle[] = "確認";

// ---- recovery copies ---------------------------------------------------------------------------

const unsigned recoveryTimerId = 1;
const unsigned recoveryIntervalMs = 30000;

extern int recoveryFolder;          // descriptor of the recovery folder in use; -1: none
extern int recoveryLock;            // descriptor holding this editor's lock there; -1: none
extern std::string recoveryId;      // this editor's id among the folder's files; empty: none
extern int32_t recoveryFailureTold; // 1 once the user was told that copies cannot be written

// This editor's files in the recovery folder.
enum { copySheet = 0, copyMap = 1, copyInfo = 2, copyLock = 3 };

// $XDG_STATE_HOME/dottario (default ~/.local/state/dottario); empty when neither is known.
std::string RecoveryDir();
// The name in the recovery folder of one of this editor's files (editor-ID.bmp, .map, .info,
// .lock); empty while it has no place there.
std::string RecoveryName(int what);
// Writes the changed parts to this editor's copies (those of unchanged parts removed); with nothing
// unsaved, removes them. tell 1: a failure is told to the user, once in the program's run. 1 when
// every copy needed is written.
int WriteRecovery(int tell);
// WriteRecovery(0) from a thread other than the loop's, when the session ends while the loop is
// busy: waits a moment for a write of the loop's own that is under way, then writes the copies of
// the sheet and map as they are. 1 when every copy needed is written.
int WriteRecoveryFromElsewhere();
// Removes this editor's copies.
void RemoveRecovery();
// Removes this editor's copies of the parts that have no unsaved changes any more.
void TidyRecovery();
// At start-up: offers the copies of each editor that is no longer running, newest first, each in
// a question naming its sheet's file and the time of the copy: 復元 takes them as this editor's
// unsaved work, 破棄 deletes them, 後で (also Escape, the question closed, the session's end)
// keeps them and every later one for the next start. One set is restored in a start; the others
// are kept for the next.
void OfferRecovery();
// The window's end: this editor's files go when it keeps no copies; its lock is given up.
void CloseRecovery();

// The session back to its state at program load (the descriptors closed, as an ended program's).
void ResetSessionState();
