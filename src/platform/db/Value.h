#pragma once
// A value that carries its own kind, as the platform's variants do: empty,
// null, the integer and floating-point kinds, currency, date-time, text,
// Boolean and arrays. Later code refuses kinds exactly, so every kind the
// system names has its own tag.

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvex::db {

enum class VarType {
    Empty,
    Null,
    SmallInt, // 16-bit signed
    Integer, // 32-bit signed
    Single,
    Double,
    Currency, // fixed point, 4 decimals
    Date, // day count since 30/12/1899, fraction = time of day
    OleStr,
    Boolean,
    ShortInt, // 8-bit signed
    Byte, // 8-bit unsigned
    Word, // 16-bit unsigned
    LongWord, // 32-bit unsigned
    Int64,
    String, // 8-bit text
    UString, // UTF-16 text
    Array
};

// Raised when a value cannot be read as the kind asked for (Null as a
// number, a text that is no number, ...).
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of a kind as the platform shows it in conversion errors.
QString VarTypeName(VarType type);

class Value {
public:
    Value() = default; // Empty

    static Value Null();
    static Value fromSmallInt(std::int16_t v);
    static Value fromInt32(std::int32_t v);
    static Value fromSingle(float v);
    static Value fromDouble(double v);
    // Rounded to 4 decimals.
    static Value fromCurrency(double v);
    // Ten-thousandths: fromCurrencyScaled(12345) is 1.2345.
    static Value fromCurrencyScaled(std::int64_t tenThousandths);
    static Value fromDate(double dayCount);
    static Value fromOleStr(const QString& v);
    static Value fromBool(bool v);
    static Value fromShortInt(std::int8_t v);
    static Value fromByte(std::uint8_t v);
    static Value fromWord(std::uint16_t v);
    static Value fromLongWord(std::uint32_t v);
    static Value fromInt64(std::int64_t v);
    static Value fromString(const QString& v);
    static Value fromUString(const QString& v);
    static Value fromArray(std::vector<Value> items);

    VarType type() const { return m_type; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    // Null or Empty.
    bool isClear() const { return m_type == VarType::Null || m_type == VarType::Empty; }
    bool isNumeric() const; // integer, floating-point and currency kinds
    bool isInteger() const; // the integer kinds (8 to 64 bits)
    bool isText() const; // String, UString, OleStr

    // Conversions. Empty reads as 0 / "" / false; Null raises ValueError
    // except in toString() (""). Text converts when it holds a number
    // written with "." as decimal separator.
    double toDouble() const;
    int toInt() const; // rounds half away from zero, as the platform does
    std::int64_t toInt64() const;
    bool toBool() const;
    QString toString() const; // dates as "dd/mm/yyyy" (with " hh:mm:ss" when the time is not 0)
    double toDateTime() const;
    // Currency in ten-thousandths.
    std::int64_t toCurrencyScaled() const;
    const std::vector<Value>& toArray() const; // empty list unless Array

    // Same kind and same content.
    bool operator==(const Value& other) const;

private:
    VarType m_type = VarType::Empty;
    union {
        std::int64_t i;
        double d;
    } m_num{0};
    QString m_text;
    std::shared_ptr<const std::vector<Value>> m_array;
};

} // namespace orvex::db
