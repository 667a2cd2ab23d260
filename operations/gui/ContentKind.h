// CContentKind: which view suits an entry's bytes: an image Qt can read, text, or else the hex rows.
#pragma once

#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

class CContentKind {
public:
    enum Kind { hex = 0, text = 1, image = 2 };

    // Only this much of the start is looked at for text, so a huge entry is judged at once.
    static constexpr size_t kTextSample = 64 * 1024;

    // An image when Qt decodes it (the name's suffix is a hint; the bytes decide), text when the sample
    // holds no NUL byte and is valid UTF-8, else hex. An empty entry stays hex: there is nothing to preview.
    // image receives the decoded picture when one is found.
    static Kind Detect(const uint8_t* data, size_t size, const QString& name, QImage* image = nullptr);

    // Valid UTF-8 without NUL bytes; a sequence cut by the end of a sample is allowed when cutEnd.
    static bool LooksLikeText(const uint8_t* data, size_t size, bool cutEnd);

    // The bytes as text: UTF-8 when they are valid, else Latin-1, so every byte shows as something.
    static QString DecodeText(const uint8_t* data, size_t size);

    // The decoded image, or a null one when Qt cannot read the bytes.
    static QImage ReadImage(const uint8_t* data, size_t size, const QString& name);

private:
    // Bytes of the first sequence at data that is complete and valid UTF-8 (0 when invalid or NUL); -1 when
    // the sequence is cut off by the end.
    static long SequenceLength(const uint8_t* data, size_t left);
};
