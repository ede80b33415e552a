#pragma once
// Exact-size block reallocation: the growth step of every pointer array and plain buffer.
#include <cstddef>

// Returns a new block of newSize bytes holding the first copySize bytes of oldBlock (which
// may be null), and frees oldBlock. A new size of 0 frees the old block and returns null.
void* ReallocBlock(void* oldBlock, size_t newSize, size_t copySize);
