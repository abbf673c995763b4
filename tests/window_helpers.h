// Helpers shared by the window tests on the headless backend: running the loop and reading the
// hex text a refresh would show.
#pragma once

#include <string>

// Runs the loop until it is idle, failing the test when it is not idle within the bound.
void Dispatch();

// A command whose file dialog is answered with path, run until idle.
void FileCommand(int id, const std::string& path);
// A click on palette row i, run until idle.
void ClickPalRow(int i);

// Puts a text in the hex panel that no refresh would write, so a test sees whether one happened.
void SetHexSentinel();
// The hex text of the view block and of the map window, as a refresh would show it now.
std::string SheetHexNow();
std::string MapHexNow();
