// CGuiSeam: the user seam of the desktop program, answered with message boxes, file dialogs and the desktop.
// Tests replace the answers through the static hooks, so no modal window ever waits for a person.
#pragma once

#include "UserSeam.h"

#include <QProgressDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

class CGuiSeam : public CUserSeam {
public:
    // The window that owns the boxes and dialogs (may be null).
    void SetOwner(QWidget* owner) { m_owner = owner; }

    int MessageBox(const std::string& text, const std::string& caption = {}, int buttons = buttonsOk,
                   int icon = iconExclamation) override;
    std::string SaveFileDialog(const std::string& title, const std::string& defaultExtension,
                               const std::string& initialName, const std::string& filter) override;

    // An archive's password, through the asker the program installed (the operations' password dialog, which
    // lies above this layer); none installed: nobody is asked.
    bool AskArchivePassword(const std::string& path, bool afterWrong, std::string& password) override;
    using PasswordAsker =
        std::function<bool(QWidget* owner, const std::string& path, bool afterWrong, std::string& password)>;
    static void SetPasswordAsker(PasswordAsker asker);

    // A progress dialog while an open lists a large archive, shown once it has lasted half a second.
    bool OpenProgress(const std::string& path, uint64_t done, uint64_t total) override;

    // An open-type file dialog accepting only existing files; "" when cancelled.
    std::string OpenFileDialog(const std::string& title, const std::string& filter);

    // Test hooks: when set, they answer instead of the real window.
    struct Hooks {
        std::function<int(const std::string& text, const std::string& caption, int buttons, int icon)> messageBox;
        std::function<std::string(const std::string& title, const std::string& filter)> fileDialog;
        std::function<bool(const QUrl& url)> openUrl;
    };
    static Hooks& TestHooks();

    // Opens a URL or a local file with the desktop's handler; false when none took it.
    static bool OpenUrl(const QUrl& url);

    // A message box for callers without a seam object (caption "" = "Kestrune").
    static int ShowMessage(QWidget* owner, const std::string& text, const std::string& caption = {},
                           int buttons = buttonsOk, int icon = iconExclamation);

    // A message box at least as wide as its caption needs, so that a long question in the title bar is not
    // cut (the box sizes itself to its text otherwise).
    static void FitCaption(QMessageBox& box);

    // "Name|pattern|Name|pattern|" -> "Name (pattern);;Name (pattern)" as the Qt dialogs take it.
    static QString QtFilter(const std::string& filter);

private:
    QWidget* m_owner = nullptr;
    std::unique_ptr<QProgressDialog> m_openProgress; // while an open lists a large archive
};
