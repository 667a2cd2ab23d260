// RecordText: the variable parts of a central record (the stored name, the decoded name, the extra field and
// the comment) in one immutable block. Blocks are cut from shared 256 KiB chunks, so a directory of a
// million records holds no heap object per record; a chunk is freed when the last block in it goes. Copies
// share the block (a reference count per chunk), so a record copied out of its directory stays valid
// whatever happens to the directory.
#pragma once

#include <cstdint>
#include <string_view>

class RecordText {
public:
    RecordText() = default; // every part empty
    // name equal to raw is kept once.
    RecordText(std::string_view raw, std::string_view name, std::string_view extra, std::string_view comment);
    RecordText(const RecordText& other) noexcept;
    RecordText(RecordText&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    RecordText& operator=(const RecordText& other) noexcept;
    RecordText& operator=(RecordText&& other) noexcept;
    ~RecordText();

    std::string_view Raw() const;
    std::string_view Name() const;
    std::string_view Extra() const;
    std::string_view Comment() const;

private:
    struct Parts;
    Parts Decode() const;
    void Release() noexcept;

    const uint8_t* m_block = nullptr; // lengths (varints), then the bytes of each part; null when all empty
};
