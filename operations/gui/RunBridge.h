// CRunBridge: the run's observer on the worker thread, handing each report over to the progress dialog's thread.
#pragma once

#include "RunObserver.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class QObject;

// Only what the run must wait for (a password question, a message of its own) is a blocking call into the
// dialog's thread. The start notice, the status lines and progress are left in place for the dialog's short
// timer to pick up: a run of many small entries never waits on the window, and cannot flood it with events.
class CRunBridge : public RunObserver {
public:
    struct Handlers {
        std::function<bool(const std::string& fileName, std::string& password)> askPassword;
        // Reading an encrypted entry; without it the plain question above serves.
        std::function<PasswordAnswer(const PasswordQuestion& question, std::string& password)> askEntryPassword;
        std::function<void(const std::string& text)> message;
        std::function<Replace(const std::string& entryName)> askReplace;
        // Told true before and false after every call the run waits on (a question, a message): the run
        // is waiting on the user then, not working. Optional.
        std::function<void(bool waiting)> userWait;
    };

    // receiver: an object living on the dialog's thread; the handlers run there.
    CRunBridge(QObject* receiver, Handlers handlers);

    void OnStart(int upperBound) override;
    void OnStatus(const std::string& actionLine, const std::string& folderLine) override;
    void OnProgress(int percent) override;
    bool AskPassword(const std::string& fileName, std::string& password) override;
    PasswordAnswer AskEntryPassword(const PasswordQuestion& question, std::string& password) override;
    void ShowMessage(const std::string& text) override;
    Replace AskReplace(const std::string& entryName) override;

    // The latest percentage and how many progress reports came so far (the dialog's timer compares counts).
    int LatestPercent() const { return m_percent.load(std::memory_order_relaxed); }
    uint64_t ProgressCount() const { return m_count.load(std::memory_order_acquire); }

    // How many start notices came, the latest one's upper bound, and the progress count as it came.
    uint64_t StartCount() const { return m_starts.load(std::memory_order_acquire); }
    int UpperBound() const { return m_upperBound.load(std::memory_order_relaxed); }
    uint64_t ProgressCountAtStart() const { return m_countAtStart.load(std::memory_order_relaxed); }

    // How many times the status lines were set; LatestStatus copies the newest pair out.
    uint64_t StatusCount() const { return m_statusCount.load(std::memory_order_acquire); }
    void LatestStatus(std::string& actionLine, std::string& folderLine) const;

private:
    void RunOnReceiver(const std::function<void()>& call);

    QObject* m_receiver;
    Handlers m_handlers;
    std::atomic<int> m_percent{0};
    std::atomic<uint64_t> m_count{0};
    std::atomic<int> m_upperBound{0};
    std::atomic<uint64_t> m_countAtStart{0};
    std::atomic<uint64_t> m_starts{0};
    // Held only to copy two short strings in or out; the dialog's thread takes it once per timer tick.
    mutable std::mutex m_statusLock;
    std::string m_action;
    std::string m_folder;
    std::atomic<uint64_t> m_statusCount{0};
};
