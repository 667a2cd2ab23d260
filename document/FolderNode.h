// CFolderNode: one folder of the document's in-memory folder tree, and CFileMap, its files by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One file lying directly in a folder: its name and the archive entry that holds it.
struct CFileRecord {
    std::string name;
    int index = -1;
};

// Files of one folder by name (case-sensitive). Iteration follows a fixed 17-bucket scheme so the
// contents list shows files in the same order every time: buckets ascending, and within a bucket the
// most recently inserted name first; replacing the record of a name keeps its place.
class CFileMap {
public:
    static constexpr uint32_t bucketCount = 17;

    // The bucket of a name: h = h * 33 + (signed) byte, in unsigned 32-bit arithmetic, mod 17.
    static uint32_t BucketOf(const std::string& name);

    // Stores index under name, replacing the index of a name already stored (then false).
    bool Set(const std::string& name, int index);
    // The record stored under name, or null.
    const CFileRecord* Find(const std::string& name) const;
    size_t Count() const { return m_lookup.size(); }
    bool Empty() const { return m_lookup.empty(); }

    // Calls fn(const CFileRecord&) for every record in iteration order.
    template <typename Fn>
    void ForEach(Fn&& fn) const
    {
        for (const auto& bucket : m_buckets)
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
                fn(*it);
    }
    // The records in iteration order (pointers stay valid until the map changes).
    std::vector<const CFileRecord*> Ordered() const;

private:
    // Each bucket keeps insertion order; iteration walks it backwards. A name never leaves its slot.
    std::vector<CFileRecord> m_buckets[bucketCount];
    // name -> slot within its bucket, so a folder of many files does not search a bucket linearly.
    std::unordered_map<std::string, size_t> m_lookup;
};

class CFolderNode {
public:
    explicit CFolderNode(std::string name = {}, int entryIndex = -1)
        : m_name(std::move(name)), m_entryIndex(entryIndex)
    {
    }
    CFolderNode(const CFolderNode&) = delete;
    CFolderNode& operator=(const CFolderNode&) = delete;

    // The first child whose name equals name ignoring (ASCII) letter case, or null.
    CFolderNode* FindChildNoCase(std::string_view name) const;
    // Appends a new child folder with no entry of its own.
    CFolderNode* AddChild(std::string_view name);

    const std::string& Name() const { return m_name; }
    int EntryIndex() const { return m_entryIndex; }
    void SetEntryIndex(int index) { m_entryIndex = index; }
    const std::vector<std::unique_ptr<CFolderNode>>& Children() const { return m_children; }
    const CFileMap& Files() const { return m_files; }
    CFileMap& Files() { return m_files; }

private:
    std::string m_name;                                   // own name, no separators; "" for the root
    std::vector<std::unique_ptr<CFolderNode>> m_children; // in the order entries first name them
    // Children by their letter-case-folded names, made once a folder has many: without it, an archive with
    // a hundred thousand folders side by side would build its tree in quadratic time.
    std::unordered_map<std::string, CFolderNode*> m_childIndex;
    CFileMap m_files;
    int m_entryIndex = -1;                                // the folder's own entry, -1 when only implied
};

// Letter-case-insensitive equality of two names (ASCII letters fold; other bytes compare exactly).
bool EqualsNoCase(std::string_view a, std::string_view b);
