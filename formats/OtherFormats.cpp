/*
 * Registers LibarchiveArchive::Open as the engine's opener for other formats, handing its
 * arguments through unchanged.
 */
#include "OtherFormats.h"

#include "LibarchiveArchive.h"

void UseOtherFormats()
{
    SetOtherFormatOpener([](const std::string& path, bool afterZip,
                            const OtherFormatOptions& options) -> std::unique_ptr<OtherFormatArchive> {
        return LibarchiveArchive::Open(path, afterZip, options);
    });
}
