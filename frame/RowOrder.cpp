#include "RowOrder.h"

#include "ContentsModel.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// What a row is sorted by under one column, laid out compactly: a sort compares these and the name and
// text bytes of one arena, never the rows themselves, which lie scattered over the heap (on 100,000 rows
// the cache misses of reaching them were most of the sort's time).
struct SortKey {
    uint32_t nameAt = 0, nameLength = 0;
    uint32_t textAt = 0, textLength = 0; // the cell's text under a text column other than the name
    double value = 0;
    bool folder = false;
    bool hasValue = false; // a folder or an unread row has no size, ratio or CRC
};

bool IsValueColumn(int column)
{
    return column == CContentsModel::colSize || column == CContentsModel::colPacked ||
           column == CContentsModel::colRatio || column == CContentsModel::colCrc ||
           column == CContentsModel::colModified;
}

SortKey KeyOf(const CContentsModel& model, const CContentsModel::Row& row, int column, std::string& arena)
{
    SortKey key;
    key.folder = row.isFolder;
    key.nameAt = uint32_t(arena.size());
    key.nameLength = uint32_t(row.name.size());
    arena += row.name;
    const EntryInfo& info = row.info;
    const bool sized = row.hasInfo && !row.isFolder;
    const bool recorded = sized && info.zipRecord; // packed size and CRC: a ZIP record's alone
    switch (column) {
    case CContentsModel::colType:
    case CContentsModel::colAttributes:
    case CContentsModel::colComments: {
        const std::string text = model.CellText(row, CContentsModel::HeaderText(column)).toStdString();
        key.textAt = uint32_t(arena.size());
        key.textLength = uint32_t(text.size());
        arena += text;
        break;
    }
    case CContentsModel::colSize:
        key.value = double(info.uncompressedSize);
        key.hasValue = sized;
        break;
    case CContentsModel::colPacked:
        key.value = double(info.compressedSize);
        key.hasValue = recorded;
        break;
    case CContentsModel::colRatio:
        key.value = info.uncompressedSize ? double(info.compressedSize) / double(info.uncompressedSize) : 0;
        key.hasValue = recorded;
        break;
    case CContentsModel::colModified:
        key.value = double(info.modTime);
        key.hasValue = row.hasInfo;
        break;
    case CContentsModel::colCrc:
        key.value = double(info.crc);
        key.hasValue = recorded;
        break;
    default:
        break;
    }
    return key;
}

} // namespace

int NaturalCompare(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Leading zeros do not count; then the longer run is the larger number, else the first digit that differs.
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0')
                ++si;
            while (sj < b.size() && b[sj] == '0')
                ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)))
                return c;
            // "7" and "007": equal in value, the shorter run first so the order stays total.
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char ca = Lower(a[i]), cb = Lower(b[j]);
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0; // only case differs: upper case first
}

std::vector<int> SortedRowOrder(const CContentsModel& model, int column, Qt::SortOrder order)
{
    const int count = model.RowCount();
    std::vector<SortKey> keys;
    keys.reserve(size_t(count));
    std::string arena;
    for (int r = 0; r < count; ++r)
        keys.push_back(KeyOf(model, model.RowAt(r), column, arena));
    const auto name = [&arena](const SortKey& k) { return std::string_view(arena).substr(k.nameAt, k.nameLength); };
    const auto text = [&arena](const SortKey& k) { return std::string_view(arena).substr(k.textAt, k.textLength); };
    std::vector<int> rows(static_cast<size_t>(count));
    std::iota(rows.begin(), rows.end(), 0);
    const bool descending = order == Qt::DescendingOrder;
    const bool byValue = IsValueColumn(column);
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
        const SortKey& a = keys[size_t(x)];
        const SortKey& b = keys[size_t(y)];
        if (a.folder != b.folder)
            return a.folder; // folders first, whichever the direction
        int c = 0;
        if (a.hasValue || b.hasValue) {
            if (a.hasValue != b.hasValue)
                c = a.hasValue ? 1 : -1; // no value sorts before any value
            else
                c = a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
        } else if (!byValue) {
            c = column == CContentsModel::colName ? NaturalCompare(name(a), name(b)) : NaturalCompare(text(a), text(b));
        }
        if (c == 0) // ties (and folders under a size column) go by name, always upward
            return NaturalCompare(name(a), name(b)) < 0;
        return descending ? c > 0 : c < 0;
    });
    return rows;
}
