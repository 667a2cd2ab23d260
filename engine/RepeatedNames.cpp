// CZipEngine::GetRepeatedNames and NumberedName: telling apart the copies of a name an archive holds twice.
#include "ZipEngine.h"

#include "OpenArchive.h"

#include <algorithm>
#include <functional>

std::vector<CZipEngine::RepeatedName> CZipEngine::GetRepeatedNames() const
{
    std::vector<RepeatedName> out;
    if (!m_state) return out;
    const auto& records = m_state->cd.records;
    // Hashes sorted, not a map of names: a million entries cost 16 bytes each for a moment.
    std::vector<std::pair<size_t, uint32_t>> hashes;
    hashes.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].Name().empty() || records[i].Name().back() != '/')
            hashes.emplace_back(std::hash<std::string_view>{}(records[i].Name()), static_cast<uint32_t>(i));
    std::sort(hashes.begin(), hashes.end());
    for (size_t from = 0; from < hashes.size();) {
        size_t to = from + 1;
        while (to < hashes.size() && hashes[to].first == hashes[from].first) ++to;
        // Within one hash, each name's copies in index order (a crafted archive may hold one name a
        // million times: sorted, not compared pairwise).
        if (to - from > 1) {
            std::vector<uint32_t> group;
            for (size_t a = from; a < to; ++a) group.push_back(hashes[a].second);
            std::sort(group.begin(), group.end(), [&](uint32_t x, uint32_t y) {
                const int order = records[x].Name().compare(records[y].Name());
                return order != 0 ? order < 0 : x < y;
            });
            uint32_t number = 1;
            for (size_t k = 1; k < group.size(); ++k) {
                number = records[group[k]].Name() == records[group[k - 1]].Name() ? number + 1 : 1;
                if (number > 1) out.push_back({group[k], number});
            }
        }
        from = to;
    }
    std::sort(out.begin(), out.end(), [](const RepeatedName& x, const RepeatedName& y) { return x.index < y.index; });
    return out;
}

std::string CZipEngine::NumberedName(const std::string& name, uint32_t number)
{
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= base) dot = name.size(); // no extension, or a leading-dot name
    return name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
}
