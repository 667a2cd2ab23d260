// CContentKind: the image test through QImageReader and a strict UTF-8 check of the start.
#include "ContentKind.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

CContentKind::Kind CContentKind::Detect(const uint8_t* data, size_t size, const QString& name, QImage* image)
{
    if (!data || size == 0)
        return hex;
    QImage read = ReadImage(data, size, name);
    if (!read.isNull()) {
        if (image)
            *image = std::move(read);
        return CContentKind::image;
    }
    const size_t sample = std::min(size, kTextSample);
    return LooksLikeText(data, sample, sample < size) ? text : hex;
}

long CContentKind::SequenceLength(const uint8_t* p, size_t left)
{
    const uint8_t lead = p[0];
    if (lead == 0)
        return 0;
    if (lead < 0x80)
        return 1;
    long length;
    uint8_t low = 0x80, high = 0xBF; // the second byte's range, narrower after some leads (no overlongs)
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    for (long k = 1; k < length; ++k) {
        if (size_t(k) >= left)
            return -1;
        const uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        if (p[k] < lo || p[k] > hi)
            return 0;
    }
    return length;
}

bool CContentKind::LooksLikeText(const uint8_t* data, size_t size, bool cutEnd)
{
    for (size_t at = 0; at < size;) {
        const long n = SequenceLength(data + at, size - at);
        if (n < 0)
            return cutEnd;
        if (n == 0)
            return false;
        at += size_t(n);
    }
    return true;
}

QString CContentKind::DecodeText(const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*>(data);
    // A NUL byte is a character like any other here: the user chose to see the bytes as text.
    // A character cut by the end of the bytes given is left out.
    size_t end = 0;
    for (long n = 0; end < size; end += size_t(n)) {
        n = data[end] == 0 ? 1 : SequenceLength(data + end, size - end);
        if (n < 0)
            break;
        if (n == 0)
            return QString::fromLatin1(chars, qsizetype(size));
    }
    return QString::fromUtf8(chars, qsizetype(end));
}

QImage CContentKind::ReadImage(const uint8_t* data, size_t size, const QString& name)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(name).suffix().toLower().toLatin1());
    if (!reader.canRead())
        return QImage();
    return reader.read();
}
