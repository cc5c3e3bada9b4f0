// The analysis program's start-up, callable from tests on the headless back-end.
#pragma once

#include "framework/window.h"

// Installs the program's init, main routine and memory message and runs the
// program entry.
int RunVyrProgram();
