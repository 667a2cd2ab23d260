// RunPassword: the password a run reads encrypted entries with. The first answer that opens an entry serves
// every later one; an entry it does not open asks again, saying the password was wrong.
#pragma once

#include "ItemLoop.h"
#include "RunContext.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class CZipEngine;
struct EntryInfo;

class RunPassword {
public:
    // encryptedEntries: how many encrypted file entries the run will read, so that a question can say
    // whether any come after the one asked about.
    explicit RunPassword(size_t encryptedEntries = 0) : m_encryptedLeft(encryptedEntries) {}

    // Calls read() for the entry, with a password set on the engine when the entry is encrypted: the one
    // that served so far, else (or when it is wrong) one asked for. A wrong answer asks again, saying so;
    // the same wrong answer twice lets read's error through (a script that can only repeat itself must not
    // loop). Nullopt once read() has run: how the entry ended is the caller's to say. Else the entry's end
    // without a read: skipped for Cancel of the question (after "skip all" every later encrypted entry is
    // skipped so without a question), cancelled when the run's Cancel came during the question.
    std::optional<ItemResult> Read(CZipEngine& engine, const EntryInfo& info, RunContext& ctx,
                                   const std::function<void()>& read);

private:
    std::string m_known;
    size_t m_encryptedLeft;
    bool m_skipAll = false;
};
