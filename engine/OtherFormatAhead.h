// OtherFormatAhead: the coming files of an extract run over an archive of another format, written ahead on
// worker threads from the data the archive's listing kept, as unnamed files the run then names
// (ExtractTarget::PlaceWritten). What was not kept, or is no plain file, the run writes itself.
#pragma once

#include "OwnedFd.h"
#include "WorkAhead.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AheadFolder;
class OtherFormatArchive;

class OtherFormatAhead {
public:
    // archive outlives this object; indexes: the run's entries in its order.
    OtherFormatAhead(const OtherFormatArchive& archive, const std::vector<uint32_t>& indexes,
                     const std::string& destination);
    ~OtherFormatAhead();
    // The file written for index, when it was written ahead.
    std::optional<OwnedFd> Take(uint32_t index);

private:
    std::shared_ptr<AheadFolder> m_folder;
    WorkAhead<uint32_t, OwnedFd> m_work;
};
