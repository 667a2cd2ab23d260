// CZipEngine::GetRepeatedNames, NumberRepeats and NumberedName: telling apart the copies of a name an archive
// holds twice, under numbered names no other entry has.
#include "ZipEngine.h"

#include "OpenArchive.h"
#include "OtherFormat.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace {

std::string_view WithoutSlash(std::string_view name)
{
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    return name;
}

} // namespace

std::vector<CZipEngine::RepeatedName> CZipEngine::NumberRepeats(const std::vector<std::string_view>& names)
{
    std::vector<RepeatedName> out;
    // Hashes sorted, not a map of names: a million entries cost 16 bytes each for a moment.
    std::vector<std::pair<size_t, uint32_t>> hashes;
    hashes.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i].back() != '/')
            hashes.emplace_back(std::hash<std::string_view>{}(names[i]), static_cast<uint32_t>(i));
    std::sort(hashes.begin(), hashes.end());
    // Each name's copies in index order, the first of each name left out: those are numbered below.
    std::vector<std::vector<uint32_t>> copies;
    for (size_t from = 0; from < hashes.size();) {
        size_t to = from + 1;
        while (to < hashes.size() && hashes[to].first == hashes[from].first) ++to;
        // Within one hash, sorted, not compared pairwise (a crafted archive may hold one name a million times).
        if (to - from > 1) {
            std::vector<uint32_t> group;
            for (size_t a = from; a < to; ++a) group.push_back(hashes[a].second);
            std::sort(group.begin(), group.end(), [&](uint32_t x, uint32_t y) {
                const int order = names[x].compare(names[y]);
                return order != 0 ? order < 0 : x < y;
            });
            bool inRun = false;
            for (size_t k = 1; k < group.size(); ++k) {
                inRun = inRun && names[group[k]] == names[group[k - 1]];
                if (names[group[k]] != names[group[k - 1]]) continue;
                if (!inRun) copies.emplace_back();
                inRun = true;
                copies.back().push_back(group[k]);
            }
        }
        from = to;
    }
    if (copies.empty()) return out;

    // The names in use: every name, and every folder above one. A numbered copy takes none of them, nor a
    // number another copy took.
    std::unordered_set<std::string_view> taken;
    taken.reserve(names.size());
    for (std::string_view name : names) {
        name = WithoutSlash(name);
        for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1))
            taken.insert(name.substr(0, slash));
        taken.insert(name);
    }
    std::unordered_set<std::string> given;
    for (const std::vector<uint32_t>& group : copies) {
        const std::string name(names[group.front()]);
        uint32_t number = 1;
        for (uint32_t index : group) {
            std::string numbered;
            do numbered = NumberedName(name, ++number);
            while (taken.count(numbered) || given.count(numbered));
            given.insert(std::move(numbered));
            out.push_back({index, number});
        }
    }
    std::sort(out.begin(), out.end(), [](const RepeatedName& x, const RepeatedName& y) { return x.index < y.index; });
    return out;
}

std::vector<CZipEngine::RepeatedName> CZipEngine::GetRepeatedNames() const
{
    if (m_other) {
        std::vector<std::string_view> names;
        names.reserve(m_other->Count());
        for (uint32_t i = 0; i < m_other->Count(); ++i) names.push_back(m_other->Info(i).fileName);
        return NumberRepeats(names);
    }
    if (!m_archive) return {};
    const auto& records = m_archive->directory.records;
    std::vector<std::string_view> names;
    names.reserve(records.size());
    for (const CentralRecord& r : records) names.push_back(r.Name());
    return NumberRepeats(names);
}

std::string CZipEngine::NumberedName(const std::string& name, uint32_t number)
{
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= base) dot = name.size(); // no extension, or a leading-dot name
    return name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
}
