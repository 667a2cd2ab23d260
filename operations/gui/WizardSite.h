// CWizardSite: what a wizard page sees of the wizard that shows it. The host implements it; a page knows no more.
#pragma once

class CUserSeam;
class QWidget;

class CWizardSite {
public:
    // pageParent: the window the pages' own windows are made in.
    explicit CWizardSite(QWidget* pageParent) : m_pageParent(pageParent) {}

    QWidget* PageParent() const { return m_pageParent; }
    // Where a page's messages go.
    virtual CUserSeam& Seam() = 0;
    // A page's CanFinish answer may have changed: the Finish button follows it.
    virtual void FinishStateChanged() = 0;

protected:
    ~CWizardSite() = default;

private:
    QWidget* m_pageParent;
};
