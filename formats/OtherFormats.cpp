#include "OtherFormats.h"

#include "LibarchiveArchive.h"

void UseOtherFormats()
{
    SetOtherFormatOpener([](const std::string& path, bool afterZip,
                            const std::string& password,
                            const OpenProgress& progress) -> std::unique_ptr<OtherFormatArchive> {
        return LibarchiveArchive::Open(path, afterZip, password, progress);
    });
}
