// CFolderPicker: the folder browser of Extract and folder backup (a title, an initial folder, folders only).
#pragma once

#include <functional>
#include <string>

class QWidget;

class CFolderPicker {
public:
    CFolderPicker(std::string title, std::string initialFolder)
        : m_title(std::move(title)), m_initialFolder(std::move(initialFolder))
    {
    }

    // Shows the browser; true with the chosen folder's path, false (path empty) when cancelled.
    bool Pick(QWidget* parent, std::string& path) const;

    // Tests answer instead of the browser: (title, initial folder) -> path, "" for Cancel.
    using Hook = std::function<std::string(const std::string& title, const std::string& initialFolder)>;
    static Hook& TestHook();

private:
    std::string m_title;
    std::string m_initialFolder;
};
