// CWizardPage: the base of a wizard page: its window on the base colour, the notifications a page answers, its id.
#pragma once

#include <QPointer>
#include <QWidget>

class CWizardSite;

class CWizardPage {
public:
    virtual ~CWizardPage();

    // Makes the page's window (hidden, disabled) in the site's window and builds its controls.
    bool CreatePage(CWizardSite* site);
    // Stores the controls into the page's fields, then destroys the window.
    void DestroyPage();

    QWidget* Window() const { return m_window; }
    CWizardSite* Site() const { return m_site; }
    int Id() const { return m_id; }
    void SetId(int id) { m_id = id; }
    bool Created() const { return m_created; }
    bool Shown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    // The id of the page whose Next last led here (0 before any): where a page reached from several goes back to.
    int ReachedFrom() const { return m_reachedFrom; }
    void SetReachedFrom(int id) { m_reachedFrom = id; }

    // The notifications, with their defaults. Back and next return a page id, 0 for the neighbour, -1 to stay.
    virtual bool OnCreatePage() { return true; }
    virtual void OnDestroyPage() {}
    virtual bool OnKillActive() { return true; }
    virtual void OnSetActive() {}
    virtual bool OnQueryCancel() { return true; }
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual bool OnWizardFinish() { return true; }
    // Whether the page's input allows Finish now; a page whose answer changes tells its site (FinishStateChanged).
    virtual bool CanFinish() const { return true; }

    // The control that has the focus when the page comes up: by default the first one Tab reaches.
    virtual QWidget* FirstFocus() const;

    // The page size under the host's picture.
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 330;

protected:
    // The page's controls, made in its window.
    virtual void BuildPage(QWidget* window) = 0;
    // Called before the window goes: pages whose input is read after the wizard copy it here.
    virtual void StoreValues() {}

private:
    CWizardSite* m_site = nullptr;
    QPointer<QWidget> m_window; // a child of the site's window: gone with it at the latest
    bool m_created = false;
    bool m_shown = false;
    int m_id = 0;
    int m_reachedFrom = 0;
};
