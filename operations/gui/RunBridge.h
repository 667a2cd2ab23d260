// CRunBridge: the run's observer on the worker thread, handing each report over to the progress dialog's thread.
#pragma once

#include "RunObserver.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class QObject;

// Questions, status lines and the start notice are blocking calls into the dialog's thread, so they are in
// place before the item's work goes on. Progress only stores the latest percentage in atomics, which the
// dialog reads on a short timer: a fast run cannot flood the window with one event per engine step.
class CRunBridge : public RunObserver {
public:
    struct Handlers {
        std::function<void(int upperBound)> start;
        std::function<void(const std::string& action, const std::string& folder)> status;
        std::function<bool(const std::string& fileName, std::string& password)> askPassword;
        std::function<void(const std::string& text)> message;
    };

    // receiver: an object living on the dialog's thread; the handlers run there.
    CRunBridge(QObject* receiver, Handlers handlers);

    void OnStart(int upperBound) override;
    void OnStatus(const std::string& actionLine, const std::string& folderLine) override;
    void OnProgress(int percent) override;
    bool AskPassword(const std::string& fileName, std::string& password) override;
    void ShowMessage(const std::string& text) override;

    // The latest percentage and how many progress reports came so far (the dialog's timer compares counts).
    int LatestPercent() const { return m_percent.load(std::memory_order_relaxed); }
    uint64_t ProgressCount() const { return m_count.load(std::memory_order_acquire); }

private:
    void RunOnReceiver(const std::function<void()>& call);

    QObject* m_receiver;
    Handlers m_handlers;
    std::atomic<int> m_percent{0};
    std::atomic<uint64_t> m_count{0};
};
