// The analysis program's start-up, callable from tests on the headless back-end.
#pragma once

#include "framework/window.h"

// Installs the program's init and main routine and runs the program entry.
int RunVyrProgram();
