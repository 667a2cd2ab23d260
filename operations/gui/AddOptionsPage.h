// CAddOptionsPage: the Add wizard's last page: compression level, full paths, password and its encryption.
#pragma once

#include "AddPageIds.h"
#include "WizardPage.h"

#include <string>

class QCheckBox;
class QComboBox;
class QSlider;

class CAddOptionsPage : public CWizardPage {
public:
    static constexpr int kId = AddPageId::options;

    // Stored when the page's window goes.
    int fullPath = 0;
    int level = 9; // 0-9, or CZipEngine::kLevelUltra when Ultra is checked
    int usePassword = 0;
    // 0: the traditional ZIP encryption; 1: WinZip AES-256 (the engine's SetAesEncryption for the run).
    int aesEncryption = 0;
    // The folder inside the archive the items go into ("" the top), shown on the page.
    std::string intoFolder;

    int OnWizardBack() override;

    QSlider* Slider() const { return m_level; }
    QCheckBox* UltraBox() const { return m_ultra; }
    QComboBox* EncryptionBox() const { return m_encryption; }

protected:
    void BuildPage(QWidget* window) override;
    void StoreValues() override;

private:
    QCheckBox* m_fullPath = nullptr;
    QSlider* m_level = nullptr;
    QCheckBox* m_ultra = nullptr;
    QCheckBox* m_password = nullptr;
    QComboBox* m_encryption = nullptr;
};
