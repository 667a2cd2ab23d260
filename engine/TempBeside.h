// TempBeside: the new file a rewrite builds beside the file it will replace. Where the file system can,
// it has no name while written (O_TMPFILE) and is named only just before it replaces the target, so a
// kill leaves nothing; otherwise, and in that last moment, it is named ".NAME.PID-N.kestrune-tmp" and held
// with an exclusive lock, so a later open of the target can tell a leftover of a process that is gone.
#pragma once

#include <string>
#include <vector>

class ArchiveFile;

namespace TempBeside {

// Opens the new file, read-write and locked, in target's folder.
void Create(const std::string& target, ArchiveFile& out);
// Gives the new file target's name, replacing what is there; out then goes by target's name.
void Replace(ArchiveFile& out, const std::string& target);
// Gives the new file target's name without replacing anything there (raises EEXIST then); out then goes
// by target's name.
void Publish(ArchiveFile& out, const std::string& target);
// Closes the new file and removes it if it has a name.
void Discard(ArchiveFile& out);
// Removes the temporary files beside the targets (files of one folder) whose process is gone, in one look
// at the folder: only names of the exact form this program gives, regular files of the user running it,
// never waiting on what it finds. Best effort: a leftover that cannot be removed costs only room, and the
// open that looks for them must not fail for it.
void RemoveLeftovers(const std::vector<std::string>& targets);

} // namespace TempBeside
