// DecodeThread: the decompression of a compressed archive (tar.gz, cpio.xz, ...) on a thread of its own,
// so that reading the format's headers and keeping the entries' data go on beside it, on another processor.
// libarchive's own filters decompress (the stream read as one "raw" entry); the format's reader pulls the
// decompressed blocks through Read, in order, from a short queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct archive;

class DecodeThread {
public:
    // fd: the archive file, read from its start; the thread owns the reading of it until destroyed.
    explicit DecodeThread(int fd);
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    // libarchive's read callback: the next block (valid until the next call), 0 at the end, ARCHIVE_FATAL
    // with the decoder's words set on reader when the stream is damaged.
    static long Read(struct archive* reader, void* self, const void** buffer);
    // Bytes of the file read so far.
    uint64_t Consumed() const { return m_consumed.load(std::memory_order_relaxed); }

private:
    void Run(int fd);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<uint8_t>> m_blocks;
    std::vector<uint8_t> m_current; // the block handed out last
    bool m_ended = false;           // no more blocks will come
    bool m_stop = false;            // the reader is gone: the thread stops
    std::string m_error;            // why the stream ended early; empty when it ended well
    std::atomic<uint64_t> m_consumed{0};
    std::thread m_thread;
};
