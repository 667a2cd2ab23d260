// One pass of libarchive's reader (LibarchivePass.h).
#include "LibarchivePass.h"

#include "ZipException.h"

#include <archive.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 1 << 16;

} // namespace

void ArchiveFree::operator()(struct archive* a) const { archive_read_free(a); }

// A format whose call is absent here is not recognised, however plain its signature.
void SupportFormats(struct archive* a)
{
    archive_read_support_format_tar(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_xar(a);
}

// Filters stack: for a package file, the rpm filter strips the outer headers and a second one then
// decompresses the payload.
void SupportFilters(struct archive* a)
{
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_rpm(a);
}

std::string ErrorWords(struct archive* a)
{
    // The text is null when libarchive has recorded no error, and building a std::string from null
    // is undefined.
    const char* text = archive_error_string(a);
    return text && *text ? text : "the archive cannot be read";
}

// The descriptor stays the caller's, since freeing the reader does not close it. Passes over one
// fd share its file position, so starting one disturbs another still reading.
ArchivePtr NewPass(int fd, bool raw)
{
    ArchivePtr a(archive_read_new());
    if (!a) CZipException::Throw(CZipException::clibNoMem);
    SupportFilters(a.get());
    // With raw alone enabled, even a compressed tar comes out as one entry holding the tar.
    if (raw) archive_read_support_format_raw(a.get());
    else SupportFormats(a.get());
    // A failed open leaves the reader in its fatal state: the first header read says why.
    if (::lseek(fd, 0, SEEK_SET) == 0) archive_read_open_fd(a.get(), fd, kBlock);
    return a;
}
