// CExtractPage: the one page of the Extract wizard: destination folder, full path and overwrite.
#pragma once

#include "WizardPage.h"

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

class CExtractPage : public CWizardPage {
public:
    static constexpr int kId = 1023;

    // The values, stored from the controls when the page's window goes.
    int fullPath = 0;
    std::string destination;
    int overwrite = 0;
    int openWhenDone = 0;
    // Offered in the destination's list (newest first).
    std::vector<std::string> recent;
    // The destinations proposed with full path on and off. While the destination still reads the one
    // proposed for the box's state, switching the box switches it to the other, so that the proposed
    // choices always write into one folder.
    std::string proposedWithPaths;
    std::string proposedFlat;

    // Browse: the folder picker starting from the typed destination; its choice replaces the text.
    void OnBrowse();

    // Finish waits for a destination: an empty one (or only spaces) would extract into the working folder.
    bool CanFinish() const override;

protected:
    void BuildPage(QWidget* window) override;
    void StoreValues() override;

private:
    QCheckBox* m_fullPath = nullptr;
    QLineEdit* m_destination = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QCheckBox* m_openWhenDone = nullptr;
};
