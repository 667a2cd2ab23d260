// Times archive runs the way the window makes them: through the progress dialog (offscreen), its worker
// thread, its timer and its end message, which a silent seam answers at once.
// Usage: kestrune_bench_run test ARCHIVE [--direct]
//        kestrune_bench_run extract ARCHIVE DESTINATION [--direct]
//            prints the seconds to open the archive and run every entry through the dialog; --direct calls
//            the same run on this thread without the dialog, to show what the window itself costs
//        kestrune_bench_run cancel-add ARCHIVE FILE [MS_BEFORE_CANCEL]   (default 1000)
//            adds FILE through the dialog, presses Cancel after the delay and prints the seconds from the
//            press to the end message
#include "FlatButton.h"
#include "KestruneDoc.h"
#include "OperationDlg.h"
#include "UserSeam.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Answers every message box at once (the end message of a run), noting when the last one came.
class SilentSeam : public CUserSeam {
public:
    std::string lastText;
    Clock::time_point lastAt;
    std::function<void()> onMessage;

    int MessageBox(const std::string& text, const std::string&, int, int) override
    {
        lastAt = Clock::now();
        lastText = text;
        if (onMessage)
            onMessage();
        return answerOk;
    }
    std::string SaveFileDialog(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
};

// The run each work asks for, as the window's commands fill it in; everything about the run's parameters
// is here.
RunRequest TestRun(CKestruneDoc& doc)
{
    return TestRequest{.engine = &doc.EngineToChange()};
}

RunRequest ExtractAll(CKestruneDoc& doc, const std::string& destination)
{
    std::vector<uint32_t> all(doc.Engine().GetEntryCount());
    std::iota(all.begin(), all.end(), 0u);
    return ExtractRequest{.engine = &doc.EngineToChange(),
                          .indexes = std::move(all),
                          .destination = destination,
                          .withFolders = true,
                          .overwriteExisting = true};
}

RunRequest AddFile(CKestruneDoc& doc, const std::string& file)
{
    return AddRequest{.engine = &doc.EngineToChange(), .paths = {file}, .level = 9}; // the options page's level
}

int CannotOpen(const std::string& archive, const CKestruneDoc& doc)
{
    std::fprintf(stderr, "cannot open %s: %s\n", archive.c_str(), doc.OpenFailure().c_str());
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: kestrune_bench_run test ARCHIVE [--direct]\n"
                         "       kestrune_bench_run extract ARCHIVE DESTINATION [--direct]\n"
                         "       kestrune_bench_run cancel-add ARCHIVE FILE [MS_BEFORE_CANCEL]\n");
    return 2;
}

// Reports nothing: the run called directly.
class QuietObserver : public RunObserver {
public:
    void OnStart(int) override {}
    void OnStatus(const std::string&, const std::string&) override {}
    void OnProgress(int) override {}
    bool AskPassword(const std::string&, std::string&) override { return false; }
    void ShowMessage(const std::string&) override {}
};

// Opens the archive and runs every entry through the dialog (or directly); the time covers both, as
// kestrune-cli's does.
int TimeRun(const std::string& work, const std::string& archive, const std::string& destination, bool direct)
{
    SilentSeam seam;
    CKestruneDoc doc(seam);
    const auto start = Clock::now();
    if (!doc.OpenArchive(archive))
        return CannotOpen(archive, doc);
    const auto opened = Clock::now();
    COperationDlg dlg;
    const RunRequest request = work == "test" ? TestRun(doc) : ExtractAll(doc, destination);
    dlg.SetCaption(work == "test" ? "Testing ..." : "Extracting Files/folders");
    dlg.SetRun(seam, request);
    RunOutcome outcome;
    if (direct) {
        QuietObserver observer;
        CancelEvent cancel;
        outcome = ExecuteRun(request, observer, cancel);
    } else {
        dlg.exec();
        outcome = dlg.Outcome();
    }
    const auto end = Clock::now();
    if (!outcome.AllDone()) {
        std::fprintf(stderr, "the run did %zu of %zu entries: %s\n", outcome.counts.done, outcome.counts.Total(),
                     seam.lastText.c_str());
        return 1;
    }
    std::printf("%.3f s to open and %s %u entries %s (open %.3f s, run %.3f s)\n", Seconds(start, end),
                work.c_str(), doc.Engine().GetEntryCount(), direct ? "directly" : "through the dialog",
                Seconds(start, opened), Seconds(opened, end));
    return 0;
}

// Presses Cancel while the add goes; the latency runs from the press to the end message.
int TimeCancel(const std::string& archive, const std::string& file, int delayMs)
{
    SilentSeam seam;
    CKestruneDoc doc(seam);
    if (!doc.OpenArchive(archive))
        return CannotOpen(archive, doc);
    COperationDlg dlg;
    dlg.SetCaption("Adding Files/folders ...");
    dlg.SetRun(seam, AddFile(doc, file));
    Clock::time_point pressed;
    bool pressedWhileRunning = false;
    QTimer::singleShot(delayMs, &dlg, [&] {
        pressedWhileRunning = dlg.Running();
        pressed = Clock::now();
        dlg.CancelButton()->click();
    });
    // A cancelled run's dialog stays open until Close.
    seam.onMessage = [&] { QTimer::singleShot(0, &dlg, [&] { dlg.CancelButton()->click(); }); };
    dlg.exec();
    if (!pressedWhileRunning || !dlg.Outcome().cancelled) {
        std::fprintf(stderr, "the add was over before Cancel: %s\n", seam.lastText.c_str());
        return 1;
    }
    std::printf("%.3f s from Cancel to the end message\n", Seconds(pressed, seam.lastAt));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string work = argc > 1 ? argv[1] : "";
    const bool direct = argc > 1 && std::string(argv[argc - 1]) == "--direct";
    const int given = argc - (direct ? 1 : 0);
    if (work == "test" && given == 3)
        return TimeRun(work, argv[2], {}, direct);
    if (work == "extract" && given == 4)
        return TimeRun(work, argv[2], argv[3], direct);
    if (work == "cancel-add" && (argc == 4 || argc == 5))
        return TimeCancel(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 1000);
    return Usage();
}
