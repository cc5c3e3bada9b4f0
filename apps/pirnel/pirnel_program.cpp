#include "apps/pirnel/pirnel_program.h"

#include "apps/common/standin_program.h"
#include "resources/pirnel/pirnel_resources.h"

int RunPirnelProgram() { return RunStandInProgram(&PirnelResources(), "Pirnel", kPirnelMenuBar); }
