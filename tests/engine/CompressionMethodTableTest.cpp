// The table of compression methods: each listed id reaches its own decoder or is refused by its name, and
// every id the table does not list is unsupported (117), never decoded by some other method's decoder.
#include "CompressionMethods.h"
#include "EntryDecoder.h"
#include "RawZip.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <set>

namespace {

CentralRecord RecordWith(uint16_t method)
{
    CentralRecord r;
    r.method = method;
    r.SetText("a", "a", "", "");
    return r;
}

// The detail of the 117 that CheckDecodable raises, or nothing when the method passes.
std::optional<std::string> Refusal(const CentralRecord& r)
{
    try {
        CheckDecodable(r, "a");
        return std::nullopt;
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::unsupportedMethod) << e.what();
        return e.m_detail;
    }
}

TEST(CompressionMethodTable, EveryIdIsDecodedOrRefusedByTheTable)
{
    std::set<uint16_t> listed;
    for (const CompressionMethod& m : CompressionMethods()) {
        EXPECT_TRUE(listed.insert(m.id).second) << "id " << m.id << " listed twice";
        EXPECT_EQ(FindCompressionMethod(m.id), &m);
        const std::optional<std::string> refused = Refusal(RecordWith(m.id));
        if (m.decodable) EXPECT_FALSE(refused) << m.name << ": " << *refused;
        else EXPECT_EQ(refused, std::string(m.name));
    }
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        // 99 marks WinZip AES: an encryption, whose field names the method inside.
        if (listed.count(static_cast<uint16_t>(id)) || id == 99) continue;
        ASSERT_EQ(FindCompressionMethod(static_cast<uint16_t>(id)), nullptr);
        ASSERT_EQ(Refusal(RecordWith(static_cast<uint16_t>(id))), "method " + std::to_string(id));
    }
}

// Bytes no method's decoder takes: each listed stream method fails in its own decoder, which names it, so
// no id is handed to another method's decoder.
TEST(CompressionMethodTable, EachStreamMethodReachesItsOwnDecoder)
{
    TempDir tmp;
    for (const CompressionMethod& m : CompressionMethods()) {
        if (!m.decoder) continue;
        SCOPED_TRACE(m.name);
        WriteFile(tmp / "m.zip", RawZip({{"a", m.id, 0, 20, std::string(3, '\xFF'), std::string(100, 'x')}}));
        CZipEngine engine;
        engine.Open(tmp / "m.zip", CZipEngine::zipOpenReadOnly);
        try {
            engine.TestEntry(0);
            ADD_FAILURE() << "undecodable bytes passed";
        } catch (const CZipException& e) {
            EXPECT_NE(e.m_detail.find(m.name), std::string::npos) << e.what();
        }
    }
}

// An id outside the table reads as unsupported through the engine too, where a catch-all once decoded it
// as XZ.
TEST(CompressionMethodTable, UnlistedIdIsUnsupportedThroughTheEngine)
{
    TempDir tmp;
    for (const uint16_t id : {7, 11, 20, 92, 0xFFFF}) {
        WriteFile(tmp / "m.zip", RawZip({{"a", id, 0, 20, "data", "data"}}));
        CZipEngine engine;
        engine.Open(tmp / "m.zip", CZipEngine::zipOpenReadOnly);
        try {
            engine.TestEntry(0);
            ADD_FAILURE() << "method " << id << " passed";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::unsupportedMethod) << e.what();
            EXPECT_EQ(e.m_detailCode, ZipDetail::methodByNumber);
            EXPECT_EQ(e.m_detail, "method " + std::to_string(id));
        }
    }
}

} // namespace
