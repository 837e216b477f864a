#include "MemoryTuning.h"

#include <malloc.h>

void KeepFreedMemoryForReuse() {
    // Blocks below 16 MiB come from the heap, and the heap shrinks only when
    // more than 64 MiB at its top are free.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
