// CRunBridge: blocking queued calls for what the run must wait for, atomics for progress.
#include "RunBridge.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

CRunBridge::CRunBridge(QObject* receiver, Handlers handlers) : m_receiver(receiver), m_handlers(std::move(handlers))
{
}

void CRunBridge::RunOnReceiver(const std::function<void()>& call)
{
    // Called on the receiver's own thread (a test driving a run directly), a queued call would deadlock.
    if (QThread::currentThread() == m_receiver->thread())
        call();
    else
        QMetaObject::invokeMethod(m_receiver, call, Qt::BlockingQueuedConnection);
}

void CRunBridge::OnStart(int upperBound)
{
    RunOnReceiver([&] { m_handlers.start(upperBound); });
}

void CRunBridge::OnStatus(const std::string& actionLine, const std::string& folderLine)
{
    RunOnReceiver([&] { m_handlers.status(actionLine, folderLine); });
}

void CRunBridge::OnProgress(int percent)
{
    m_percent.store(percent, std::memory_order_relaxed);
    m_count.fetch_add(1, std::memory_order_release);
}

bool CRunBridge::AskPassword(const std::string& fileName, std::string& password)
{
    bool answered = false;
    RunOnReceiver([&] { answered = m_handlers.askPassword(fileName, password); });
    return answered;
}

void CRunBridge::ShowMessage(const std::string& text)
{
    RunOnReceiver([&] { m_handlers.message(text); });
}
