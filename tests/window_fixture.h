// Starting the editor's main window on the headless backend for window-level tests.
#pragma once

#include <string>
#include <vector>

// A folder holding a 24-bit data.bmp with hundreds of colours and an 8-bit tool.tpt.
std::string MakeStartupDir();
// Resets the editor, makes dir the working directory, creates the main window and runs the loop
// until it is idle.
void StartWindowIn(const std::string& dir);
// StartWindowIn a startup folder made once for the whole test program.
void StartWindow();

// The recovery folder of one test, under a state folder of its own ($XDG_STATE_HOME set for the
// test's life); the time zone UTC, so that the times the restore questions name are known.
struct StateHome {
  std::string dir, recovery, previous, previousZone;
  StateHome();
  ~StateHome();
  std::string In(const std::string& name) const { return recovery + "/" + name; }
  // The running editor's own files: one of the copy kinds of app/session.h.
  std::string Own(int what) const;
  std::string Sheet() const;
  std::string Map() const;
  std::string Info() const;
  std::vector<std::string> Names() const;  // the names in the folder (hidden ones left out), sorted
};
