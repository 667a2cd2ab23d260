// Where an archive is extracted when nobody names a folder: beside the archive, in a new folder named
// after it, unless everything in it already lies under one top folder (that folder then is the new one).
#pragma once

#include <string>

class CZipEngine;

// folder: where to extract ("" for the archive's own folder). The result does not exist yet unless
// nothing else fits: "photos", then "photos (2)", ... for a folder named after the archive. The one top
// folder is kept only when the extract keeps the stored folders (fullPath); without them the files would
// lie loose beside the archive, so they get a new folder named after it.
std::string ProposedDestination(const CZipEngine& engine, const std::string& archivePath, std::string folder = {},
                                bool fullPath = true);

// The new folder named after the archive in folder ("" for the archive's own): "photos" for photos.zip,
// else "photos (2)", ..., the first that names nothing there.
std::string ArchiveNamedFolder(const std::string& archivePath, std::string folder = {});

// The archive name a new archive of items gets in folder: the item's own name (a file's without its
// extension) for one item, else the folder's name, with ".zip"; "name (2).zip", ... when that file exists.
std::string ProposedArchiveName(const std::string& folder, const std::string& firstItem, bool oneItem);

// The ZIP archive an archive converted beside itself is written to: its name without the archive's suffix
// (backup.tar.gz, backup.tgz, backup.7z -> backup) with ".zip"; "backup (2).zip", ... when that file exists,
// as it does for a ZIP archive itself.
std::string ProposedZipPath(const std::string& archivePath);
