// The encoders only need to be valid, not good: Shrink never searches, Reduce finds copies by brute force
// in a short window.
#include "LegacyEncoders.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

// Bits least significant first, as all the old methods pack them.
class BitOut {
public:
    void Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (m_used == 0) m_bytes.push_back(0);
            m_bytes.back() = static_cast<char>(m_bytes.back() | (((value >> i) & 1) << m_used));
            m_used = (m_used + 1) & 7;
        }
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
    int m_used = 0;
};

constexpr int kShrinkCodes = 8192;

class ShrinkTable {
public:
    ShrinkTable()
    {
        m_prefix.fill(-1);
        for (int c = 0; c < 256; ++c) m_used[c] = true;
    }
    int Find(int prefix, uint8_t c) const
    {
        const auto it = m_lookup.find({prefix, c});
        return it == m_lookup.end() ? -1 : it->second;
    }
    bool Full() const { return m_next >= kShrinkCodes; }
    void Add(int prefix, uint8_t c)
    {
        m_prefix[m_next] = prefix;
        m_suffix[m_next] = c;
        m_used[m_next] = true;
        m_lookup[{prefix, c}] = m_next;
        while (m_next < kShrinkCodes && m_used[m_next]) ++m_next;
    }
    // Frees every code no code in use builds on.
    void PartialClear()
    {
        std::array<bool, kShrinkCodes> parent{};
        for (int c = 257; c < kShrinkCodes; ++c)
            if (m_used[c] && m_prefix[c] >= 0) parent[m_prefix[c]] = true;
        for (int c = 257; c < kShrinkCodes; ++c)
            if (m_used[c] && !parent[c]) {
                m_used[c] = false;
                m_lookup.erase({m_prefix[c], m_suffix[c]});
            }
        m_next = 257;
        while (m_next < kShrinkCodes && m_used[m_next]) ++m_next;
    }
    bool Used(int code) const { return m_used[code]; }
    int Next() const { return m_next; }

private:
    std::array<int, kShrinkCodes> m_prefix;
    std::array<uint8_t, kShrinkCodes> m_suffix{};
    std::array<bool, kShrinkCodes> m_used{};
    std::map<std::pair<int, uint8_t>, int> m_lookup;
    int m_next = 257;
};

} // namespace

std::string EncodeShrink(const std::string& data)
{
    BitOut out;
    if (data.empty()) return {};
    ShrinkTable table;
    int bits = 9;
    const auto emit = [&](int code) {
        while (code >= (1 << bits)) {
            out.Put(256, bits);
            out.Put(1, bits);
            ++bits;
        }
        out.Put(static_cast<uint32_t>(code), bits);
    };
    int w = static_cast<uint8_t>(data[0]);
    for (size_t i = 1; i < data.size(); ++i) {
        const auto c = static_cast<uint8_t>(data[i]);
        const int found = table.Find(w, c);
        if (found >= 0) {
            w = found;
            continue;
        }
        emit(w);
        if (table.Full()) {
            out.Put(256, bits);
            out.Put(2, bits);
            table.PartialClear();
        }
        table.Add(w, c);
        w = c;
    }
    emit(w);
    return out.Take();
}

std::string EncodeReduce(const std::string& data, int factor, int followerMax)
{
    constexpr uint8_t kDle = 144;
    const uint32_t lengthMask = 0xFFu >> factor;
    const size_t maxDistance = static_cast<size_t>(0xFFu >> (8 - factor)) * 256 + 256;
    const size_t maxLength = lengthMask + 255 + 3;

    // First stage: literals (144 doubled as 144 0) and copies.
    std::vector<uint8_t> stage;
    for (size_t i = 0; i < data.size();) {
        size_t bestLength = 0, bestDistance = 0;
        for (size_t d = 1; d <= std::min(i, maxDistance); ++d) {
            size_t n = 0;
            while (i + n < data.size() && n < maxLength && data[i + n] == data[i - d + n]) ++n;
            if (n > bestLength) {
                bestLength = n;
                bestDistance = d;
            }
        }
        const uint32_t high = static_cast<uint32_t>((bestDistance - 1) >> 8);
        // A copy whose first byte would be 0 reads as a literal 144: take it one byte longer, or not at all.
        if (bestLength == 3 && high == 0) bestLength = 0;
        if (bestLength >= 3) {
            const uint32_t length = static_cast<uint32_t>(bestLength - 3);
            const uint32_t low = std::min(length, lengthMask);
            stage.push_back(kDle);
            stage.push_back(static_cast<uint8_t>(high << (8 - factor) | low));
            if (low == lengthMask) stage.push_back(static_cast<uint8_t>(length - lengthMask));
            stage.push_back(static_cast<uint8_t>((bestDistance - 1) & 0xFF));
            i += bestLength;
        } else {
            const auto c = static_cast<uint8_t>(data[i++]);
            stage.push_back(c);
            if (c == kDle) stage.push_back(0);
        }
    }

    // Follower sets: the most frequent followers of each byte in the first stage, up to followerMax.
    std::array<std::map<uint8_t, int>, 256> counts;
    uint8_t last = 0;
    for (uint8_t c : stage) {
        ++counts[last][c];
        last = c;
    }
    std::array<std::vector<uint8_t>, 256> sets;
    for (int b = 0; b < 256; ++b) {
        std::vector<std::pair<int, uint8_t>> byCount;
        for (const auto& [c, n] : counts[b]) byCount.push_back({-n, c});
        std::sort(byCount.begin(), byCount.end());
        for (size_t k = 0; k < byCount.size() && k < static_cast<size_t>(followerMax); ++k)
            sets[b].push_back(byCount[k].second);
    }
    BitOut out;
    for (int b = 255; b >= 0; --b) {
        out.Put(static_cast<uint32_t>(sets[b].size()), 6);
        for (uint8_t c : sets[b]) out.Put(c, 8);
    }
    last = 0;
    for (uint8_t c : stage) {
        const auto& set = sets[last];
        if (set.empty()) {
            out.Put(c, 8);
        } else {
            const auto it = std::find(set.begin(), set.end(), c);
            if (it == set.end()) {
                out.Put(1, 1);
                out.Put(c, 8);
            } else {
                int bits = 1;
                while ((1u << bits) < set.size()) ++bits;
                out.Put(0, 1);
                out.Put(static_cast<uint32_t>(it - set.begin()), bits);
            }
        }
        last = c;
    }
    return out.Take();
}
