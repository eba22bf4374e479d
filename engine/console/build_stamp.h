#pragma once
// The build stamp: the compile date and time packed into 32 bits and printed as a line of text.
//
// Bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day of the month, 22-25 month (0 = January),
// 26-31 the year modulo 100.
//
// Threads: any thread (the stamp and its text are computed once).

#include <cstdint>

// The stamp of this build.
uint32_t xk_BuildStamp_Get();
// "Built on DD-MM-20YY at hh:mm.ss (RELEASE) - xkInternalBuild", in a static buffer.
const char* xk_BuildStamp_Text();
// The compiler's date ("Feb  8 2011") and time ("19:24:15") of this build.
const char* xk_BuildStamp_CompileDate();
const char* xk_BuildStamp_CompileTime();

// Packs a date and time in the compiler's forms; an unknown month name counts as January.
uint32_t xk_BuildStamp_Pack(const char* date, const char* time);
// Writes the text of a stamp with the build type word into buffer (at least 64 bytes).
void xk_BuildStamp_Format(uint32_t stamp, const char* buildType, char* buffer, int size);
