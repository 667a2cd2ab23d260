// CPropertiesDialog: the properties of one file, one folder or several rows, with a file's comment editable.
#pragma once

#include <QDialog>
#include <QIcon>

#include <string>

class QLabel;
class QLineEdit;

class CPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPropertiesDialog(QWidget* parent = nullptr);

    // The control of the "Encrypted:" value, shown in every layout.
    static constexpr int kEncryptedId = 1063;

    // Filled in by the caller before exec; the comment is read back after OK.
    std::string caption = "File/Folder(s) Properties";
    std::string name, type, compressedSize, uncompressedSize, ratio, crc, modificationDate, externalAttributes,
        contains, encrypted, comment;
    QIcon icon;
    bool folderLayout = false;
    // The comment is shown but cannot be changed (an archive that is only read).
    bool commentReadOnly = false;

    int exec() override;
    void accept() override;

    // A field's shown text by its control number (1003, 1037, ...), for tests.
    QString FieldText(int id) const;
    bool FieldVisible(int id) const;

private:
    QLabel* Value(int id) const;

    QLabel* m_icon;
    QLineEdit* m_comment;
};
