// RunPassword: the password a run reads encrypted entries with. The first answer that opens an entry serves
// every later one; an entry it does not open asks again, saying the password was wrong.
#pragma once

#include "RunContext.h"

#include <cstddef>
#include <functional>
#include <string>

class CZipEngine;
struct EntryInfo;

class RunPassword {
public:
    enum class Result { done, skipped, cancelled };

    // encryptedEntries: how many encrypted file entries the run will read, so that a question can say
    // whether any come after the one asked about.
    explicit RunPassword(size_t encryptedEntries = 0) : m_encryptedLeft(encryptedEntries) {}

    // Calls read() for the entry, with a password set on the engine when the entry is encrypted: the one
    // that served so far, else (or when it is wrong) one asked for. A wrong answer asks again, saying so;
    // the same wrong answer twice lets read's error through (a script that can only repeat itself must not
    // loop). skipped: Cancel of the question, recorded for the entry; after "skip all" every later
    // encrypted entry is skipped so without a question. cancelled: the run's Cancel came during the
    // question; nothing was read and the run ends.
    Result Read(CZipEngine& engine, const EntryInfo& info, RunContext& ctx, const std::function<void()>& read);

private:
    std::string m_known;
    size_t m_encryptedLeft;
    bool m_skipAll = false;
};
