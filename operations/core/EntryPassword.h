// RunPassword: the password a run reads encrypted entries with. The first answer that opens an entry serves
// every later one; an entry it does not open asks again.
#pragma once

#include "RunContext.h"

#include <functional>
#include <string>

class CZipEngine;
struct EntryInfo;

class RunPassword {
public:
    enum class Result { done, skipped, cancelled };

    // Calls read() for the entry, with a password set on the engine when the entry is encrypted: the one
    // that served so far, else (or when it is wrong) one asked for. A wrong answer asks again; the same
    // wrong answer twice lets read's error through (a script that can only repeat itself must not loop).
    // skipped: Cancel of the question, recorded for the entry. cancelled: the run's Cancel came during
    // the question; nothing was read and the run ends.
    Result Read(CZipEngine& engine, const EntryInfo& info, RunContext& ctx, const std::function<void()>& read);

private:
    std::string m_known;
};
