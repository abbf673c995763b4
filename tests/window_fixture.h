// Starting the editor's main window on the headless backend for window-level tests.
#pragma once

#include <string>

// A folder holding a 24-bit data.bmp with hundreds of colours and an 8-bit tool.tpt.
std::string MakeStartupDir();
// Resets the editor, makes dir the working directory, creates the main window and runs the loop
// until it is idle.
void StartWindowIn(const std::string& dir);
// StartWindowIn a startup folder made once for the whole test program.
void StartWindow();

