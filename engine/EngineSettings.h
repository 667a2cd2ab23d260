// EngineSettings: what the caller sets on CZipEngine that more than one of its pieces reads. It outlives the
// archives opened; only the base folder is emptied by an open.
#pragma once

#include "InflateLimits.h"
#include "ProgressCallback.h"

#include <string>

struct EngineSettings {
    std::string password;    // decrypts the entries read and encrypts those added; empty: none
    bool addWithAes = false; // with a password: added entries use WinZip AES-256 (AE-2), else the traditional way
    std::string baseFolder;  // names are stored and extracted relative to it; no slash at its end
    ProgressCallbacks callbacks;
    InflateLimits inflateLimits; // how deflated entries are inflated, by their sizes
};
