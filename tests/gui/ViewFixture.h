// Helpers of the window-part tests: archives made by Python's zipfile in a temporary folder, a document
// with a scripted user seam, and an operations host that records what the views hand over.
#pragma once

#include "KestruneDoc.h"
#include "OperationsHost.h"
#include "ScriptedSeam.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

// Runs a Python script (zipfile as the peer that makes the fixtures); the script gets the target path.
inline bool MakeArchiveWithPython(const QString& path, const QString& script)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("python3 failed: %s", python.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Every hand-over, in order, as text ("delete <caption> 1,2,3") and the rows given to Properties.
struct RecordingHost : COperationsHost {
    std::vector<std::string> calls;
    std::vector<std::vector<uint32_t>> lists;
    std::vector<CSelectedRow> propertyRows;
    CFolderNode* folder = nullptr;
    bool addRuns = false;

    void RunExtract(CKestruneDoc&, QWidget*, const std::vector<uint32_t>& indexes) override
    {
        calls.push_back("extract");
        lists.push_back(indexes);
    }
    void RunDelete(CKestruneDoc&, QWidget*, const std::string& caption, const std::vector<uint32_t>& indexes) override
    {
        calls.push_back("delete " + caption);
        lists.push_back(indexes);
    }
    bool RunAdd(CKestruneDoc&, QWidget*) override
    {
        calls.push_back("add");
        return addRuns;
    }
    std::function<void(CKestruneDoc&)> onProperties; // e.g. edits a comment as the dialog would
    void RunProperties(CKestruneDoc& doc, QWidget*, const std::vector<CSelectedRow>& rows) override
    {
        if (onProperties)
            onProperties(doc);
        calls.push_back("properties");
        propertyRows = rows;
    }
    void RunFolderProperties(CKestruneDoc&, QWidget*, CFolderNode* node) override
    {
        calls.push_back("folder properties");
        folder = node;
    }
    void RunOpenEntry(CKestruneDoc&, QWidget*, uint32_t index, bool chooseProgram) override
    {
        calls.push_back(chooseProgram ? "open with" : "open");
        lists.push_back({index});
    }
    void RunQuickView(CKestruneDoc&, QWidget*, uint32_t index) override
    {
        calls.push_back("quick view");
        lists.push_back({index});
    }
    std::vector<std::string> ExtractForDrag(CKestruneDoc&, QWidget*, const std::vector<uint32_t>& indexes,
                                            const std::vector<std::string>& rowPaths) override
    {
        calls.push_back("drag");
        lists.push_back(indexes);
        std::vector<std::string> paths;
        for (const std::string& path : rowPaths)
            paths.push_back("/dragged/" + path);
        return paths;
    }
    std::vector<std::string> addedPaths;
    bool AddDropped(CKestruneDoc&, QWidget*, const std::vector<std::string>& paths,
                    const std::string& intoFolder) override
    {
        calls.push_back("add dropped into '" + intoFolder + "'");
        addedPaths = paths;
        return addRuns;
    }
};

// Records the hints the document sends (a reopen shows as hintArchiveChanged).
struct HintRecorder : CDocView {
    CKestruneDoc& doc;
    std::vector<int> hints;
    explicit HintRecorder(CKestruneDoc& d) : doc(d) { doc.AddView(this); }
    ~HintRecorder() override { doc.RemoveView(this); }
    void OnUpdate(CDocView*, int hint, const void*) override { hints.push_back(hint); }
};

inline std::vector<uint32_t> Sorted(std::vector<uint32_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The window-part test classes register themselves; one runner runs them all in one application.
#include <functional>

using ViewTestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<ViewTestFactory>& ViewTestFactories()
{
    static std::vector<ViewTestFactory> factories;
    return factories;
}

template <typename Test>
struct RegisterViewTest {
    RegisterViewTest() { ViewTestFactories().push_back([] { return std::make_unique<Test>(); }); }
};
