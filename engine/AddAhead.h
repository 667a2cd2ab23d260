// AddAhead: prepares the coming files of an add run on worker threads while the run writes the archive in
// its own order. The run's logic stays as it was (per-item questions, cancel between items, stop on
// failure); AddFile only takes a file's prepared data when it is the next one queued and unchanged.
#pragma once

#include "PreparedFile.h"
#include "WorkAhead.h"

#include <optional>
#include <string>
#include <vector>

class AddAhead {
public:
    // paths: the files the run will add, in order; only regular files up to kWholeFileLimit are prepared.
    // sizes: their sizes when the caller knows them (else each is looked up before the workers start).
    AddAhead(const std::vector<std::string>& paths, int level, const std::vector<uint64_t>& sizes = {});

    // The prepared data for path when it is queued at or after the current position (earlier ones are
    // dropped); waits for a worker or prepares it here. Empty when path is not queued, could not be read
    // ahead, or changed since (the caller then adds it the usual way).
    std::optional<PreparedFile> Take(const std::string& path, const struct stat& now, int level);

private:
    int m_level;
    WorkAhead<std::string, PreparedFile> m_work;
};
