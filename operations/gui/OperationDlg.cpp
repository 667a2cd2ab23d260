// COperationDlg: starts the run, shows its status lines, bar and times, and reports how it ended.
#include "OperationDlg.h"

#include "FlatButton.h"
#include "UserSeam.h"
#include "PasswordDlg.h"
#include "RunAnimation.h"
#include "RunBridge.h"
#include "RunSummary.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// How often the dialog reads the run's start notice, status lines and progress counters.
constexpr int kProgressPollMs = 100;

} // namespace

COperationDlg::COperationDlg(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_animation = new CRunAnimation(this);
    layout->addWidget(m_animation, 0, Qt::AlignHCenter);
    m_action = new QLabel(this);
    m_action->setTextFormat(Qt::PlainText);
    m_folder = new QLabel(this);
    m_folder->setTextFormat(Qt::PlainText);
    layout->addWidget(m_action);
    layout->addWidget(m_folder);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);

    auto* times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral("Elapsed time:"), this), 0, 0);
    m_elapsed = new QLabel(this);
    times->addWidget(m_elapsed, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("Remaining :"), this), 1, 0);
    m_remaining = new QLabel(this);
    times->addWidget(m_remaining, 1, 1);
    times->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(times, 1);
    m_cancel = new CFlatButton(QStringLiteral("&Cancel"), 2, this);
    m_cancel->SetIcons(OpsIcon(172), OpsIcon(172), CFlatButton::iconLeft);
    m_cancel->setDefault(true);
    m_cancel->setMinimumSize(80, 30);
    bottom->addWidget(m_cancel, 0, Qt::AlignBottom);
    layout->addLayout(bottom);
    connect(m_cancel, &QPushButton::clicked, this, &COperationDlg::reject);

    m_progressTimer.setInterval(kProgressPollMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &COperationDlg::PollRun);
    setMinimumWidth(375);
}

COperationDlg::~COperationDlg()
{
    if (!m_worker.joinable())
        return;
    // Normally the worker has posted its end already. If the dialog goes away while it runs, stop it and
    // serve its blocking calls until it is out, so nothing is left using the dialog.
    m_cancelEvent.Signal();
    while (!m_workerEnded.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    m_worker.join();
}

int COperationDlg::exec()
{
    setWindowTitle(QString::fromStdString(m_caption));
    if (!m_started) {
        m_started = true;
        // Started from the event loop of the modal dialog, as the window appears.
        QTimer::singleShot(0, this, &COperationDlg::StartRun);
    }
    return QDialog::exec();
}

void COperationDlg::StartRun()
{
    m_running = true;
    m_cancelEvent.Reset();
    if (!m_request || !m_seam || !m_animation->Open(static_cast<char>(KindOf(*m_request)))) {
        // Without a run the dialog starts nothing further and waits for Close.
        m_running = false;
        m_cancel->setText(QStringLiteral("&Close"));
        return;
    }
    m_animation->Play();
    CRunBridge::Handlers handlers;
    handlers.askPassword = [this](const std::string& n, std::string& p) { return OnAskPassword(n, p); };
    handlers.askEntryPassword = [this](const RunObserver::PasswordQuestion& q, std::string& p) {
        return OnAskEntryPassword(q, p);
    };
    handlers.message = [this](const std::string& text) { OnRunMessage(text); };
    handlers.askReplace = [this](const std::string& name) { return OnAskReplace(name); };
    // Time at a question is the user's, not the run's: the remaining time is estimated without it.
    handlers.userWait = [this](bool waiting) { waiting ? m_clock.BeginUserWait() : m_clock.EndUserWait(); };
    m_bridge = std::make_unique<CRunBridge>(this, std::move(handlers));
    m_seenStarts = m_seenStatus = m_seenProgress = 0;
    m_progressTimer.start();
    m_worker = std::thread([this] {
        RunOutcome outcome = ExecuteRun(*m_request, *m_bridge, m_cancelEvent);
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)]() mutable {
                m_outcome = std::move(outcome);
                OnDone();
            },
            Qt::QueuedConnection);
        m_workerEnded.store(true);
    });
}

bool COperationDlg::OnAskPassword(const std::string& fileName, std::string& password)
{
    PollRun(); // the lines name the entry asked about
    // An add asks for the password to encrypt with; the other runs for one to read with.
    const auto use = KindOf(*m_request) == RunKind::add ? CPasswordDlg::Use::encrypting : CPasswordDlg::Use::reading;
    return CPasswordDlg::Ask(this, fileName, password, use);
}

RunObserver::PasswordAnswer COperationDlg::OnAskEntryPassword(const RunObserver::PasswordQuestion& question,
                                                              std::string& password)
{
    PollRun(); // the lines name the entry asked about
    if (CPasswordDlg::Ask(this, question.fileName, password, CPasswordDlg::Use::reading, question.wrongPassword))
        return RunObserver::PasswordAnswer::given;
    if (question.encryptedLeft == 0)
        return RunObserver::PasswordAnswer::skip;
    const size_t left = question.encryptedLeft;
    const std::string text = "'" + question.fileName + "' is skipped.\n\nSkip the " +
                             (left == 1 ? std::string("other encrypted entry") :
                                          std::to_string(left) + " other encrypted entries") +
                             " as well, without asking for a password?";
    return m_seam->MessageBox(text, {}, CUserSeam::buttonsYesNo, CUserSeam::iconQuestion) == CUserSeam::answerYes
               ? RunObserver::PasswordAnswer::skipAll
               : RunObserver::PasswordAnswer::skip;
}

RunObserver::Replace COperationDlg::OnAskReplace(const std::string& entryName)
{
    PollRun(); // the lines name the file being added
    const std::string question = "The archive already holds '" + entryName + "'.\n\nReplace it with the file being added?";
    switch (m_seam->MessageBox(question, {}, CUserSeam::buttonsYesAllNoCancel, CUserSeam::iconQuestion)) {
    case CUserSeam::answerYes:
        return RunObserver::Replace::yes;
    case CUserSeam::answerYesToAll:
        return RunObserver::Replace::yesToAll;
    case CUserSeam::answerNo:
        return RunObserver::Replace::no;
    default:
        return RunObserver::Replace::cancel;
    }
}

void COperationDlg::OnRunMessage(const std::string& text)
{
    PollRun(); // the window behind the message shows where the run is
    Message(text);
}

int COperationDlg::Message(const std::string& text)
{
    return m_seam->MessageBox(text);
}

void COperationDlg::PollRun()
{
    if (!m_bridge)
        return;
    PickUpStart();
    PickUpStatus();
    if (m_seenStarts != 0)
        PickUpProgress(); // steps before the start notice belong to nothing shown
}

void COperationDlg::PickUpStart()
{
    const uint64_t starts = m_bridge->StartCount();
    if (starts == m_seenStarts)
        return;
    m_seenStarts = starts;
    m_bar->setRange(0, m_bridge->UpperBound());
    m_bar->setValue(0);
    m_clock.Start(); // counts whole seconds, so starting within a tick of the notice is on time
    m_seenProgress = m_bridge->ProgressCountAtStart();
}

void COperationDlg::PickUpStatus()
{
    const uint64_t count = m_bridge->StatusCount();
    if (count == m_seenStatus)
        return;
    m_seenStatus = count;
    m_bridge->LatestStatus(m_actionText, m_folderText);
    m_action->setText(QString::fromStdString(m_actionText));
    m_folder->setText(QString::fromStdString(m_folderText));
}

void COperationDlg::PickUpProgress()
{
    const uint64_t count = m_bridge->ProgressCount();
    if (count == m_seenProgress)
        return; // no step since the last look: the display stands still
    m_seenProgress = count;
    const int percent = m_bridge->LatestPercent();
    m_clock.Update(percent);
    m_elapsed->setText(QString::fromStdString(CProgressTimer::Format(m_clock.Elapsed())));
    m_remaining->setText(QString::fromStdString(CProgressTimer::Format(m_clock.Remaining())));
    m_bar->setValue(qBound(m_bar->minimum(), percent, m_bar->maximum()));
}

void COperationDlg::OnDone()
{
    PollRun(); // the last start, lines and steps before the end
    m_progressTimer.stop();
    m_cancel->setText(QStringLiteral("&Close"));
    m_action->clear();
    m_folder->clear();
    m_running = false;
    m_clock.Stop();
    // The run has returned, so an archive it wrote is whole on disk before any message shows.
    if (!m_quietWhenClean || !m_outcome.AllDone() || !m_outcome.warnings.empty())
        Message(EndMessage(m_outcome));
    if (m_outcome.cancelled) {
        m_animation->Stop();
        return; // stays open, showing the last bar and times, until Close
    }
    accept();
}

void COperationDlg::reject()
{
    if (m_running) {
        m_cancelEvent.Signal();
        return;
    }
    accept();
}

QString COperationDlg::ActionLine() const { return m_action->text(); }
QString COperationDlg::FolderLine() const { return m_folder->text(); }
int COperationDlg::BarValue() const { return m_bar->value(); }
QString COperationDlg::ElapsedText() const { return m_elapsed->text(); }
QString COperationDlg::RemainingText() const { return m_remaining->text(); }
