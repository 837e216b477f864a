#pragma once

// Ostrim builds a listing again and again from a file of thousands of days,
// and Kalvo parses that file at every issue. glibc hands large freed blocks
// back to the system at once, so each of them would fault its memory in
// anew, which doubled the time of a long listing and of an issue. This keeps
// freed memory (up to a few MiB) in the process for reuse.
void KeepFreedMemoryForReuse();
