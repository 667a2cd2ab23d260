// CDynDialogEx: page activation, the button-state rules of back/Next/Finish/Cancel, and closing the pages.
#include "WizardHost.h"

#include "FlatButton.h"
#include "WizardPage.h"

#include <QPainter>
#include <QSvgRenderer>

#include <iterator>

namespace {

// Client size the buttons are placed for after every page change.
constexpr int kClientWidth = 450;
constexpr int kClientHeight = 485;

} // namespace

CDynDialogEx::CDynDialogEx(CUserSeam& seam, QWidget* parent) : QDialog(parent), CWizardSite(this), m_seam(seam)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Each button's name is its shown text; the text carries the "&" of its Alt+letter key.
    auto make = [this](const char* name, const char* text, int id, int normal, int hover,
                       CFlatButton::IconSide side) {
        auto* button = new CFlatButton(QString::fromLatin1(text), id, this);
        button->setObjectName(QString::fromLatin1(name));
        button->SetIcons(OpsIcon(normal), OpsIcon(hover), side);
        // Push buttons in a QDialog are auto-default, so the focused one would take Enter; with
        // this off, UpdateDefaultButton alone decides.
        button->setAutoDefault(false);
        button->resize(80, 30);
        return button;
    };
    m_finish = make("Finish", "&Finish", idFinish, 169, 168, CFlatButton::iconRight);
    m_cancel = make("Cancel", "&Cancel", idCancel, 163, 162, CFlatButton::iconLeft);
    m_next = make("Next", "&Next", idNext, 164, 165, CFlatButton::iconRight);
    m_back = make("back", "&back", idBack, 166, 167, CFlatButton::iconLeft);
    connect(m_finish, &QPushButton::clicked, this, &CDynDialogEx::OnFinish);
    connect(m_cancel, &QPushButton::clicked, this, &CDynDialogEx::OnCancel);
    connect(m_next, &QPushButton::clicked, this, &CDynDialogEx::OnNext);
    connect(m_back, &QPushButton::clicked, this, &CDynDialogEx::OnBack);
    resize(kClientWidth, kClientHeight);
    PlaceButtons(kClientWidth, kClientHeight);
}

CDynDialogEx::~CDynDialogEx()
{
    // The child windows go only in the base destructors, after this body, so pages still open
    // store their values here. The pages must outlive the host.
    ClosePages();
}

// The order of calls decides which pages are neighbours. Ids should be unique, as PageById returns
// the first match, and neither 0 nor -1, which mean something else in a page's answer.
void CDynDialogEx::AddPage(CWizardPage* page, int id)
{
    page->SetId(id);
    m_pages.push_back(page);
}

int CDynDialogEx::exec()
{
    StartWizard();
    return QDialog::exec();
}

// Found by the page's own flag; ActivatePage clears the old page's flag before it sets the new
// one. Null before the start and once the pages are destroyed.
CWizardPage* CDynDialogEx::CurrentPage() const
{
    for (CWizardPage* page : m_pages)
        if (page->Shown())
            return page;
    return nullptr;
}

CWizardPage* CDynDialogEx::PageById(int id) const
{
    for (CWizardPage* page : m_pages)
        if (page->Id() == id)
            return page;
    return nullptr;
}

CWizardPage* CDynDialogEx::PageAt(size_t position) const
{
    return position < m_pages.size() ? m_pages[position] : nullptr;
}

CFlatButton* CDynDialogEx::Button(int id) const
{
    switch (id) {
    case idBack:
        return m_back;
    case idNext:
        return m_next;
    case idFinish:
        return m_finish;
    case idCancel:
        return m_cancel;
    default:
        return nullptr;
    }
}

void CDynDialogEx::StartWizard()
{
    if (CWizardPage* current = CurrentPage()) {
        current->OnKillActive();
        current->Window()->hide();
        current->SetShown(false);
    }
    m_back->setEnabled(false);
    // A single page has Finish offered at once and Next off; with three, Next is on and Finish
    // waits for the last page.
    const bool single = m_pages.size() < 2;
    OfferFinish(single);
    m_next->setEnabled(!single);
    UpdateDefaultButton();
    PlaceButtons(kClientWidth, kClientHeight);
    if (!m_pages.empty())
        ActivatePage(m_pages.front());
}

// On false the old page stays shown, and OnBack and OnNext leave the buttons alone. The new page
// is made before the old one is asked to let go.
bool CDynDialogEx::ActivatePage(CWizardPage* page)
{
    if (!page->Created()) {
        if (!page->CreatePage(this))
            return false;
        if (!page->OnCreatePage())
            return false;
    }
    if (CWizardPage* current = CurrentPage()) {
        if (!current->OnKillActive())
            return false;
        current->Window()->hide();
        current->Window()->setEnabled(false);
        current->SetShown(false);
    }
    QWidget* window = page->Window();
    window->move(0, kPictureHeight);
    window->setEnabled(true);
    window->show();
    window->repaint();
    // Neither page is marked as shown during this call: CurrentPage gives null, so OnNext or
    // OnBack called from here would do nothing.
    page->OnSetActive();
    page->SetShown(true);
    ApplyFinish();
    UpdateDefaultButton();
    OrderTabs(window);
    if (QWidget* first = page->FirstFocus())
        first->setFocus(Qt::TabFocusReason);
    return true;
}

// With pages 10, 20, 30 and 20 current, target 0 gives 30 for step +1 and 10 for step -1, while
// target 10 gives page 10 whatever the step. Null, for an unknown id or past either end, makes the
// callers stay.
CWizardPage* CDynDialogEx::TargetPage(CWizardPage* current, int target, int step) const
{
    // A page's answer names the page to go to; 0 means the neighbour in the order of AddPage.
    if (target != 0)
        return PageById(target);
    const auto it = std::find(m_pages.begin(), m_pages.end(), current);
    if (it == m_pages.end())
        return nullptr;
    if (step < 0)
        return it != m_pages.begin() ? *(it - 1) : nullptr;
    return it + 1 < m_pages.end() ? *(it + 1) : nullptr;
}

void CDynDialogEx::OnBack()
{
    CWizardPage* current = CurrentPage();
    if (!current)
        return;
    const int target = current->OnWizardBack();
    if (target == -1)
        return;
    CWizardPage* page = TargetPage(current, target, -1);
    if (!page || !ActivatePage(page))
        return;
    // Only the first page withdraws Finish: once the last page has been reached, Finish stays
    // offered on the pages between.
    if (page == FirstPage()) {
        m_back->setEnabled(false);
        OfferFinish(false);
    }
    m_next->setEnabled(true);
    UpdateDefaultButton();
    PlaceButtons(kClientWidth, kClientHeight);
}

void CDynDialogEx::OnNext()
{
    CWizardPage* current = CurrentPage();
    if (!current)
        return;
    const int target = current->OnWizardNext();
    if (target == -1)
        return;
    CWizardPage* page = TargetPage(current, target, +1);
    if (!page || !ActivatePage(page))
        return;
    // Set only after the move succeeded, so a refused one keeps the earlier record. The page's
    // OnSetActive has already run and saw the old value.
    page->SetReachedFrom(current->Id());
    if (page == LastPage()) {
        m_next->setEnabled(false);
        OfferFinish(true);
    }
    m_back->setEnabled(true);
    UpdateDefaultButton();
    PlaceButtons(kClientWidth, kClientHeight);
}

void CDynDialogEx::OfferFinish(bool offered)
{
    m_finishOffered = offered;
    ApplyFinish();
}

// Finish needs both the offer and a yes from each page made so far; a page not yet visited has no
// say.
void CDynDialogEx::ApplyFinish()
{
    bool allowed = m_finishOffered;
    for (CWizardPage* page : m_pages)
        if (page->Created() && !page->CanFinish())
            allowed = false;
    m_finish->setEnabled(allowed);
}

void CDynDialogEx::FinishStateChanged()
{
    ApplyFinish();
    UpdateDefaultButton();
}

void CDynDialogEx::OnFinish()
{
    if (!m_finish->isEnabled())
        return; // a page's input does not allow it yet
    if (CWizardPage* current = CurrentPage(); current && !current->OnKillActive())
        return;
    // A refusal keeps the wizard open, though earlier pages have already answered. They are asked
    // again at the next Finish, so OnWizardFinish must bear repeated calls.
    for (CWizardPage* page : m_pages)
        if (page->Created() && !page->OnWizardFinish())
            return;
    End(resultFinish);
}

// Cancelling also goes through ClosePages, which stores the pages' values, so the caller must
// check the result before using them.
void CDynDialogEx::OnCancel()
{
    for (CWizardPage* page : m_pages)
        if (page->Created() && !page->OnQueryCancel())
            return;
    End(resultCancel);
}

void CDynDialogEx::reject()
{
    OnCancel();
}

void CDynDialogEx::End(int result)
{
    // The pages store their values as their windows go, so the caller reads them after the wizard returns.
    ClosePages();
    // Neither result equals QDialog::Accepted (1) or Rejected (0); callers compare with the Result
    // values.
    done(result);
}

// Runs from End and again from the destructor; the Created check skips pages already closed. A
// page whose OnKillActive refuses keeps its window and is asked again in the second run.
void CDynDialogEx::ClosePages()
{
    for (CWizardPage* page : m_pages) {
        if (!page->Created() || !page->OnKillActive())
            continue;
        page->OnDestroyPage();
        page->DestroyPage();
    }
}

void CDynDialogEx::OrderTabs(QWidget* pageWindow)
{
    // Reading order: the page's controls, then the button row left to right (Cancel, back, Next, Finish).
    QWidget* last = nullptr;
    for (QWidget* w = pageWindow->nextInFocusChain(); w != pageWindow && pageWindow->isAncestorOf(w);
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            last = w;
    // Linked pairwise, so the buttons move behind the controls of each newly shown page. Only the
    // first entry can be null, when the page has nothing Tab can reach.
    QWidget* order[] = {last, m_cancel, m_back, m_next, m_finish};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        if (order[i])
            setTabOrder(order[i], order[i + 1]);
}

void CDynDialogEx::UpdateDefaultButton()
{
    // Enter goes forward: Next while there is a next page, else Finish.
    const bool next = m_next->isEnabled();
    m_next->setDefault(next);
    // When Next is off and a page forbids Finish, neither is the default.
    m_finish->setDefault(!next && m_finish->isEnabled());
}

// At 450 x 485 the row starts at y = 435, 5 below the page's end (100 + 330), with back at x =
// 180, Next at 270 and Finish at 360.
void CDynDialogEx::PlaceButtons(int width, int height)
{
    const int top = height - 50;
    m_finish->setGeometry(width - 90, top, 80, 30);
    m_next->setGeometry(width - 180, top, 80, 30);
    m_back->setGeometry(width - 270, top, 80, 30);
    m_cancel->setGeometry(0, top, 80, 30);
}

void CDynDialogEx::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceButtons(width(), height());
}

void CDynDialogEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QSvgRenderer picture(QStringLiteral(":/res/ops-dialogs/160.svg"));
    picture.render(&p, QRectF(0, 0, kPictureWidth, kPictureHeight));
}
