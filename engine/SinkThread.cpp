// SinkThread: a sink on a thread of its own behind a bounded queue (SinkThread.h).
#include "SinkThread.h"

#include <algorithm>

SinkThread::SinkThread(const Sink& sink, size_t pieceSize, size_t buffers)
    : m_sink(sink),
      m_pieceSize(pieceSize),
      m_buffers(std::max<size_t>(buffers, 2)),
      // A buffer is reused only once the piece it held is done: with n buffers, n - 1 may be pending.
      m_bound(m_buffers.size() - 1)
{
    m_thread = std::thread([this] { Run(); });
}

SinkThread::~SinkThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_waiting.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

uint8_t* SinkThread::Space()
{
    std::vector<uint8_t>& buffer = m_buffers[m_next];
    // Allocated on first use, so a short entry costs only the pieces it has.
    if (buffer.empty()) buffer.resize(m_pieceSize);
    return buffer.data();
}

void SinkThread::Put(const uint8_t* p, size_t n)
{
    if (n == 0) return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_failure || m_pending < m_bound; });
        RaiseFailure();
        m_waiting.push_back({p, n});
        ++m_pending;
    }
    m_changed.notify_all();
    if (!m_buffers[m_next].empty() && p == m_buffers[m_next].data()) m_next = (m_next + 1) % m_buffers.size();
}

void SinkThread::Finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_failure || m_pending == 0; });
    RaiseFailure();
}

void SinkThread::RaiseFailure()
{
    if (m_failure) std::rethrow_exception(m_failure);
}

void SinkThread::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop) return;
        const Piece piece = m_waiting.front();
        m_waiting.pop_front();
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_sink(piece.data, piece.size);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --m_pending;
        if (failure) {
            // Nothing goes to the sink after it failed.
            m_failure = failure;
            m_pending -= m_waiting.size();
            m_waiting.clear();
        }
        m_changed.notify_all();
    }
}
