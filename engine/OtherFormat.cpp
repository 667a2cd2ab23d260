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

void SetOtherFormatOpener(
    std::function<std::unique_ptr<OtherFormatArchive>(const std::string& path, bool afterZip)> opener)
{
    if (!opener) {
        Opener() = nullptr;
        return;
    }
    Opener() = [opener = std::move(opener)](const std::string& path, bool afterZip, const std::string&) {
        return opener(path, afterZip);
    };
}
const OtherFormatOpener& GetOtherFormatOpener() { return Opener(); }
