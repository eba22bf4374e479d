#pragma once
// Facts about the machine, for the engine: processor cores and the computer's name.

#include <cstddef>
#include <cstdint>
#include <string>

namespace XK {

// Processor cores of the machine (at least 1), or the count set by
// xk_System_OverrideProcessorCount. Any thread.
int xk_System_CountProcessors();
// Makes xk_System_CountProcessors answer `count` (tests); 0 asks the system again.
void xk_System_OverrideProcessorCount(int count);

// The computer's name; empty when it cannot be read.
std::string xk_System_GetComputerName();

// The smallest power of two from 2 to 2^30 that is not below `value` (2 for every value up
// to 2, negative ones included); 2^31 for larger values.
uint32_t xk_NextPowerOfTwo(int32_t value);
// Sorts count elements of `size` bytes with the C library's quicksort.
void xk_Qsort(int (*compare)(const void*, const void*), size_t count, size_t size, void* array);
// Leading decimal integer of the text, as atoi reads it, but held to the int range instead of
// overflowing; 0 for null or no number.
int xk_Atoi(const char* text);

} // namespace XK
