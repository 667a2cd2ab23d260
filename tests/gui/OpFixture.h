// Helpers of the operation-dialog tests: answering modal windows from a timer, scripted passwords and folders.
#pragma once

#include "AddChoicePage.h"
#include "AddFilesPage.h"
#include "AddFolderPage.h"
#include "AddOptionsPage.h"
#include "FlatButton.h"
#include "FolderPicker.h"
#include "OperationDlg.h"
#include "PasswordDlg.h"
#include "WizardHost.h"
#include "ShownText.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Calls act once with the first modal window of type T that appears (polled from the event loop).
template <typename T>
void WhenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
            if (QTest::currentTestFailed() && window->isVisible())
                window->done(-99); // a failed check left it open: end it so the test goes on
        }
    });
    timer->start();
}

// The Add wizard's four pages, put into a wizard in the order the program uses.
struct AddWizardPages {
    CAddChoicePage choice;
    CAddFilesPage files;
    CAddFolderPage folder;
    CAddOptionsPage options;

    void AddTo(CDynDialogEx& wizard)
    {
        wizard.AddPage(&choice, CAddChoicePage::kId);
        wizard.AddPage(&files, CAddFilesPage::kId);
        wizard.AddPage(&folder, CAddFolderPage::kId);
        wizard.AddPage(&options, CAddOptionsPage::kId);
    }
};

// Presses Close on any progress dialog that stays open after its run (the cancelled ones).
struct CloseFinishedRuns {
    QTimer timer;
    CloseFinishedRuns()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dlg = qobject_cast<COperationDlg*>(w); dlg && dlg->isVisible() && !dlg->Running() &&
                                                                 ShownText(dlg->CancelButton()->text()) == "Close")
                    dlg->CancelButton()->click();
        });
        timer.start();
    }
};

// Answers the password prompts from a script: an empty optional entry ("\x01") means Cancel.
struct ScriptedPasswords {
    std::deque<std::string> answers;
    std::vector<std::string> askedFor;
    std::vector<std::string> wrongFor; // the questions that said the last password was wrong
    std::function<void(QWidget*)> onAsk; // runs on every question, e.g. to press the dialog's Cancel
    static constexpr const char* cancel = "\x01";

    ScriptedPasswords()
    {
        CPasswordDlg::TestHook() = [this](QWidget* parent, const std::string& name, bool wrong, std::string& password) {
            askedFor.push_back(name);
            if (wrong)
                wrongFor.push_back(name);
            if (onAsk)
                onAsk(parent);
            std::string answer = answers.empty() ? std::string(cancel) : answers.front();
            if (!answers.empty())
                answers.pop_front();
            if (answer == cancel)
                return false;
            password = answer;
            return true;
        };
    }
    ~ScriptedPasswords() { CPasswordDlg::TestHook() = nullptr; }
    ScriptedPasswords(const ScriptedPasswords&) = delete;
    ScriptedPasswords& operator=(const ScriptedPasswords&) = delete;
};

inline bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds file to archive (made when missing) under its own name alone, encrypted by Info-ZIP with password.
inline bool AddEncryptedWithZip(const QString& archive, const QString& file, const QString& password)
{
    return QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-P"),
                                                     password, archive, file}) == 0;
}

// The texts of the messages a scripted seam was shown.
inline std::vector<std::string> Texts(const ScriptedSeam& seam)
{
    std::vector<std::string> texts;
    for (const ScriptedSeam::Message& m : seam.messages)
        texts.push_back(m.text);
    return texts;
}
