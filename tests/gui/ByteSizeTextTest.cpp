// The byte-size text: three significant digits, digits past them cut off, the unit changing at 1000.
#include "ViewFixture.h"

#include "ByteSizeText.h"

class ByteSizeTextTest : public QObject {
    Q_OBJECT
private slots:
    void table()
    {
        const struct {
            uint64_t bytes;
            const char* text;
        } cases[] = {
            {0, "0 bytes"},
            {532, "532 bytes"},
            {1023, "1023 bytes"},
            {1024, "1.00 KB"},
            {1340, "1.30 KB"},       // 1.3085: cut, not rounded
            {2047, "1.99 KB"},
            {10239, "9.99 KB"},
            {10240, "10.0 KB"},
            {23506, "22.9 KB"},      // 22.955
            {102399, "99.9 KB"},
            {102400, "100 KB"},
            {1023999, "999 KB"},
            {1024000, "0.97 MB"},    // 1000 KB and up: the next unit
            {1048576, "1.00 MB"},
            {2400016, "2.28 MB"},
            {2400000000ULL, "2.23 GB"},
            {1099511627776ULL, "1.00 TB"}, // 64-bit sizes do not wrap
            {UINT64_MAX, "15.9 EB"},
        };
        for (const auto& c : cases) {
            const std::string text = ByteSizeText(c.bytes);
            QVERIFY2(text == c.text, (std::to_string(c.bytes) + " -> " + text).c_str());
            QVERIFY(text.size() <= 20);
        }
    }
};

static RegisterViewTest<ByteSizeTextTest> registered;

#include "ByteSizeTextTest.moc"
