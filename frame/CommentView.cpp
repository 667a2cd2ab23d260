// CCommentView: a plain multi-line editor with the edit commands routed to it.
#include "CommentView.h"

#include "CommandIds.h"

CCommentView::CCommentView(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("CommentView"));
    setLineWrapMode(QPlainTextEdit::NoWrap); // scrolls both ways
    // The editor's signals keep both flags current, so OnUpdateCommand can answer without asking
    // the document. They start false, which fits a new, empty editor.
    connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool on) { m_canUndo = on; });
    connect(this, &QPlainTextEdit::copyAvailable, this, [this](bool on) { m_canCopy = on; });
}

bool CCommentView::OnCommand(int id)
{
    switch (id) {
    case ID_EDIT_UNDO:
        undo();
        return true;
    case ID_EDIT_CUT:
        cut();
        return true;
    case ID_EDIT_COPY:
        copy();
        return true;
    case ID_EDIT_PASTE:
        paste();
        return true;
    // False tells the caller that the id was not handled here.
    default:
        return false;
    }
}

bool CCommentView::OnUpdateCommand(int id, bool& enabled, bool& checked)
{
    // None of these commands is a toggle. For an unknown id, enabled is left as the caller set it.
    checked = false;
    switch (id) {
    case ID_EDIT_UNDO:
        enabled = m_canUndo;
        return true;
    case ID_EDIT_CUT:
        // Copy needs just a selection, but Cut also changes the text, so a read-only comment
        // refuses it.
        enabled = m_canCopy && !isReadOnly();
        return true;
    case ID_EDIT_COPY:
        enabled = m_canCopy;
        return true;
    case ID_EDIT_PASTE:
        enabled = canPaste();
        return true;
    default:
        return false;
    }
}
