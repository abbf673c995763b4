// Every key, pointer action and shortcut of the editor, written once: the キー操作 window lists
// them, and so does the manual.
#pragma once

struct KeyHelp {
  const char* keys;      // the key or pointer action, as the window names it ("Ctrl+S", "ホイール（左の表示）")
  const char* japanese;  // what it does, as the window says it beside the keys
  const char* english;   // the whole line in English, the key or action named first ("Ctrl+S: save")
};

extern const KeyHelp keyHelp[];
extern const int keyHelpCount;
