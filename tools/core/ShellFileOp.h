// CShellFileOp: copy, move, rename or delete files, one destination for all sources or one per source.
#pragma once

#include <string>
#include <vector>

// One file the operation could not handle, and why (for the window's message box).
struct FileOpError {
    std::string path;
    std::string reason;
};

class CShellFileOp {
public:
    enum Function { foMove = 1, foCopy = 2, foDelete = 3, foRename = 4 };
    enum Flags { fofMultiDestFiles = 0x0001, fofNoConfirmation = 0x0010 };

    // Chooses the operation; the owner window of the platform call has no meaning here.
    void SetOperation(int function, int flags = 0);
    void AddSource(const std::string& path) { m_sources.push_back(path); }
    void AddDestination(const std::string& path) { m_destinations.push_back(path); }

    // Runs the operation over every source (a failure does not stop the others). started: 0 at once,
    // 1 once the work began. result: 0 on success, else the errno of the first failure. aborted: always
    // false, as nothing here asks the user and so nothing can be called off. True exactly when the work
    // began and every source succeeded.
    //   copy/move: onto an existing file it is replaced; onto an existing folder the source goes inside it;
    //              a move across file systems copies (contents, mode, time), then removes the source.
    //   rename:    the destination must stay in the source's folder and must not exist yet.
    //   delete:    removed for good (a folder with everything in it).
    bool Run(int* started = nullptr, int* result = nullptr, bool* aborted = nullptr);

    // What went wrong in the last Run, one element per failed file.
    const std::vector<FileOpError>& Errors() const { return m_errors; }
    // The errors as lines "PATH: REASON" for a message box; "" when there were none.
    std::string ErrorText() const;

private:
    int RunOne(const std::string& source, const std::string& destination);
    int Fail(const std::string& path, int err, const std::string& reason = {});

    bool m_ready = false;
    int m_function = 0;
    int m_flags = 0;
    std::vector<std::string> m_sources;
    std::vector<std::string> m_destinations;
    std::vector<FileOpError> m_errors;
};
