// Shared by the fuzz targets: the input as an archive file the engine opens read-only, and the password choice.
#pragma once

#include "ZipEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <sys/mman.h>

namespace kestrune_fuzz {

// The engine opens archives by path; an in-memory file keeps each run off the disk.
class MemoryArchive {
public:
    MemoryArchive(const uint8_t* data, size_t size) {
        m_fd = memfd_create("kestrune-fuzz", MFD_CLOEXEC);
        size_t done = 0;
        while (m_fd >= 0 && done < size) {
            ssize_t n = write(m_fd, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~MemoryArchive() {
        if (m_fd >= 0) close(m_fd);
    }
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;
    const std::string& Path() const { return m_path; }
    bool Ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

// The first input byte picks no password or one the seed archives use; the rest is the archive.
inline const char* PickPassword(uint8_t selector) {
    static const char* const kPasswords[] = {nullptr, "secret", "foo", "1234", "python", "12345", "a", "pass1", "1"};
    return kPasswords[selector % (sizeof(kPasswords) / sizeof(kPasswords[0]))];
}

// Output of one entry is capped so a bomb stops early instead of exhausting the fuzzer's memory.
constexpr uint64_t kEntryLimit = 4u << 20;
// Large entry counts only repeat the same work; later entries are skipped to keep each run short.
constexpr uint32_t kEntryCap = 256;

} // namespace kestrune_fuzz
