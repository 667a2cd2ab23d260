// CHexListCtrl: a virtual list of 16 bytes a row, after the row's offset, in hex and as characters, with mouse
// selection and copy.
#pragma once

#include <QAbstractScrollArea>

#include <cstddef>
#include <cstdint>
#include <string>

class CHexListCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CHexListCtrl(QWidget* parent = nullptr);

    // The bytes shown (not owned); resets the selection.
    void SetData(const uint8_t* data, size_t length);
    size_t RowCount() const { return (m_length + 15) / 16; }

    // A row's text: the offset of its first byte in hex (OffsetCells() - 2 digits) and two blanks, 16 bytes
    // as "%02X" with a double blank after the eighth, two blanks, 16 characters. The last row shows only the
    // bytes there are; its characters stay in their column.
    std::string LineText(size_t row) const;
    // Cells of the offset column with its two blanks: 8 digits, more for data beyond 4 GiB.
    int OffsetCells() const { return m_offsetDigits + 2; }
    int LineCells() const { return OffsetCells() + kBytesCells; }

    // Selection, as boundaries in the byte cells right of the offset column (multiples of 3 from 0 to 48).
    void Press(size_t row, int cell);
    void Drag(size_t row, int cell);
    void Release() { m_dragging = false; }
    bool HasSelection() const;
    // The selected bytes as copy puts them on the clipboard: in file order, each row's part ending at its
    // first zero byte, at most 999 bytes.
    std::string SelectedText() const;
    void CopySelection() const;

    // Cell and row sizes, taken from the fixed-pitch font.
    int CellWidth() const { return m_cellWidth; }
    int RowHeight() const { return m_rowHeight; }
    // The byte boundary at or right of a pixel position from the first byte's cell (0 within that cell).
    int BoundaryAt(int x) const;

    static constexpr int kBytesCells = 66;                // the bytes and their characters
    static constexpr int kLineCells = 10 + kBytesCells;   // a whole line with the usual 8-digit offsets
    static constexpr int kHexCells = 48;
    static constexpr int kCharCell = 50;
    static constexpr size_t kCopyLimit = 999;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Arrows and page keys scroll (the scroll area's own); Home and End go to either end; the copy key copies.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The selected cell range [from, to] of a row in the hex cells; false when the row holds none.
    bool RowSelection(size_t row, int& from, int& to) const;
    void UpdateScrollBars();
    long RowAt(int y) const;
    // A pixel position of the viewport as x from the first byte's cell.
    int BytesX(int viewportX) const;

    const uint8_t* m_data = nullptr;
    size_t m_length = 0;
    int m_offsetDigits = 8;
    int m_cellWidth = 8;
    int m_rowHeight = 14;
    size_t m_anchorRow = 0, m_currentRow = 0;
    int m_anchorBoundary = 0; // where the press put the selection's start in the anchor row
    int m_anchorCols[2] = {0, 0};
    int m_currentCols[2] = {0, 0};
    bool m_dragging = false;
    bool m_upward = false;
};
