// The process-wide reader of other formats (OtherFormat.h).
#include "OtherFormat.h"

namespace {

OtherFormatOpener& Opener()
{
    static OtherFormatOpener opener;
    return opener;
}

} // namespace

void SetOtherFormatOpener(OtherFormatOpener opener) { Opener() = std::move(opener); }

const OtherFormatOpener& GetOtherFormatOpener() { return Opener(); }
