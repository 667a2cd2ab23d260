#include "OtherFormats.h"

#include "LibarchiveArchive.h"

void UseOtherFormats()
{
    SetOtherFormatOpener([](const std::string& path, bool afterZip,
                            const OpenProgress& progress) -> std::unique_ptr<OtherFormatArchive> {
        return LibarchiveArchive::Open(path, afterZip, progress);
    });
}
