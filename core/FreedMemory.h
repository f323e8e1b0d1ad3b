// Handing freed heap memory back to the system.
//
// The C library keeps what a thread freed inside its heap for the next
// allocations; after a burst of large blocks (the packets a connection held
// for a peer that read nothing) that memory stays in the process for good
// unless it is handed back. ReturnFreedMemory gives the system every whole
// free page of every heap; it costs a walk over the heaps, so callers use it
// after a large release, not after each small one.
#pragma once

void ReturnFreedMemory();
