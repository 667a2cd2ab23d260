// The attributes text the contents list and Properties share: ls's mode string for entries made on Unix,
// the DOS letters for the rest.
#include "EntryAttributesText.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryAttributesTextTest, UnixModesAsLsShowsThem)
{
    const struct {
        uint32_t mode;
        bool isFolder;
        const char* text;
    } cases[] = {
        {0100644, false, "-rw-r--r--"}, {0100755, false, "-rwxr-xr-x"}, {0040755, true, "drwxr-xr-x"},
        {0120777, false, "lrwxrwxrwx"}, {0100000, false, "----------"}, {0104755, false, "-rwsr-xr-x"},
        {0104644, false, "-rwSr--r--"}, {0102755, false, "-rwxr-sr-x"}, {0041777, true, "drwxrwxrwt"},
        {0041776, true, "drwxrwxrwT"},  {0010644, false, "prw-r--r--"}, {0020600, false, "crw-------"},
        {0060660, false, "brw-rw----"}, {0140755, false, "srwxr-xr-x"},
        // Permission bits without a type: the name tells a folder.
        {0000755, true, "drwxr-xr-x"},  {0000644, false, "-rw-r--r--"},
    };
    for (const auto& c : cases) {
        EntryInfo info;
        info.unixMode = c.mode;
        info.isFolder = c.isFolder;
        info.attributes = attrArchive | attrHidden; // not shown beside a mode
        EXPECT_EQ(EntryAttributesText(info), c.text) << std::oct << c.mode;
    }
}

TEST(EntryAttributesTextTest, DosLettersWithoutAMode)
{
    const struct {
        uint32_t attributes;
        const char* text;
    } cases[] = {
        {0, "----"},
        {attrReadOnly | attrArchive, "ra--"},
        {attrHidden | attrSystem, "--hs"},
        {attrReadOnly | attrArchive | attrHidden | attrSystem | attrFolder, "rahs"},
    };
    for (const auto& c : cases) {
        EntryInfo info;
        info.attributes = c.attributes;
        EXPECT_EQ(EntryAttributesText(info), c.text) << c.attributes;
    }
}

} // namespace
