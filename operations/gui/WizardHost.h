// CDynDialogEx: the wizard host: a picture across the top, one page at a time, back/Next/Cancel/Finish below.
#pragma once

#include "WizardSite.h"

#include <QDialog>

#include <vector>

class CFlatButton;
class CUserSeam;
class CWizardPage;

// The host knows its pages; the pages see it only as their CWizardSite.
class CDynDialogEx : public QDialog, public CWizardSite {
    Q_OBJECT
public:
    enum Result { resultFinish = 12325, resultCancel = 2 };
    enum ButtonId { idBack = 12323, idNext = 12324, idFinish = 12325, idCancel = 2 };

    // seam: where the pages' messages go.
    explicit CDynDialogEx(CUserSeam& seam, QWidget* parent = nullptr);
    ~CDynDialogEx() override;

    // Pages are added before the wizard is shown; the first one added is shown first. Not owned.
    void AddPage(CWizardPage* page, int id);

    // Shows the wizard modally: resultFinish after Finish, resultCancel after Cancel.
    int exec() override;

    CWizardPage* CurrentPage() const;
    CWizardPage* PageById(int id) const;
    CWizardPage* PageAt(size_t position) const;
    CWizardPage* FirstPage() const { return PageAt(0); }
    CWizardPage* LastPage() const { return m_pages.empty() ? nullptr : m_pages.back(); }
    CUserSeam& Seam() override { return m_seam; }

    CFlatButton* Button(int id) const;
    void OnBack();
    void OnNext();
    void OnFinish();
    void OnCancel();
    // A page's CanFinish answer may have changed: Finish follows it.
    void FinishStateChanged() override;

    // The header picture's size; the pages lie below it.
    static constexpr int kPictureWidth = 450;
    static constexpr int kPictureHeight = 100;

public slots:
    void reject() override; // Esc and the close box: the same as Cancel

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartWizard();
    bool ActivatePage(CWizardPage* page);
    CWizardPage* TargetPage(CWizardPage* current, int target, int step) const;
    void PlaceButtons(int width, int height);
    void UpdateDefaultButton();
    // Finish as the page order offers it, and only while every made page allows it.
    void OfferFinish(bool offered);
    void ApplyFinish();
    void OrderTabs(QWidget* pageWindow);
    void ClosePages();
    void End(int result);

    CUserSeam& m_seam;
    std::vector<CWizardPage*> m_pages;
    CFlatButton* m_finish;
    CFlatButton* m_cancel;
    CFlatButton* m_next;
    CFlatButton* m_back;
    bool m_finishOffered = false;
};
