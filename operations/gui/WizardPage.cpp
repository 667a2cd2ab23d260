// CWizardPage: page window creation on the palette's base colour and its destruction with the values stored.
#include "WizardPage.h"

#include "WizardSite.h"

#include <QPalette>
#include <QWidget>

CWizardPage::~CWizardPage()
{
    // The host normally destroys the window; a page dropped earlier takes its window with it.
    delete m_window;
}

bool CWizardPage::CreatePage(CWizardSite* site)
{
    if (m_created)
        return true;
    m_site = site;
    m_window = new QWidget(site->PageParent());
    m_window->setObjectName(QStringLiteral("page%1").arg(m_id));
    m_window->setFixedSize(kWidth, kHeight);
    // Pages are filled with the palette's base colour (white in a light theme) under the wizard's picture.
    // Roles rather than fixed colours, so a dark theme or a palette changed while the wizard is open
    // keeps the controls' text readable on the page.
    m_window->setBackgroundRole(QPalette::Base);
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
