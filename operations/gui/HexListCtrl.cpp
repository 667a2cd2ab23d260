// CHexListCtrl: drawing the visible rows only, the byte-boundary selection and the clipboard copy.
#include "HexListCtrl.h"

#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

CHexListCtrl::CHexListCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    const QFontMetrics fm(font);
    // The cells are whole pixels; a fractional glyph advance rounded down would let a line drawn as one
    // string run past its last cell, so each character is drawn in its own cell, rounded up.
    m_cellWidth = std::max(1, int(std::ceil(QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')))));
    m_rowHeight = fm.height() + 2;
    viewport()->setMouseTracking(false);
}

void CHexListCtrl::SetData(const uint8_t* data, size_t length)
{
    m_data = data;
    m_length = length;
    m_offsetDigits = 8;
    for (uint64_t last = length > 0 ? uint64_t(length - 1) : 0; (last >> (4 * m_offsetDigits)) != 0;)
        ++m_offsetDigits;
    m_anchorRow = m_currentRow = 0;
    m_anchorBoundary = 0;
    m_anchorCols[0] = m_anchorCols[1] = m_currentCols[0] = m_currentCols[1] = 0;
    m_dragging = m_upward = false;
    UpdateScrollBars();
    viewport()->update();
}

std::string CHexListCtrl::LineText(size_t row) const
{
    const size_t offset = row * 16;
    const size_t count = offset < m_length ? std::min<size_t>(16, m_length - offset) : 0;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*llX", m_offsetDigits, static_cast<unsigned long long>(offset));
    std::string text = digits;
    text += "  ";
    for (size_t k = 0; k < 16; ++k) {
        char cell[4] = "  ";
        if (k < count)
            std::snprintf(cell, sizeof cell, "%02X", m_data[offset + k]);
        text += cell;
        if (k < 15)
            text += ' ';
        if (k == 7)
            text += ' ';
    }
    text += "  ";
    for (size_t k = 0; k < count; ++k) {
        const uint8_t b = m_data[offset + k];
        text += (b >= 0x20 && b < 0x7F) ? char(b) : '.';
    }
    return text;
}

int CHexListCtrl::BoundaryAt(int x) const
{
    const int cell = std::max(0, x) / m_cellWidth;
    return std::min(kHexCells, (cell + 2) / 3 * 3);
}

void CHexListCtrl::Press(size_t row, int cell)
{
    m_anchorRow = m_currentRow = row;
    m_anchorBoundary = cell;
    m_anchorCols[0] = m_anchorCols[1] = cell;
    m_currentCols[0] = m_currentCols[1] = cell;
    m_upward = false;
    m_dragging = true;
    viewport()->update();
}

void CHexListCtrl::Drag(size_t row, int cell)
{
    if (!m_dragging)
        return;
    m_currentRow = row;
    const int anchor = m_anchorBoundary;
    if (row > m_anchorRow) {
        m_upward = false;
        m_anchorCols[0] = anchor;
        m_anchorCols[1] = kHexCells;
        m_currentCols[0] = 0;
        m_currentCols[1] = cell;
    } else if (row < m_anchorRow) {
        m_upward = true;
        m_anchorCols[0] = 0;
        m_anchorCols[1] = anchor;
        m_currentCols[0] = cell;
        m_currentCols[1] = kHexCells;
    } else {
        m_upward = false;
        m_anchorCols[0] = anchor;
        m_anchorCols[1] = cell;
        m_currentCols[0] = anchor;
        m_currentCols[1] = cell;
    }
    viewport()->update();
}

bool CHexListCtrl::HasSelection() const
{
    return !(m_anchorRow == m_currentRow && m_anchorCols[0] == m_anchorCols[1]);
}

bool CHexListCtrl::RowSelection(size_t row, int& from, int& to) const
{
    const size_t top = std::min(m_anchorRow, m_currentRow);
    const size_t bottom = std::max(m_anchorRow, m_currentRow);
    if (row < top || row > bottom)
        return false;
    if (row != m_anchorRow && row != m_currentRow) {
        from = 0;
        to = kHexCells;
        return true;
    }
    const int* cols = row == m_anchorRow ? m_anchorCols : m_currentCols;
    from = std::min(cols[0], cols[1]);
    to = std::max(cols[0], cols[1]);
    return true;
}

std::string CHexListCtrl::SelectedText() const
{
    std::string text;
    if (!HasSelection())
        return text;
    const size_t top = std::min(m_anchorRow, m_currentRow);
    const size_t bottom = std::max(m_anchorRow, m_currentRow);
    for (size_t row = top; row <= bottom && text.size() < kCopyLimit; ++row) {
        int from = 0, to = 0;
        if (!RowSelection(row, from, to))
            continue;
        for (size_t k = size_t(from / 3); k < size_t(to / 3) && text.size() < kCopyLimit; ++k) {
            const size_t offset = row * 16 + k;
            if (offset >= m_length || m_data[offset] == 0)
                break; // a row's part ends at its first zero byte
            text += char(m_data[offset]);
        }
    }
    return text;
}

void CHexListCtrl::CopySelection() const
{
    QApplication::clipboard()->setText(QString::fromLatin1(SelectedText()));
}

int CHexListCtrl::BytesX(int viewportX) const
{
    return viewportX + horizontalScrollBar()->value() - OffsetCells() * m_cellWidth;
}

long CHexListCtrl::RowAt(int y) const
{
    const long row = verticalScrollBar()->value() + y / m_rowHeight;
    return y < 0 || row >= long(RowCount()) ? -1 : row;
}

void CHexListCtrl::mousePressEvent(QMouseEvent* event)
{
    const int x = BytesX(int(event->position().x()));
    if (event->button() == Qt::LeftButton) {
        viewport()->update();
        const long row = RowAt(int(event->position().y()));
        if (x / m_cellWidth >= kHexCells || row < 0)
            return;
        Press(size_t(row), BoundaryAt(x));
        return;
    }
    if (event->button() == Qt::RightButton && HasSelection()) {
        QMenu menu(this);
        QAction* copy = menu.addAction(QStringLiteral("&Copy"));
        if (menu.exec(event->globalPosition().toPoint()) == copy)
            CopySelection();
    }
}

void CHexListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const int x = BytesX(int(event->position().x()));
    const long row = RowAt(int(event->position().y()));
    if (x / m_cellWidth >= kHexCells || row < 0)
        return;
    Drag(size_t(row), BoundaryAt(x));
    viewport()->repaint();
}

void CHexListCtrl::mouseReleaseEvent(QMouseEvent*)
{
    Release();
}

void CHexListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (HasSelection())
            CopySelection();
        return;
    }
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CHexListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CHexListCtrl::UpdateScrollBars()
{
    const int visibleRows = std::max(1, viewport()->height() / m_rowHeight);
    const long rows = long(RowCount());
    verticalScrollBar()->setRange(0, int(std::min<long>(INT32_MAX, std::max(0L, rows - visibleRows))));
    verticalScrollBar()->setPageStep(visibleRows);
    horizontalScrollBar()->setRange(0, std::max(0, LineCells() * m_cellWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void CHexListCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int scrollX = horizontalScrollBar()->value();
    const int bytesLeft = OffsetCells() * m_cellWidth - scrollX;
    const QColor selection(0, 255, 0);
    const size_t first = size_t(verticalScrollBar()->value());
    for (size_t row = first; row < RowCount(); ++row) {
        const int y = int(row - first) * m_rowHeight;
        if (y > viewport()->height())
            break;
        const QRect rect(0, y, viewport()->width(), m_rowHeight);
        p.fillRect(rect, palette().color(QPalette::Base));
        int from = 0, to = 0;
        if (RowSelection(row, from, to)) {
            // Only over the bytes the row has: the last row's blank cells are not data.
            const int count = int(std::min<size_t>(16, m_length - row * 16));
            auto fill = [&](int cellFrom, int cellTo, int limit) {
                const int left = bytesLeft + std::min(cellFrom, limit) * m_cellWidth;
                const int right = bytesLeft + std::min(cellTo, limit) * m_cellWidth;
                if (right > left)
                    p.fillRect(QRect(left, y, right - left, m_rowHeight), selection);
            };
            const bool whole = from == 0 && to == kHexCells && row != m_anchorRow && row != m_currentRow;
            fill(from, to, count * 3);
            if (whole)
                fill(kCharCell, kCharCell + 16, kCharCell + count);
            else
                fill(kCharCell + from / 3, kCharCell + to / 3, kCharCell + count);
        }
        p.setPen(palette().color(QPalette::Text));
        const std::string line = LineText(row);
        const int baseline = y + (m_rowHeight - fontMetrics().height()) / 2 + fontMetrics().ascent();
        for (size_t cell = 0; cell < line.size(); ++cell) {
            const int x = int(cell) * m_cellWidth - scrollX;
            if (line[cell] != ' ' && x + m_cellWidth > 0 && x < viewport()->width())
                p.drawText(QPoint(x, baseline), QString(QLatin1Char(line[cell])));
        }
    }
}
