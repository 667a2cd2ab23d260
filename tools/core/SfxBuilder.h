// The self-extracting archive: the extractor stub's bytes followed by the archive, its offsets moved past the
// stub (as `zip -A` does) so that ZIP readers find every record where the file says it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class CKestruneDoc;

// The extractor stub built with the program and embedded in it.
std::span<const uint8_t> SfxStubBytes();

// Writes stub then the archive file to outputPath, executable (0755 less the umask). The archive's bytes are
// kept but for its offsets (OffsetShift.h), which count from the start of the output.
// The output is made under a temporary name beside it and renamed into place only when whole, so a
// failure leaves no partial file and an existing file at outputPath intact (even when outputPath is the
// archive itself). Raises CFileException naming the file that failed; CZipException, writing nothing, when
// the archive's directory cannot be read, and archiveChanged when the archive changed while it was copied.
void WriteSfx(std::span<const uint8_t> stub, const std::string& archivePath, const std::string& outputPath);

// The name proposed for the self-extractor of archivePath: beside it, its name without the extension (Linux
// programs carry none, and ".exe" would promise a Windows program).
std::string SfxProposedPath(const std::string& archivePath);

// The command on the document: closes the archive (so its file is complete), writes the self-extractor
// to outputPath, and opens the archive again. On a failure the archive is opened again too and the
// exception goes to the caller. Returns whether reopening succeeded.
bool CreateSfx(CKestruneDoc& doc, const std::string& outputPath);
