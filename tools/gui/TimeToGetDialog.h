// CTimeToGetDialog: the download-time calculator: a file's download times at the table's speeds and at a
// typed speed, and the HTML page of them.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class CFlatButton;
class CUserSeam;
class QLineEdit;
class QTableWidget;

class CTimeToGetDialog : public QDialog {
    Q_OBJECT
public:
    // seam: the messages and the save dialog of Export.
    explicit CTimeToGetDialog(CUserSeam& seam, QWidget* parent = nullptr);

    // Browse (1007): the open-file dialog, then SetFile with the chosen path.
    void Browse();
    // What Browse does with a chosen path: shows it, reads the file's length, fills the size and the table.
    // A file that cannot be read is reported; the size and the table then keep their values.
    void SetFile(const QString& path);
    // Calculate (1004): the time at the typed speed into the result box.
    void Calculate();
    // Export to HTML (1002): the page of the shown path, size text and table, where the save dialog says.
    void ExportHtml();

    // OK checks the speed like Calculate does and stays open on a bad one.
    void accept() override;

    QLineEdit* FileNameEdit() const { return m_fileName; }
    QLineEdit* SizeEdit() const { return m_sizeText; }
    QLineEdit* SpeedEdit() const { return m_speedEdit; }
    QLineEdit* ResultEdit() const { return m_result; }
    QTableWidget* Grid() const { return m_grid; }
    int64_t FileSize() const { return m_fileSize; }

private:
    // Reads the speed box into m_speed; "Please enter an integer." and false when it holds no number.
    bool TransferSpeed();
    int Message(const std::string& text);

    CUserSeam& m_seam;
    int64_t m_fileSize = -1;      // -1 until a file was read
    uint64_t m_speed = 28800;     // bits per second, the last accepted speed

    QLineEdit* m_fileName;
    CFlatButton* m_browse;
    QTableWidget* m_grid;
    QLineEdit* m_sizeText;
    CFlatButton* m_export;
    QLineEdit* m_speedEdit;
    CFlatButton* m_calculate;
    QLineEdit* m_result;
    CFlatButton* m_ok;
};
