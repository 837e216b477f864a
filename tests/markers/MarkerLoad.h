#pragma once

// Notes, the moment a marker plugin is loaded into a program, which account
// runs it and which rights it holds: one line "<kind> uid=<uid> CapEff=<hex>"
// appended to MARKER_PATH. The package's end-to-end test plants these
// plugins the ways an attacker would and reads the file.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace MarkerLoad {
inline void note(const char* kind) {
    char rights[64] = "?";
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "CapEff:", 7) == 0) {
                std::sscanf(line + 7, "%63s", rights);
                break;
            }
        }
        std::fclose(status);
    }
    char text[160];
    const int length =
        std::snprintf(text, sizeof text, "%s uid=%u CapEff=%s\n", kind, unsigned(getuid()), rights);
    const int fd = ::open(MARKER_PATH, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, text, size_t(length));
    ::close(fd);
}
} // namespace MarkerLoad
