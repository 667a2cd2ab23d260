// The stored bytes of the favourites list: the layout cases, round trips and malformed values.
#include "FavouritesValue.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::string& text)
{
    a.insert(a.end(), text.begin(), text.end());
    return a;
}

TEST(FavouritesValue, LayoutOfCountsAndLengthPrefixes)
{
    const std::string p254(254, 'a'), p255(255, 'b'), p300(300, 'c'), p65533(0xFFFD, 'd'), p65534(0xFFFE, 'e');
    const struct {
        const char* what;
        std::vector<std::string> paths;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty list", {}, Bytes({0x00, 0x00})},
        {"one short path", {"/a.zip"}, Concat(Bytes({0x01, 0x00, 0x06}), "/a.zip")},
        {"empty string", {""}, Bytes({0x01, 0x00, 0x00})},
        {"254 bytes: one-byte length", {p254}, Concat(Bytes({0x01, 0x00, 0xFE}), p254)},
        {"255 bytes: FF and 16 bits", {p255}, Concat(Bytes({0x01, 0x00, 0xFF, 0xFF, 0x00}), p255)},
        {"300 bytes: FF 2C 01", {p300}, Concat(Bytes({0x01, 0x00, 0xFF, 0x2C, 0x01}), p300)},
        {"0xFFFD bytes", {p65533}, Concat(Bytes({0x01, 0x00, 0xFF, 0xFD, 0xFF}), p65533)},
        {"0xFFFE bytes: FF FFFF and 32 bits", {p65534},
         Concat(Bytes({0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}), p65534)},
        {"UTF-8 counts bytes", {"/ü.zip"}, Concat(Bytes({0x01, 0x00, 0x07}), "/ü.zip")},
        {"duplicates kept in order", {"/x", "/y", "/x"},
         Concat(Bytes({0x03, 0x00, 0x02}), "/x\x02/y\x02/x")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeFavourites(c.paths), c.bytes) << c.what;
        DecodedFavourites back = DecodeFavourites(c.bytes);
        EXPECT_TRUE(back.complete) << c.what;
        EXPECT_EQ(back.paths, c.paths) << c.what;
    }
}

TEST(FavouritesValue, CountOf65535AndMoreTakesTheWideForm)
{
    const std::vector<std::string> paths(0xFFFF, "");
    std::vector<uint8_t> bytes = EncodeFavourites(paths);
    ASSERT_EQ(bytes.size(), 6u + 0xFFFF);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(DecodeFavourites(bytes).paths.size(), 0xFFFFu);
}

TEST(FavouritesValue, MalformedValueKeepsWhatWasReadBeforeTheFault)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> paths;
    } cases[] = {
        {"no bytes", {}, {}},
        {"half a count", Bytes({0x01}), {}},
        {"count without strings", Bytes({0x02, 0x00}), {}},
        {"second string cut short", Concat(Bytes({0x02, 0x00, 0x02}), "/a\x05/bc"), {"/a"}},
        {"length prefix cut short", Concat(Bytes({0x02, 0x00, 0x02}), "/a\xFF\x01"), {"/a"}},
        {"32-bit length past the end", Bytes({0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), {}},
        {"wide count cut short", Bytes({0xFF, 0xFF, 0x01, 0x00}), {}},
    };
    for (const auto& c : cases) {
        DecodedFavourites back = DecodeFavourites(c.bytes);
        EXPECT_FALSE(back.complete) << c.what;
        EXPECT_EQ(back.paths, c.paths) << c.what;
    }
}

TEST(FavouritesValue, StringsMarkedUtf16AreReadAsUtf8)
{
    // FF FEFF marks UTF-16; the length (in 16-bit units) follows: "hü" then a surrogate pair (U+1F600).
    const std::vector<uint8_t> bytes =
        Bytes({0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x04, 'h', 0x00, 0xFC, 0x00, 0x3D, 0xD8, 0x00, 0xDE});
    DecodedFavourites back = DecodeFavourites(bytes);
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.paths, std::vector<std::string>{"h\xC3\xBC\xF0\x9F\x98\x80"});
}

} // namespace
