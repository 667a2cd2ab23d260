// CWizardPage: page window creation on a white background and its destruction with the values stored.
#include "WizardPage.h"

#include "WizardHost.h"

#include <QPalette>
#include <QWidget>

CWizardPage::~CWizardPage()
{
    // The host normally destroys the window; a page dropped earlier takes its window with it.
    delete m_window;
}

bool CWizardPage::CreatePage(CDynDialogEx* host)
{
    if (m_created)
        return true;
    m_host = host;
    m_window = new QWidget(host);
    m_window->setObjectName(QStringLiteral("page%1").arg(m_id));
    m_window->setFixedSize(kWidth, kHeight);
    // White pages under the host's picture, with black text on every control.
    QPalette palette = m_window->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, Qt::black);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->setEnabled(false);
    m_window->hide();
    BuildPage(m_window);
    m_created = true;
    return true;
}

void CWizardPage::DestroyPage()
{
    if (!m_created)
        return;
    StoreValues();
    delete m_window;
    m_window = nullptr;
    m_created = false;
    m_shown = false;
}

QWidget* CWizardPage::FirstFocus() const
{
    if (!m_window)
        return nullptr;
    for (QWidget* w = m_window->nextInFocusChain(); w != m_window.data() && m_window->isAncestorOf(w);
         w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(m_window) && w->isEnabled())
            return w;
    return nullptr;
}
