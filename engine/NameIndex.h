// NameIndex: finds the entries of a stored name quickly, so that adding many files to a large archive
// does not compare every name with every record.
#pragma once

#include "ZipRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class NameIndex {
public:
    // The records of that name, by index, oldest first. Built from records on the first call after Forget.
    std::vector<uint32_t> Find(const std::vector<CentralRecord>& records, const std::string& name);
    // Whether some record's name lies below the folder `folder` (given without its '/'): the folder is
    // there, with an entry of its own or only as part of other names.
    bool HoldsBelow(const std::vector<CentralRecord>& records, const std::string& folder);
    // A record of that name was appended at offset (records stay ordered by offset).
    void Added(const std::string& name, uint64_t offset);
    // The records' offsets changed or records were reloaded.
    void Forget();

private:
    // Offsets, not indexes: they stay right while records before them are taken out.
    std::unordered_map<std::string, uint64_t> m_offsets;
    bool m_built = false;
    bool m_repeats = false; // some name is there twice (an archive made elsewhere): look through all
    // Every folder above a record's name, built on the first HoldsBelow after Forget.
    std::unordered_set<std::string> m_folders;
    bool m_foldersBuilt = false;
    void AddFolders(std::string_view name);
};
