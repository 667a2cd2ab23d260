// CCommentView: the editor of the archive comment; takes the edit commands while it is the active view.
#pragma once

#include "CommandTarget.h"

#include <QPlainTextEdit>

class CCommentView : public QPlainTextEdit, public CCommandTarget {
    Q_OBJECT
public:
    explicit CCommentView(QWidget* parent = nullptr);

    // Undo, Cut, Copy and Paste (57643, 57635, 57634, 57637).
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, bool& enabled, bool& checked) override;

private:
    bool m_canUndo = false;
    bool m_canCopy = false;
};
