// Mapping a fresh file for writing (FileMapping.h).
#include "FileMapping.h"

#include "Prefault.h"
#include "ZipException.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>

namespace {

// File systems whose space set aside by fallocate is written through a mapping with no further allocation.
// Elsewhere (copy-on-write, network and user-space file systems) a store into the mapping may find the disk
// full, and that kills the process with SIGBUS instead of failing a call: those files are written.
bool MappedWritesAreSafe(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC: return true;
    default: return false;
    }
}

} // namespace

FileMapping::FileMapping(int fd, size_t size, const std::string& path)
{
    if (size == 0 || !MappedWritesAreSafe(fd)) return;
    if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0) {
        const int err = errno;
        if (err == EOPNOTSUPP || err == ENOSYS || err == EINVAL || err == EINTR) return;
        CFileException::ThrowErrno(err, path);
    }
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return;
    // The first pages made present show that the kernel can (the rest is the caller's, see Prefault);
    // where it cannot, the file is written instead (the caller writes from its start again).
    if (!Populate(static_cast<uint8_t*>(map), std::min<size_t>(size, size_t(1) << 20))) {
        ::munmap(map, size);
        return;
    }
    m_data = static_cast<uint8_t*>(map);
    m_size = size;
}

FileMapping::~FileMapping()
{
    if (m_data) ::munmap(m_data, m_size);
}
