// Conversions between the system's 8-bit texts and UTF-16, for the sample-file
// readers whose file names and texts are UTF-16.
#pragma once

// The system's 8-bit text encoding is UTF-8 here. Both return the count
// written including the terminator; the output is always terminated.
int ConvertToWideText(const char* narrow, char16_t* wide, int wideCount);
int ConvertToNarrowText(const char16_t* wide, char* narrow, int narrowSize);
