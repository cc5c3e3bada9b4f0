// Until a program's document module exists, its main routine is this small
// one: the frame with the program's title and menu bar, run until closed.
#pragma once

#include "framework/window.h"

// Runs the program entry with that main routine; returns what WinMain returns.
int RunStandInProgram(InstanceHandle instance, const char* title, int menuBarId);
