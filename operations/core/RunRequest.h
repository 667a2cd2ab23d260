// What a caller asks of an archive run: one request type per run, with named fields.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class CZipEngine;

// The kind of a run; the letters are what the run's picture and words are keyed by.
enum class RunKind : char { test = 't', extract = 'e', remove = 'd', add = 'a', convert = 'c' };

// Every field has a default, so a request is built with designated initialisers naming only what it sets:
// ExtractRequest{.engine = &engine, .indexes = all, .destination = folder, .withFolders = true}.

// Tests every file entry of the archive.
struct TestRequest {
    CZipEngine* engine = nullptr;
};

// Writes entries under a destination folder.
struct ExtractRequest {
    CZipEngine* engine = nullptr;
    std::vector<uint32_t> indexes{}; // in the order they are written
    std::string destination{};
    bool withFolders = false;       // each entry below the folders of its stored name, else straight under destination
    bool overwriteExisting = false; // replace what is there; else an existing target is kept and the entry skipped
};

// Deletes entries from the archive, all together or none.
struct DeleteRequest {
    CZipEngine* engine = nullptr;
    std::vector<uint32_t> indexes{};
};

// Adds files and folders (with everything beneath them) into an archive.
struct AddRequest {
    CZipEngine* engine = nullptr;
    std::vector<std::string> paths{}; // the files and folders to add
    std::string baseFolder{};         // stored names are made relative to it; "" keeps them as they are
    std::string intoFolder{};         // the folder inside the archive the items go under ("" the top)
    bool storeFullPaths = false;      // store each path whole, from the root; else below baseFolder or its name alone
    int level = -1;                   // compression level 0-9; -1 the engine's default
    std::string password{};           // when not empty (and none asked per item): every item is encrypted with it
    bool askPasswordPerItem = false;  // ask a password for every item, which encrypts it
    bool encryptWithAes = false;      // encrypt with WinZip AES-256 instead of the traditional method
    bool replaceWithoutAsking = false; // an entry of an item's name is replaced without the question
};

// Writes a new ZIP archive holding every entry of the open archive (of any format): names, times, modes,
// symbolic links as links, empty folders. The archive appears under output only when every entry went in.
struct ConvertRequest {
    CZipEngine* engine = nullptr; // the archive read
    std::string output{};         // the ZIP archive to write; one already there is replaced
    int level = -1;               // compression level 0-9, CZipEngine::kLevelUltra; -1 the engine's default
    std::string password{};       // when not empty: every entry is encrypted with it
    bool encryptWithAes = false;  // encrypt with WinZip AES-256 instead of the traditional method
};

using RunRequest = std::variant<TestRequest, ExtractRequest, DeleteRequest, AddRequest, ConvertRequest>;

inline RunKind KindOf(const RunRequest& request)
{
    constexpr RunKind kinds[] = {RunKind::test, RunKind::extract, RunKind::remove, RunKind::add, RunKind::convert};
    return kinds[request.index()];
}

inline CZipEngine* EngineOf(const RunRequest& request)
{
    return std::visit([](const auto& r) { return r.engine; }, request);
}
