// CRegBinaryValue: the bytes of one binary value of the program's profile (QSettings), its key held open.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

class CRegBinaryValue {
public:
    CRegBinaryValue();
    ~CRegBinaryValue();
    CRegBinaryValue(const CRegBinaryValue&) = delete;
    CRegBinaryValue& operator=(const CRegBinaryValue&) = delete;

    // Opens the profile's section (any key held before is released) and remembers the value's name.
    // When the profile cannot be opened no key is held, and Load and Save do nothing.
    void Attach(const QString& section, const QString& valueName);
    // The value's bytes; none when there is no key or no value.
    std::optional<std::vector<uint8_t>> Load() const;
    // Writes bytes as the value and flushes the profile.
    void Save(const std::vector<uint8_t>& bytes);
    // Closes the key.
    void Release();

private:
    std::unique_ptr<QSettings> m_key;
    QString m_valueName;
};
