// The table of app/keys.h: what the editor does with each key, button and gesture (app/input.cpp,
// app/window.cpp, the menu's shortcuts), then the keys of the file dialog
// (platform/qt/file_dialog.cpp). Keep it true when a key changes: the usage text, the manual page
// and the キー操作 window are made from it.
#include "app/keys.h"

// Holds display text only: each row pairs a key or gesture with its description in two languages,
// and no key is handled from here. ShowKeyHelp in app/menu.cpp walks the rows from first to last
// and joins keys, a tab, the Japanese text and a newline, so row order is the order on screen, and
// a tab or newline inside a string would break that layout. The keys text is no unique key: "Left
// button" has four rows, one for each area it acts on. The menu bar keeps its own shortcut strings
// in menuTable, so a changed shortcut must be changed there as well.
const KeyHelp keyHelp[] = {
    {"Left button", "拡大表示：選んだツールとブラシで描く（マップモードではタイルを置く）",
     "in the magnifier: draw with the chosen tool and brush (map mode: place the tile)"},
    {"Left button", "シート表示：拡大表示の範囲をそこへ移す（マップモードでは置くタイルを選ぶ）",
     "in the sheet view: move the magnifier's square there (map mode: choose the tile to place)"},
    {"Left button", "ツール欄：ツール（ペン、直線、塗りつぶし四角、四角、塗りつぶし）かブラシを選ぶ",
     "in the tool strip: choose the tool (pen, line, filled box, box outline, fill) or the brush"},
    {"Left button", "パレット：色を選ぶ。その右の段階バー：選んだ色の赤、緑、青の段階を決める",
     "in the palette column: select the colour; on the level bars beside it: set its red, green "
     "or blue level"},
    {"Right button", "拡大表示：ポインタの下の色を取る（マップモードではタイルを取る）",
     "in the magnifier: pick the colour under the pointer (map mode: pick the tile)"},
    {"Wheel", "拡大表示の上：I と O のように拡大、縮小する",
     "over the magnifier: zoom in (away from you) and out, as I and O do"},
    {"Drop", "ウィンドウに落としたファイルを LOAD のようにシートとして開く",
     "a file dropped on the window opens as the sheet, as LOAD opens it"},
    {"Arrow keys", "拡大表示のブロックをずらす（マップモードではマップをスクロール）",
     "shift the block under the magnifier (map mode: scroll the map)"},
    {"I", "拡大（マップモードではマップを拡大）", "zoom in (map mode: zoom the map in)"},
    {"O", "縮小（マップモードではマップを縮小）", "zoom out (map mode: zoom the map out)"},
    {"M", "シートモードとマップモードを切り替える", "switch between sheet mode and map mode"},
    {"Ctrl+Z", "元に戻す：今のモードの最後の変更を取り消す（シート、マップモードではマップ）",
     "undo the last change of the current mode (the sheet, in map mode the map)"},
    {"Ctrl+Y, Ctrl+Shift+Z", "やり直し：取り消した変更をもう一度する", "redo the change undone last"},
    {"Ctrl+S", "保存：今のモードの作業を元のファイルへ（ファイルがないとき、保存すると元のファイルに戻らないときは保存ダイアログ）",
     "save the current mode's work to the file it came from (through the save dialog when it has "
     "none, or when saving would not give that file back, as for a 24- or 8-bit original)"},
    {"Ctrl+Shift+S", "名前を付けて保存（SAVE ボタンと同じく保存ダイアログ）",
     "save under a new name, through the save dialog as the SAVE button does"},
    {"Ctrl+O", "LOAD：シート（マップモードではマップ）を開く（保存していない変更があれば先に尋ねる）",
     "LOAD: open a sheet (map mode: a map), asking first when unsaved work would be lost"},
    {"Ctrl+C", "拡大表示のブロックをコピーする", "copy the block under the magnifier"},
    {"Ctrl+V", "コピーしたブロックを貼り付ける", "paste the copied block there"},
    {"Ctrl+Q", "終了（保存していない変更があれば先に尋ねる）", "quit (asking first when there are unsaved changes)"},
    {"Alt, F10", "メニューを開く（16 進欄にキーがあるときを除く）",
     "open the menu bar (not while the hex panel has the keyboard)"},
    {"Ctrl+A, Ctrl+C", "16 進欄にキーがあるとき：その文字をすべて選ぶ、コピーする",
     "while the hex panel has the keyboard: select all of its text, copy it"},
    {"Tab", "ファイルダイアログ：場所、一覧、ファイル名、種類、ボタンの間を移る",
     "in the file dialog: move between the places, the list, the name, the kind and the buttons"},
    {"Return", "ファイルダイアログ：フォルダに入る、ファイルを選ぶ、場所へ移る",
     "in the file dialog: enter the folder, take the file, go to the place"},
    {"Backspace, Alt+Up", "ファイルダイアログ：親フォルダへ移る", "in the file dialog: go up to the parent folder"},
    {"Ctrl+L", "ファイルダイアログ：アドレス欄へ移る", "in the file dialog: type a folder in the address field"},
    {"Ctrl+H", "ファイルダイアログ：隠しファイルを表示する、隠す", "in the file dialog: show or hide hidden files"},
    {"Ctrl+1 .. Ctrl+4",
     "ファイルダイアログ：名前、サイズ、種類、更新日時で並べ替える（もう一度押すと逆順）",
     "in the file dialog: sort by name, size, kind or date (again: the other way round)"},
    {"Escape", "ファイルダイアログ：閉じる（キャンセル）", "in the file dialog: cancel"},
};

// The count follows the table by itself when rows are added or removed: with 8-byte pointers a row
// is 24 bytes, so 28 rows give 672 / 24 = 28. The division has to be done here, where the array's
// size is known; app/keys.h declares keyHelp without a size, so sizeof cannot be applied to it in
// other files, and their loops need this count. The extern declaration in that header also gives
// both constants external linkage, which a const at file level would otherwise lack.
const int keyHelpCount = (int)(sizeof keyHelp / sizeof keyHelp[0]);
