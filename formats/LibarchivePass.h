// One pass of libarchive's reader over an archive file: the formats and compressions enabled, the reader's
// lifetime and its error words.
#pragma once

#include <memory>
#include <string>

struct archive;

struct ArchiveFree {
    void operator()(struct archive* a) const;
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

// The formats users meet. Never ZIP (the engine's own reader takes those) nor mtree or raw, which take
// plain text and anything at all.
void SupportFormats(struct archive* a);
// The compressions libarchive decodes itself; those it would hand to an outside program are left out.
void SupportFilters(struct archive* a);
// A reader over fd from its start: the formats, or (raw) a single compressed stream as one entry.
ArchivePtr NewPass(int fd, bool raw);
// libarchive's words for its last failure.
std::string ErrorWords(struct archive* a);
