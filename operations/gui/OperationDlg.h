// COperationDlg: the modal progress dialog that runs one archive operation on a worker thread.
#pragma once

#include "OperationRun.h"
#include "ProgressTimer.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class CFlatButton;
class CRunAnimation;
class CRunBridge;
class CUserSeam;
class QLabel;
class QProgressBar;

class COperationDlg : public QDialog {
    Q_OBJECT
public:
    explicit COperationDlg(QWidget* parent = nullptr);
    ~COperationDlg() override;

    void SetCaption(const std::string& caption) { m_caption = caption; }
    // A run that does all it was given closes without its end message (a step of a larger command, such
    // as opening an entry, or a file manager's action); one with a failure, a skip, a cancel or a warning
    // still says so.
    void SetQuietWhenClean(bool quiet) { m_quietWhenClean = quiet; }
    // The run to start when the dialog shows, and where its messages go (the document's seam). Without one
    // the dialog starts nothing and waits for Close.
    void SetRun(CUserSeam& seam, RunRequest request)
    {
        m_seam = &seam;
        m_request = std::move(request);
    }

    // Shows the dialog modally; the run starts as it appears and the call returns once the dialog closed.
    int exec() override;

    const RunOutcome& Outcome() const { return m_outcome; }
    bool Running() const { return m_running; }

    // What the dialog shows, for tests.
    QString ActionLine() const;
    QString FolderLine() const;
    int BarValue() const;
    QString ElapsedText() const;
    QString RemainingText() const;
    // The clock leaves the time out of the remaining-time estimate: the run waits on a question.
    bool WaitingOnUser() const { return m_clock.WaitingOnUser(); }
    CFlatButton* CancelButton() const { return m_cancel; }
    CRunAnimation* Animation() const { return m_animation; }

public slots:
    // Cancel, Esc and the close box: while the run goes, ask it to stop (inside the entry in progress,
    // which is dropped); else close.
    void reject() override;

private:
    void StartRun();
    bool OnAskPassword(const std::string& fileName, std::string& password);
    // Reading an encrypted entry: the question says when the last password was wrong, and its Cancel
    // offers to skip the encrypted entries left as well.
    RunObserver::PasswordAnswer OnAskEntryPassword(const RunObserver::PasswordQuestion& question,
                                                   std::string& password);
    // An added file's name is in the archive already: replace it, all such, none of this one, or stop.
    RunObserver::Replace OnAskReplace(const std::string& entryName);
    void OnRunMessage(const std::string& text);
    // The timer's look at what the run left in the bridge: its start notice, status lines and progress.
    void PollRun();
    void PickUpStart();
    void PickUpStatus();
    void PickUpProgress();
    void OnDone();
    int Message(const std::string& text);

    std::string m_caption;
    std::optional<RunRequest> m_request;
    CUserSeam* m_seam = nullptr;
    CProgressTimer m_clock;
    CancelEvent m_cancelEvent;
    std::unique_ptr<CRunBridge> m_bridge;
    std::thread m_worker;
    std::atomic<bool> m_workerEnded{false};
    RunOutcome m_outcome;
    bool m_running = false;
    bool m_quietWhenClean = false;
    bool m_started = false;
    uint64_t m_seenStarts = 0;
    uint64_t m_seenStatus = 0;
    uint64_t m_seenProgress = 0;
    std::string m_actionText; // the lines as last copied out, their buffers reused tick after tick
    std::string m_folderText;
    QTimer m_progressTimer;

    CRunAnimation* m_animation;
    QLabel* m_action;
    QLabel* m_folder;
    QProgressBar* m_bar;
    QLabel* m_elapsed;
    QLabel* m_remaining;
    CFlatButton* m_cancel;
};
