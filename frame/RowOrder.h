// The order of the contents list's rows under a clicked column: names and texts compared naturally
// ("file2" before "file10", case ignored), sizes, ratios, times and CRCs by value, folders always first.
#pragma once

#include <Qt>

#include <string_view>
#include <vector>

class CContentsModel;

// Below zero, zero or above zero as a sorts before, with or after b: runs of digits by their value,
// letters without regard to case, other bytes as they are.
int NaturalCompare(std::string_view a, std::string_view b);

// The rows' new order for column (a CContentsModel::Column) as positions of the current rows; rows equal
// under the column go by name, and rows of the same name keep their current order.
std::vector<int> SortedRowOrder(const CContentsModel& model, int column, Qt::SortOrder order);
