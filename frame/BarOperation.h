// CBarOperation: the operations bar: three groups of large buttons ("Folders", "Files", "Archive") that
// send command ids; it handles the favourites commands itself and passes the five actions to the
// contents list.
#pragma once

#include "CommandTarget.h"
#include "KestruneDoc.h"

#include <QToolBox>

#include <vector>

class CFavouritesHost;
class QToolButton;

class CBarOperation : public QToolBox, public CDocView, public CCommandTarget {
    Q_OBJECT
public:
    CBarOperation(CKestruneDoc& doc, QWidget* parent = nullptr);
    ~CBarOperation() override;

    void OnUpdate(CDocView* sender, int hint, const void* hintObject) override;
    bool OnCommand(int id) override;

    void SetFavouritesHost(CFavouritesHost* host) { m_favourites = host; }

    // The buttons of one group (0 "Folders", 1 "Files", 2 "Archive"), top to bottom.
    const std::vector<QToolButton*>& Buttons(int group) const { return m_buttons[group]; }
    // One 32 x 32 image of the bar's strip (index 0 at the left), at 1x and 2x.
    static QIcon StripImage(int index);

signals:
    // A button was clicked; the frame runs its dispatcher (enabling rule, then the active view first).
    void commandRequested(int id);

public:
    // Drops tool-tip events of the buttons: the bar shows no tool tips.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CKestruneDoc& m_doc;
    CFavouritesHost* m_favourites = nullptr;
    std::vector<QToolButton*> m_buttons[3];
};
