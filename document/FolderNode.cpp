// The folder tree's node and its 17-bucket file map.
#include "FolderNode.h"

uint32_t CFileMap::BucketOf(const std::string& name)
{
    uint32_t h = 0;
    for (char c : name)
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h % bucketCount;
}

bool CFileMap::Set(const std::string& name, int index)
{
    auto& bucket = m_buckets[BucketOf(name)];
    auto [it, inserted] = m_lookup.try_emplace(name, bucket.size());
    if (inserted)
        bucket.push_back(CFileRecord{name, index});
    else
        bucket[it->second].index = index;
    return inserted;
}

const CFileRecord* CFileMap::Find(const std::string& name) const
{
    auto it = m_lookup.find(name);
    if (it == m_lookup.end())
        return nullptr;
    return &m_buckets[BucketOf(name)][it->second];
}

std::vector<const CFileRecord*> CFileMap::Ordered() const
{
    std::vector<const CFileRecord*> out;
    out.reserve(Count());
    ForEach([&](const CFileRecord& r) { out.push_back(&r); });
    return out;
}

static char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

static std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = FoldAscii(c);
    return folded;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

namespace {

// Up to this many children a folder's children are searched in turn; past it they are indexed.
constexpr size_t kIndexedFrom = 32;

} // namespace

CFolderNode* CFolderNode::FindChildNoCase(std::string_view name) const
{
    // Entries of one folder mostly follow each other, so the child made last is tried first.
    if (!m_children.empty() && EqualsNoCase(m_children.back()->m_name, name))
        return m_children.back().get();
    if (!m_childIndex.empty()) {
        const auto it = m_childIndex.find(Folded(name));
        return it == m_childIndex.end() ? nullptr : it->second;
    }
    for (const auto& child : m_children)
        if (EqualsNoCase(child->m_name, name))
            return child.get();
    return nullptr;
}

CFolderNode* CFolderNode::AddChild(std::string_view name)
{
    m_children.push_back(std::make_unique<CFolderNode>(std::string(name), -1));
    CFolderNode* child = m_children.back().get();
    if (!m_childIndex.empty()) {
        m_childIndex.emplace(Folded(name), child); // the first of a folded name stays the one found
    } else if (m_children.size() >= kIndexedFrom) {
        for (const auto& each : m_children)
            m_childIndex.emplace(Folded(each->m_name), each.get());
    }
    return child;
}
