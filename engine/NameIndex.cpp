/*
 * Answers name and folder lookups over a record list that the caller owns and passes in on each
 * call. Two tables, one from name to local header offset and one of folder paths, are built
 * separately on first need. Neither notices changes to the list by itself: Added extends the
 * tables already built, and Forget drops both so that the next lookup rebuilds them.
 */
#include "NameIndex.h"

#include <algorithm>

std::vector<uint32_t> NameIndex::Find(const std::vector<CentralRecord>& records, const std::string& name)
{
    if (!m_built) {
        m_offsets.clear();
        m_offsets.reserve(records.size());
        m_repeats = false;
        for (const CentralRecord& r : records)
            if (!m_offsets.emplace(std::string(r.Name()), r.localHeaderOffset).second) m_repeats = true;
        m_built = true;
    }
    std::vector<uint32_t> found;
    if (m_repeats) {
        // The map kept only the first offset of a repeated name, so only a full scan finds all its
        // records.
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].Name() == name) found.push_back(static_cast<uint32_t>(i));
        return found;
    }
    const auto hit = m_offsets.find(name);
    if (hit == m_offsets.end()) return found;
    // Records are ordered by offset; a crafted archive may give several the same one.
    auto at = std::lower_bound(records.begin(), records.end(), hit->second,
                               [](const CentralRecord& r, uint64_t offset) { return r.localHeaderOffset < offset; });
    // The offset alone does not identify a record, so the name is checked along the run of equal
    // offsets.
    for (; at != records.end() && at->localHeaderOffset == hit->second; ++at)
        if (at->Name() == name) {
            found.push_back(static_cast<uint32_t>(at - records.begin()));
            break;
        }
    return found;
}

bool NameIndex::HoldsBelow(const std::vector<CentralRecord>& records, const std::string& folder)
{
    if (!m_foldersBuilt) {
        m_folders.clear();
        for (const CentralRecord& r : records) AddFolders(r.Name());
        m_foldersBuilt = true;
    }
    return m_folders.count(folder) != 0;
}

void NameIndex::AddFolders(std::string_view name)
{
    // "a/b/c" and "a/b/c/" both lie below "a" and "a/b".
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    // For "a/b/c" this stores "a" and then "a/b"; a name without an inner slash adds nothing.
    for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1))
        m_folders.emplace(name.substr(0, slash));
}

void NameIndex::Added(const std::string& name, uint64_t offset)
{
    // A table not built yet is left alone, since building it later reads the new record from the
    // list.
    if (m_built) m_offsets.insert_or_assign(name, offset); // an older record of the name was taken out first
    if (m_foldersBuilt) AddFolders(name);
}

void NameIndex::Forget()
{
    m_offsets.clear();
    m_built = false;
    m_repeats = false;
    m_folders.clear();
    m_foldersBuilt = false;
}
