// The program's keys, pointer actions and shortcuts, written once: the usage text of --help, the
// KEYS section of the manual page (tools/make_manual writes it from this table at build time)
// and the キー操作 window of the menu are made from it.
#pragma once

struct KeyHelp {
  const char* keys;      // the key, button or gesture, as the manual names it ("Ctrl+Z")
  const char* japanese;  // what it does, in the window's words
  const char* english;   // the same for the usage text and the manual
};

extern const KeyHelp keyHelp[];
extern const int keyHelpCount;
