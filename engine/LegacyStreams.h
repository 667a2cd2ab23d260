// What the old PKZIP methods (Shrink, Reduce, Implode) share: bits least significant first, and output with a
// window of earlier bytes that stops at the entry's size. Deflate64 reads its bits with the same BitInput.
#pragma once

#include "MethodDecoders.h"
#include "ZipException.h"

#include <cstdint>
#include <string>
#include <vector>

namespace legacy {

// Reads bit fields from the source, first bits in the low end of each byte.
class BitInput {
public:
    BitInput(const CompressedSource& source, size_t chunk, const char* method)
        : m_source(source), m_buf(chunk), m_method(method) {}

    uint32_t Bits(int n)
    {
        while (m_count < n) {
            m_bits |= static_cast<uint32_t>(Byte()) << m_count;
            m_count += 8;
        }
        const uint32_t v = m_bits & ((1u << n) - 1);
        m_bits >>= n;
        m_count -= n;
        return v;
    }
    // Drops the bits left in the byte started (a stored block starts on a byte).
    void AlignToByte()
    {
        m_bits = 0;
        m_count = 0;
    }
    // True when a byte follows the last one a field used (bits left in a started byte are padding).
    bool MoreInput()
    {
        if (m_pos < m_len) return true;
        m_len = m_source(m_buf.data(), m_buf.size());
        m_pos = 0;
        return m_len > 0;
    }
    [[noreturn]] void Bad(const std::string& what) const
    {
        throw MethodDataError{CZipException::methodData, "the " + std::string(m_method) + " data " + what};
    }

private:
    uint8_t Byte()
    {
        if (m_pos == m_len) {
            m_len = m_source(m_buf.data(), m_buf.size());
            m_pos = 0;
            if (m_len == 0) throw MethodDataError{CZipException::methodData, {ZipDetail::dataEndsEarly, m_method}};
        }
        return m_buf[m_pos++];
    }

    const CompressedSource& m_source;
    std::vector<uint8_t> m_buf;
    const char* m_method;
    size_t m_pos = 0, m_len = 0;
    uint32_t m_bits = 0;
    int m_count = 0;
};

// The output of an entry of known size: the last 8 KiB stay for copies, and a copy from before the first byte
// reads zeros, as PKZIP's own decoders and Info-ZIP's do.
class SizedOutput {
public:
    static constexpr size_t kWindow = 8192;

    SizedOutput(const ByteSink& sink, size_t chunk, uint64_t size) : m_sink(sink), m_size(size), m_piece(chunk)
    {
        m_pending.reserve(m_piece);
    }

    bool Done() const { return m_total == m_size; }
    void Put(uint8_t b)
    {
        if (m_total == m_size) return;
        m_window[m_total & (kWindow - 1)] = b;
        ++m_total;
        m_pending.push_back(b);
        if (m_pending.size() == m_piece || m_total == m_size) Flush();
    }
    // distance 1 is the byte just written; stops at the entry's size.
    void Copy(uint32_t distance, uint32_t length)
    {
        for (uint32_t i = 0; i < length && m_total < m_size; ++i)
            Put(distance > m_total ? 0 : m_window[(m_total - distance) & (kWindow - 1)]);
    }
    void Flush()
    {
        if (!m_pending.empty()) m_sink(m_pending.data(), m_pending.size());
        m_pending.clear();
    }

private:
    const ByteSink& m_sink;
    uint64_t m_size;
    size_t m_piece;
    uint64_t m_total = 0;
    uint8_t m_window[kWindow] = {};
    std::vector<uint8_t> m_pending;
};

} // namespace legacy
