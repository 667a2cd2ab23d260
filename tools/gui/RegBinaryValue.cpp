// CRegBinaryValue: the value's bytes as a QByteArray in the section of the program's QSettings profile.
#include "RegBinaryValue.h"

#include <QByteArray>
#include <QSettings>
#include <QVariant>

CRegBinaryValue::CRegBinaryValue() = default;

CRegBinaryValue::~CRegBinaryValue()
{
    Release();
}

void CRegBinaryValue::Attach(const QString& section, const QString& valueName)
{
    Release();
    auto key = std::make_unique<QSettings>();
    if (key->status() == QSettings::NoError) {
        key->beginGroup(section);
        m_key = std::move(key);
    }
    m_valueName = valueName;
}

std::optional<std::vector<uint8_t>> CRegBinaryValue::Load() const
{
    if (!m_key)
        return std::nullopt;
    const QVariant value = m_key->value(m_valueName);
    if (!value.isValid())
        return std::nullopt;
    const QByteArray data = value.toByteArray();
    return std::vector<uint8_t>(data.begin(), data.end());
}

void CRegBinaryValue::Save(const std::vector<uint8_t>& bytes)
{
    if (!m_key)
        return;
    m_key->setValue(m_valueName,
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    m_key->sync();
}

void CRegBinaryValue::Release()
{
    if (m_key)
        m_key->sync();
    m_key.reset();
}
