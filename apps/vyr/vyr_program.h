// The analysis program's start-up, callable from tests on the headless back-end.
#pragma once

#include "framework/window.h"

// Installs the program's init, main routine and memory message and runs the
// program entry: 0, or 1 after a line on standard error when the program
// could not start.
int RunVyrProgram();
