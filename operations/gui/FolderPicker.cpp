// CFolderPicker: Qt's directory dialog, showing and returning file-system folders only.
#include "FolderPicker.h"

#include <QFileDialog>

CFolderPicker::Hook& CFolderPicker::TestHook()
{
    static Hook hook;
    return hook;
}

bool CFolderPicker::Pick(QWidget* parent, std::string& path) const
{
    if (TestHook()) {
        path = TestHook()(m_title, m_initialFolder);
        return !path.empty();
    }
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QString::fromStdString(m_title),
                                          QString::fromStdString(m_initialFolder), QFileDialog::ShowDirsOnly);
    path = chosen.toStdString();
    return !path.empty();
}
