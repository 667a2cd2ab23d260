// CRegBinaryValue: one object kept as the bytes of one binary value of the program's profile (QSettings).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QSettings;

// What CRegBinaryValue stores: an object that turns itself into bytes and reads itself back.
class CBinarySerializable {
public:
    virtual ~CBinarySerializable() = default;
    // The object's bytes; may raise, and then nothing is stored.
    virtual std::vector<uint8_t> StoreBytes() const = 0;
    // Reads the object from bytes; false when they were short or malformed (what was read before stays).
    virtual bool LoadBytes(const std::vector<uint8_t>& bytes) = 0;
};

class CRegBinaryValue {
public:
    CRegBinaryValue();
    ~CRegBinaryValue();
    CRegBinaryValue(const CRegBinaryValue&) = delete;
    CRegBinaryValue& operator=(const CRegBinaryValue&) = delete;

    // Opens the profile's section (any key held before is released) and remembers the owner and the value.
    // When the profile cannot be opened no key is held, and Load and Save do nothing.
    void Attach(const QString& section, const QString& valueName, CBinarySerializable* owner);
    // The owner read from the value: false when there is no key, no owner, no value, or the bytes were bad.
    bool Load();
    // The owner's bytes written as the value: false when there is no key or owner, the owner raised
    // (nothing is written then), or the profile could not be written.
    bool Save();
    // Closes the key.
    void Release();

    bool HasKey() const { return m_key != nullptr; }

private:
    std::unique_ptr<QSettings> m_key;
    CBinarySerializable* m_owner = nullptr;
    QString m_valueName;
};
