// SinkThread: hands decoded pieces to a sink that runs on a thread of its own, so the sink (writing a file)
// works on one piece while the next is being made. The sink is called in order, one piece at a time; what
// it raises is raised again on the caller's thread by the next Put or Finish, and no piece goes to the sink
// after that. Memory stays bounded: at most `buffers - 1` pieces wait at any time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SinkThread {
public:
    using Sink = std::function<void(const uint8_t*, size_t)>;

    // pieceSize: the size of the buffers Space hands out; buffers: how many (at least 2).
    SinkThread(const Sink& sink, size_t pieceSize, size_t buffers);
    // Waits for the piece the sink is working on; the pieces still waiting are dropped.
    ~SinkThread();
    SinkThread(const SinkThread&) = delete;
    SinkThread& operator=(const SinkThread&) = delete;

    // The buffer the next piece may be made in (pieceSize bytes): free until it is handed on with Put.
    uint8_t* Space();
    size_t PieceSize() const { return m_pieceSize; }
    // Hands a piece on: one made in Space(), or memory the caller keeps unchanged until Finish returns.
    // Waits while the sink is behind by the bound; raises what the sink raised.
    void Put(const uint8_t* p, size_t n);
    // Waits until the sink has had every piece; raises what it raised (again at each call).
    void Finish();

private:
    struct Piece {
        const uint8_t* data;
        size_t size;
    };
    void Run();
    void RaiseFailure(); // with m_mutex held

    const Sink& m_sink;
    const size_t m_pieceSize;
    std::vector<std::vector<uint8_t>> m_buffers;
    size_t m_next = 0; // the buffer Space hands out
    const size_t m_bound;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_waiting;
    size_t m_pending = 0; // handed on and not yet done with: waiting, or with the sink
    bool m_stop = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
