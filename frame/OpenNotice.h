// COpenNotice: what an open has to tell about the archive it opened (the damage it found), said once per
// open: in the status bar's message pane, which keeps it while the archive is shown, and in a message box
// once the window shows the archive.
#pragma once

#include <string>
#include <vector>

class CKestruneDoc;
class QLabel;
class QWidget;

class COpenNotice {
public:
    // Says the document's open notices when they belong to an open not said yet; a sound archive's open puts
    // the pane back to "Ready". The box comes after the caller returns, so the window draws the archive first.
    void Show(CKestruneDoc& doc, QLabel* messagePane, QWidget* owner);

    // The pane's and the box's text: the notices, one to a line.
    static std::string Text(const std::vector<std::string>& notices);

private:
    unsigned m_shownOpen = 0;
};
