// A progress callback that counts the bytes the engine reports as decoded and handed on.
#pragma once

#include "ProgressCallback.h"

#include <cstdint>

class DecodedBytes : public ProgressCallback {
public:
    bool OnProgress(uint64_t step) override
    {
        total += step;
        return true;
    }
    uint64_t total = 0;
};
