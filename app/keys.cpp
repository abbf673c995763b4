// The table of every key, pointer action and shortcut (see keys.h): the keys of the window in
// sheet and map mode, the shortcuts of the buttons and of the menu, the pointer over the view,
// the sheet, the tool strip and the palette, drops, and the hex panel's own keys.
#include "app/keys.h"

const KeyHelp keyHelp[] = {
    {"← → ↑ ↓", "ブロックをずらす（マップモード：マップをスクロール）",
     "Arrow keys: shift the block (map mode: scroll the map)"},
    {"I", "拡大", "I: zoom in"},
    {"O", "縮小", "O: zoom out"},
    {"M", "シートモードとマップモードの切り替え", "M: switch between sheet mode and map mode"},
    {"Ctrl+O", "開く（LOAD）", "Ctrl+O: open (LOAD)"},
    {"Ctrl+S", "保存（SAVE）", "Ctrl+S: save (SAVE)"},
    {"Ctrl+Z", "元に戻す（今のモードの直前の変更を取り消す）",
     "Ctrl+Z: undo the last change of the current mode (the sheet, or in map mode the map)"},
    {"Ctrl+Y, Ctrl+Shift+Z", "やり直し（取り消した変更をもう一度）", "Ctrl+Y or Ctrl+Shift+Z: redo the change undone last"},
    {"Ctrl+C", "ブロックをコピー", "Ctrl+C: copy the block"},
    {"Ctrl+V", "ブロックに貼り付け", "Ctrl+V: paste into the block"},
    {"Ctrl+Q", "終了", "Ctrl+Q: quit (asks first when there are unsaved changes)"},
    {"Alt, F10", "メニューを開く", "Alt or F10: open the menu"},
    {"左ボタン（左の表示）", "選んだ道具で描く（マップモード：タイルを置く）",
     "Left button in the left view: draw with the chosen tool (map mode: place tiles)"},
    {"右クリック（左の表示）", "その色を拾う（マップモード：そのタイルを拾う）",
     "Right click in the left view: pick the colour under the pointer (map mode: pick the tile)"},
    {"ホイール（左の表示）", "拡大・縮小", "Wheel over the left view: zoom in and out"},
    {"クリック（シート）", "表示するブロックを選ぶ（マップモード：置くタイルを選ぶ）",
     "Click in the sheet: choose the block to show (map mode: choose the tile to place)"},
    {"クリック（ツール欄）", "道具・ブラシを選ぶ（マップモードでは最初のもの以外のブラシで縁のタイルを自動で置く）",
     "Click in the tool strip: choose a tool or brush (map mode: a brush other than the first "
     "places edge tiles automatically)"},
    {"クリック（パレット）", "色を選ぶ", "Click in the palette column: select a colour"},
    {"クリック（レベルバー）", "選んだ色の赤・緑・青を変える",
     "Click on a level bar: set the selected colour's red, green or blue level"},
    {"ドロップ", "ビットマップ・PNGをシートとして開く",
     "Drop a bitmap or PNG file on the window: open it as the sheet"},
    {"Ctrl+A, Ctrl+C（16進欄）", "16進欄の文字を選ぶ・コピー（16進欄がキーを受けている間、キーは16進欄のもの）",
     "Ctrl+A, Ctrl+C in the hex panel: select and copy its text (while the panel has the "
     "keyboard, its keys are its own)"},
};

const int keyHelpCount = sizeof keyHelp / sizeof keyHelp[0];
