// CRegBinaryValue: the value's bytes as a QByteArray in the section of the program's QSettings profile.
#include "RegBinaryValue.h"

#include <QByteArray>
#include <QSettings>
#include <QVariant>

#include <exception>

CRegBinaryValue::CRegBinaryValue() = default;

CRegBinaryValue::~CRegBinaryValue()
{
    Release();
}

void CRegBinaryValue::Attach(const QString& section, const QString& valueName, CBinarySerializable* owner)
{
    Release();
    auto key = std::make_unique<QSettings>();
    if (key->status() == QSettings::NoError) {
        key->beginGroup(section);
        m_key = std::move(key);
    }
    m_owner = owner;
    m_valueName = valueName;
}

bool CRegBinaryValue::Load()
{
    if (!m_key || !m_owner)
        return false;
    const QVariant value = m_key->value(m_valueName);
    if (!value.isValid())
        return false;
    const QByteArray data = value.toByteArray();
    try {
        return m_owner->LoadBytes(std::vector<uint8_t>(data.begin(), data.end()));
    } catch (const std::exception&) {
        // Malformed data leaves in the owner what was read before the fault.
        return false;
    }
}

bool CRegBinaryValue::Save()
{
    if (!m_key || !m_owner)
        return false;
    std::vector<uint8_t> bytes;
    try {
        bytes = m_owner->StoreBytes();
    } catch (const std::exception&) {
        return false;
    }
    m_key->setValue(m_valueName,
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    m_key->sync();
    return m_key->status() == QSettings::NoError;
}

void CRegBinaryValue::Release()
{
    if (m_key)
        m_key->sync();
    m_key.reset();
}
