// fitprobe --export TABLE FOLDER: the table read as File > Open reads it,
// every window kind that exports opened on a virtual screen, and per kind
// <kind>.eps, <kind>.ai and <kind>.wmf written through the program's own
// export routines at the window's size, and <kind>.itx (Igor) and <kind>.txt
// (Excel) with all the kind's rows. One JSON line per file on standard
// output.
#pragma once

#include <string>

// 0 when every file was written, 1 when any routine failed, 2 when the
// table could not be read or the window system not started.
int RunFitExportProbe(const std::string& table, const std::string& folder);
