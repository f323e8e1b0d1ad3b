/*
 * Asks the C library to trim its heaps, without spare padding.
 */
#include "core/FreedMemory.h"

#include <malloc.h>

void ReturnFreedMemory() { malloc_trim(0); }
