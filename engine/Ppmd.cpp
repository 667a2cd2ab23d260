// ZIP's PPMd (method 98): a two-byte header (model order - 1 in bits 0-3, memory in MiB - 1 in bits 4-11,
// how the model is restored when its memory is full in bits 12-15), then the range-coded symbols.
#include "MethodDecoders.h"
#include "PpmdModel.h"
#include "ZipException.h"

#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void Bad(ZipDetail detail) { throw MethodDataError{CZipException::methodData, {detail, "PPMd"}}; }
[[noreturn]] void Bad(const std::string& what) { throw MethodDataError{CZipException::methodData, "the PPMd data " + what}; }

} // namespace

bool DecodePpmd(const CompressedSource& source, const ByteSink& sink, size_t chunk, uint64_t uncompressedSize)
{
    std::vector<uint8_t> in(chunk);
    size_t pos = 0, len = 0;
    bool pastEnd = false;
    const auto next = [&]() -> uint8_t {
        if (pos == len) {
            len = source(in.data(), in.size());
            pos = 0;
            // The coder reads ahead of what it decodes; a stream ends with its last bytes flushed, so a read
            // past them only happens when the data is cut short (and then its output is not trusted).
            if (len == 0) {
                pastEnd = true;
                return 0;
            }
        }
        return in[pos++];
    };
    uint8_t header[2];
    for (uint8_t& b : header) {
        b = next();
        if (pastEnd) Bad("header is missing");
    }
    const unsigned props = header[0] | header[1] << 8;
    const unsigned order = (props & 0x0F) + 1;
    const uint32_t memory = (((props >> 4) & 0xFF) + 1) << 20;
    const unsigned restore = props >> 12;
    if (order < 2 || restore > 1) Bad("uses parameters no writer uses (order " + std::to_string(order) +
                                      ", restore method " + std::to_string(restore) + ")");
    if (uncompressedSize == 0) return false;

    std::vector<uint8_t> out;
    out.reserve(chunk);
    try {
        PpmdModel model(memory, order, restore, next);
        if (!model.Start()) Bad("does not start a range-coded stream");
        for (uint64_t done = 0; done < uncompressedSize; ++done) {
            const int symbol = model.DecodeSymbol();
            if (pastEnd) Bad(ZipDetail::dataEndsEarly);
            if (symbol == -1) Bad("ends before the entry's size");
            if (symbol < 0) Bad(ZipDetail::dataDamaged);
            out.push_back(static_cast<uint8_t>(symbol));
            if (out.size() == chunk) {
                sink(out.data(), out.size());
                out.clear();
            }
        }
    } catch (const std::bad_alloc&) {
        throw MethodDataError{CZipException::notEnoughMemory,
                              {ZipDetail::decoderMemory, "PPMd", std::to_string(memory >> 20) + " MiB model"}};
    } catch (const std::runtime_error&) {
        Bad(ZipDetail::dataDamaged);
    }
    if (!out.empty()) sink(out.data(), out.size());
    return false;
}
