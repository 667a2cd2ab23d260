// ConvertWorkspace: the private folder beside a convert's output where the entries are unpacked one at a time
// and the new ZIP archive is written, until that archive is renamed onto the output.
#pragma once

#include <string>

class ConvertWorkspace {
public:
    // Makes the folder (".NAME.convert-PID-XXXXXX", owner only) beside output, first removing those a killed
    // convert to the same output left. Raises CFileException when it cannot be made, or when output names a
    // folder.
    explicit ConvertWorkspace(const std::string& output);
    // Removes the folder with whatever is left in it: after a commit only the unpacked folders, else also the
    // unfinished archive, so a convert that did not finish leaves nothing behind.
    ~ConvertWorkspace();
    ConvertWorkspace(const ConvertWorkspace&) = delete;
    ConvertWorkspace& operator=(const ConvertWorkspace&) = delete;

    // Where the entries are unpacked, without a trailing '/'.
    const std::string& Files() const { return m_files; }
    // The archive being written.
    const std::string& Archive() const { return m_archive; }
    // Puts the finished (closed) archive in the output's place in one rename, made durable. A crash before it
    // leaves the output as it was; after it, the output is the whole new archive.
    void Commit();

private:
    std::string m_output;
    std::string m_folder;
    std::string m_files;
    std::string m_archive;
};
