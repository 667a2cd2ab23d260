// CEntryLoader: the worker, the callback binding around it and the failure handed back to the caller.
#include "EntryLoader.h"

#include "ZipEngine.h"

#include <algorithm>
#include <utility>

CEntryLoader::~CEntryLoader()
{
    if (!m_worker.joinable())
        return;
    Cancel();
    try {
        Join();
    } catch (...) {
        // The abort it was asked for, or a failure nobody waits to hear of any more.
    }
}

void CEntryLoader::Start(std::function<void()> job, std::function<void()> ended)
{
    m_engine.RegisterCallback(this, cbExtract);
    m_worker = std::thread([this, job = std::move(job), ended = std::move(ended)] {
        try {
            job();
        } catch (...) {
            m_failure = std::current_exception();
        }
        m_ended.store(true);
        if (ended)
            ended();
    });
}

void CEntryLoader::Join()
{
    if (m_worker.joinable()) {
        m_worker.join();
        m_engine.RegisterCallback(nullptr, cbExtract);
    }
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

int CEntryLoader::Permille() const
{
    const uint64_t total = m_total.load();
    return total == 0 ? 0 : int(std::min<uint64_t>(1000, m_done.load() * 1000 / total));
}

bool CEntryLoader::OnProgress(uint64_t step)
{
    m_done.fetch_add(step);
    return !m_cancel.load();
}

void CEntryLoader::SetTotal(uint64_t total)
{
    ProgressCallback::SetTotal(total);
    m_done.store(0);
    m_total.store(total);
}
