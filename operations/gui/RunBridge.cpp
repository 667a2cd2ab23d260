// CRunBridge: blocking queued calls for what the run must wait for, shared state for what it only reports.
#include "RunBridge.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

CRunBridge::CRunBridge(QObject* receiver, Handlers handlers) : m_receiver(receiver), m_handlers(std::move(handlers))
{
}

// Runs call on the receiver's thread and returns only when it is finished. That wait is what lets
// the callers below pass lambdas that refer to their own locals.
void CRunBridge::RunOnReceiver(const std::function<void()>& call)
{
    // userWait brackets the call on the receiver's thread, so its handler learns when waiting for
    // the user begins and ends.
    const std::function<void()> waited = [this, &call] {
        if (m_handlers.userWait)
            m_handlers.userWait(true);
        call();
        if (m_handlers.userWait)
            m_handlers.userWait(false);
    };
    // Called on the receiver's own thread (a test driving a run directly), a queued call would deadlock.
    if (QThread::currentThread() == m_receiver->thread())
        waited();
    else
        QMetaObject::invokeMethod(m_receiver, waited, Qt::BlockingQueuedConnection);
}

void CRunBridge::OnStart(int upperBound)
{
    m_upperBound.store(upperBound, std::memory_order_relaxed);
    // Remembers the running count, which is not reset between starts, so progress can be measured
    // from this start.
    m_countAtStart.store(m_count.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // Raised last, with release: a reader that acquires the new value also sees the two stores
    // above.
    m_starts.fetch_add(1, std::memory_order_release);
}

void CRunBridge::OnStatus(const std::string& actionLine, const std::string& folderLine)
{
    {
        const std::lock_guard<std::mutex> lock(m_statusLock);
        m_action.assign(actionLine); // assign keeps the buffers: no allocation per entry once they are grown
        m_folder.assign(folderLine);
    }
    // Counted after the lines are stored, so whoever sees the new count finds these lines or later
    // ones.
    m_statusCount.fetch_add(1, std::memory_order_release);
}

// Copies both lines under the lock, so an action is never paired with another status's folder.
void CRunBridge::LatestStatus(std::string& actionLine, std::string& folderLine) const
{
    const std::lock_guard<std::mutex> lock(m_statusLock);
    actionLine = m_action;
    folderLine = m_folder;
}

void CRunBridge::OnProgress(int percent)
{
    m_percent.store(percent, std::memory_order_relaxed);
    // The release publishes the percent stored just before it.
    m_count.fetch_add(1, std::memory_order_release);
}

bool CRunBridge::AskPassword(const std::string& fileName, std::string& password)
{
    bool answered = false;
    RunOnReceiver([&] { answered = m_handlers.askPassword(fileName, password); });
    return answered;
}

// This handler is optional: without it the base class decides, on the calling thread.
RunObserver::PasswordAnswer CRunBridge::AskEntryPassword(const PasswordQuestion& question, std::string& password)
{
    if (!m_handlers.askEntryPassword)
        return RunObserver::AskEntryPassword(question, password);
    PasswordAnswer answer = PasswordAnswer::skip;
    RunOnReceiver([&] { answer = m_handlers.askEntryPassword(question, password); });
    return answer;
}

RunObserver::Replace CRunBridge::AskReplace(const std::string& entryName)
{
    // Starts as cancel, the answer that replaces nothing, until the handler's own is stored.
    Replace answer = Replace::cancel;
    RunOnReceiver([&] { answer = m_handlers.askReplace(entryName); });
    return answer;
}

void CRunBridge::ShowMessage(const std::string& text)
{
    RunOnReceiver([&] { m_handlers.message(text); });
}
