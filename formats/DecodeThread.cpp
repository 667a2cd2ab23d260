// DecodeThread (DecodeThread.h).
#include "DecodeThread.h"

#include "LibarchivePass.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>

namespace {

// Blocks queued ahead of the reader: enough to keep both processors busy, little memory.
constexpr size_t kQueued = 16;

} // namespace

// m_thread is declared last in the class, so the mutex, queue and flags exist before Run can touch
// them.
DecodeThread::DecodeThread(int fd) : m_thread([this, fd] { Run(fd); }) {}

DecodeThread::~DecodeThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex: otherwise Run could miss both the change and the notify, wait on a
        // full queue forever and hang the join.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DecodeThread::Run(int fd)
{
    std::string error;
    try {
        ArchivePtr a = NewPass(fd, true);
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(a.get(), &entry);
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            error = ErrorWords(a.get());
        } else {
            for (;;) {
                const void* buf = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                r = archive_read_data_block(a.get(), &buf, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                    error = ErrorWords(a.get());
                    break;
                }
                // Filter -1 is the file itself, so this counts compressed bytes, not decoded ones.
                m_consumed.store(static_cast<uint64_t>(archive_filter_bytes(a.get(), -1)), std::memory_order_relaxed);
                // Read returns the block's size, where 0 means the end of the stream, so an empty
                // block is not queued.
                if (size == 0) continue;
                // buf holds only until the next libarchive call, hence the copy, made before
                // locking so that Read is not held up.
                std::vector<uint8_t> block(static_cast<const uint8_t*>(buf), static_cast<const uint8_t*>(buf) + size);
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_blocks.size() < kQueued; });
                if (m_stop) return;
                m_blocks.push_back(std::move(block));
                lock.unlock();
                m_changed.notify_all();
            }
        }
    } catch (const std::exception& e) {
        // An exception leaving the thread's function would terminate the process, so its text is
        // passed on to Read.
        error = e.what();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_error = error;
    }
    m_changed.notify_all();
}

long DecodeThread::Read(struct archive* reader, void* self, const void** buffer)
{
    auto* thread = static_cast<DecodeThread*>(self);
    std::unique_lock<std::mutex> lock(thread->m_mutex);
    thread->m_changed.wait(lock, [thread] { return !thread->m_blocks.empty() || thread->m_ended; });
    // Blocks decoded before a failure are handed out first; the end or the error shows once the
    // queue is empty.
    if (thread->m_blocks.empty()) {
        if (thread->m_error.empty()) return 0;
        archive_set_error(reader, EIO, "%s", thread->m_error.c_str());
        return ARCHIVE_FATAL;
    }
    // m_current keeps the bytes alive after the unlock, until the next call replaces them.
    thread->m_current = std::move(thread->m_blocks.front());
    thread->m_blocks.pop_front();
    lock.unlock();
    thread->m_changed.notify_all();
    *buffer = thread->m_current.data();
    return static_cast<long>(thread->m_current.size());
}
