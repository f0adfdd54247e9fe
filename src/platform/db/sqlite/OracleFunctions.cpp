// The server functions that the library's statements use, registered on
// every connection with the server's semantics: the empty text is NULL,
// upper/lower know accented letters, substr counts from the end for a
// negative start, || (orvex_concat) takes NULL as empty text, to_char
// writes numbers by the server's masks, + and - (orvex_add, orvex_sub)
// count dates in days.

#include "platform/db/sqlite/OracleFunctions.h"

#include "platform/db/DateTime.h"
#include "platform/db/sqlite/SqlFunctions.h"
#include "platform/db/sqlite/SqliteErrors.h"
#include "platform/format/Format.h"

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace orvex::db::sqlite {

namespace {

// SQLite takes the length in bytes, hence two per UTF-16 unit, and SQLITE_TRANSIENT makes it copy
// the text, since s may be a temporary that is gone once the caller returns. Because an empty text
// becomes NULL here, callers such as fnTrim and fnConcat need no test of their own for an empty
// result.
void resultText(sqlite3_context* ctx, const QString& s)
{
    // The server has no empty text: it is NULL.
    if (s.isEmpty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const char* message) { sqlite3_result_error(ctx, message, -1); }

// Looks at the storage class only: the text '12' is no number here, so callers that accept numeric
// text go on to parseNumber.
bool isNumber(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// A number as the server writes it without a mask: no exponent for usual
// magnitudes, no trailing zeros, no zero before the point (0.5 is ".5").
QString numberText(sqlite3_value* v)
{
    // An integer is written from its 64 bits, since going through a double would round large
    // values.
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    const double d = sqlite3_value_double(v);
    // The bound keeps the cast to qint64 in range and leaves larger values to the general form
    // below, where 1e15 becomes "1E+15".
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is written as ".3",
    // not with a tail of digits.
    QString s = QString::number(d, 'g', 15);
    if (s.contains(QLatin1Char('e')))
        return s.toUpper();
    // Only the zero before the point goes: "0.25" becomes ".25", and "-0.25" becomes "-.25"
    // because the removal starts after the sign.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// The text that the text functions work on: numbers go through numberText first, so concatenating
// 0.5 gives ".5".
QString valueText(sqlite3_value* v) { return isNumber(v) ? numberText(v) : ArgText(v); }

// A text as a number, by the server's conversion: blanks around, a sign,
// "." or (the session's) "," as decimal separator, an exponent.
std::optional<double> parseNumber(const QString& raw)
{
    QString t = raw.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A comma counts as the decimal separator only when it is the sole one and there is no point:
    // "1,5" is 1.5 and "1,234" is 1.234, while "1.234,5" keeps its comma and is refused by the
    // loop below.
    if (!t.contains(QLatin1Char('.')) && t.count(QLatin1Char(',')) == 1)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    for (QChar c : t) {
        if (!(c.isDigit() || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Whole results go back as SQLite integers, so 3.0 comes out as 3. The limit is 2^53, below which
// a double holds every whole number exactly; from there on the value stays a double.
void resultNumber(sqlite3_context* ctx, double d)
{
    if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

// A date-time has no storage class of its own in SQLite: it is a text in the storage form. Callers
// that accept both dates and numbers therefore ask this first and try parseNumber only when it
// gives nothing.
std::optional<double> dateArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    return DateTimeFromStorageText(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultDate(sqlite3_context* ctx, double dayCount) { resultText(ctx, DateTimeToStorageText(dayCount)); }

// ---------------------------------------------------------------- upper/lower

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0]).toUpper());
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0]).toLower());
}

// --------------------------------------------------------------------- substr

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A NULL in any argument, the length included, makes the result NULL.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0]);
    const qint64 n = s.size();
    qint64 start = qint64(std::trunc(sqlite3_value_double(argv[1])));
    if (start == 0)
        start = 1;
    // Counts back from the end: for 'ABCDE' and -3, start becomes 5 - 3 + 1 = 3, so a length of 2
    // gives 'CD'. With -9 it becomes -3, which the range test below turns into NULL.
    if (start < 0)
        start = n + start + 1;
    if (start < 1 || start > n)
        return sqlite3_result_null(ctx);
    // Without a length the rest of the text is taken; a longer length than that is cut to it.
    qint64 len = n - start + 1;
    if (argc > 2) {
        const double l = std::trunc(sqlite3_value_double(argv[2]));
        if (l < 1)
            return sqlite3_result_null(ctx);
        // The double is capped before the cast, because converting a value beyond the range of
        // qint64 is undefined.
        len = std::min<qint64>(len, qint64(std::min(l, 1e15)));
    }
    resultText(ctx, s.mid(start - 1, len));
}

// ----------------------------------------------------------------------- trim

template <bool Left, bool Right>
void fnTrim(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0]);
    // b and e enclose the part that is kept, as a half-open range. Only the blank is stripped, not
    // tabs or line ends. A text of blanks alone ends with b == e, and resultText turns that into
    // NULL.
    qsizetype b = 0, e = s.size();
    if (Left)
        while (b < e && s[b] == u' ')
            ++b;
    if (Right)
        while (e > b && s[e - 1] == u' ')
            --e;
    resultText(ctx, s.mid(b, e - b));
}

// --------------------------------------------------------------------- decode

// The server's comparison in decode: NULL matches NULL; a number and a text
// compare as numbers.
bool decodeEquals(sqlite3_value* a, sqlite3_value* b)
{
    // Unlike SQL's =, this gives a plain yes or no when NULL is involved: two NULLs are equal, and
    // a NULL and a value are not.
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        // Two integers are compared as integers, since as doubles neighbours beyond 2^53 could
        // look equal.
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    // The side that is not a number is parsed, so 1 equals '1' and '1,0'. A text that is no number
    // simply does not match; no error is raised.
    if (na != nb) {
        const auto other = parseNumber(ArgText(na ? b : a));
        return other && *other == sqlite3_value_double(na ? a : b);
    }
    // What remains is text or blob on both sides, compared byte by byte, so case and trailing
    // blanks count. The test for length 0 keeps memcmp away from the null pointer that SQLite
    // gives for an empty blob.
    const int la = sqlite3_value_bytes(a), lb = sqlite3_value_bytes(b);
    const void* pa = ta == SQLITE_BLOB ? sqlite3_value_blob(a) : static_cast<const void*>(sqlite3_value_text(a));
    const void* pb = tb == SQLITE_BLOB ? sqlite3_value_blob(b) : static_cast<const void*>(sqlite3_value_text(b));
    return la == lb && (la == 0 || std::memcmp(pa, pb, size_t(la)) == 0);
}

// The result takes the type of the first result: after a text, a number
// is its text.
void decodeResult(sqlite3_context* ctx, sqlite3_value** argv, sqlite3_value* result)
{
    // argv[2] is the first result of the decode, whichever branch matched: decode(x, 1, 'A', 2, 5)
    // gives the text '5' for x = 2. Only numbers are converted; NULL, text and blob results pass
    // unchanged.
    if (sqlite3_value_type(argv[2]) == SQLITE_TEXT && isNumber(result))
        return resultText(ctx, numberText(result));
    sqlite3_result_value(ctx, result);
}

// The arguments are the value, then pairs of search and result, then perhaps a default. The first
// pair that matches wins.
void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3)
        return resultError(ctx, "ORA-00938: not enough arguments for function");
    // The condition i + 1 < argc stops at the last full pair. With six arguments the pairs start
    // at 1 and 3, and argument 5 is left over as the default.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (decodeEquals(argv[0], argv[i]))
            return decodeResult(ctx, argv, argv[i + 1]);
    }
    // The value and full pairs make an odd count, so an even count means that a default stands
    // last. Without one, no match gives NULL.
    if (argc % 2 == 0)
        return decodeResult(ctx, argv, argv[argc - 1]);
    sqlite3_result_null(ctx);
}

// -------------------------------------------------------------------- concat

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // NULL arguments add nothing, so the result is NULL only when nothing was added at all.
    QString out;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL)
            out += valueText(argv[i]);
    }
    resultText(ctx, out);
}

// ------------------------------------------------------- + and - with dates

// An operand of + or -: a number, a date-time (text in the storage form),
// or a text read as a number (ORA-01722 when it is none).
struct Operand {
    enum Kind { Number, Date } kind;
    double value; // the number, or the date-time's day count
    // True only for an SQLite INTEGER. In that case value is left at 0 and must not be used: the
    // caller reads the 64-bit integer from the argument itself, which avoids rounding it to a
    // double.
    bool integer;
};

// An empty result means that the error is already set on ctx, so the caller has only to return.
// NULL must be handled before the call, since here it would end in the datatype error.
std::optional<Operand> operandOf(sqlite3_context* ctx, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Operand{Operand::Number, 0, true};
    case SQLITE_FLOAT:
        return Operand{Operand::Number, sqlite3_value_double(v), false};
    case SQLITE_TEXT:
        // The date form is tried before the number, so a text in the storage form counts as a
        // date-time and other text has to parse as a number.
        if (const auto date = dateArg(v))
            return Operand{Operand::Date, *date, false};
        if (const auto n = parseNumber(ArgText(v)))
            return Operand{Operand::Number, *n, false};
        resultError(ctx, "ORA-01722: invalid number");
        return std::nullopt;
    default:
        resultError(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got BINARY");
        return std::nullopt;
    }
}

// The server's + and -: numbers as numbers (whole numbers stay whole while
// they fit); a date-time plus or minus a number of days is a date-time;
// a date-time minus a date-time is the number of days between them.
template <bool Subtract>
void fnAddSubtract(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* a = argv[0];
    sqlite3_value* b = argv[1];
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto x = operandOf(ctx, a);
    if (!x)
        return;
    const auto y = operandOf(ctx, b);
    if (!y)
        return;
    // Two integers are computed in 64 bits; if that overflows, control falls out of the inner
    // block and the sum or difference is taken as doubles instead of wrapping round.
    if (x->kind == Operand::Number && y->kind == Operand::Number) {
        if (x->integer && y->integer) {
            sqlite3_int64 r = 0;
            const sqlite3_int64 i = sqlite3_value_int64(a), j = sqlite3_value_int64(b);
            if (!(Subtract ? __builtin_sub_overflow(i, j, &r) : __builtin_add_overflow(i, j, &r)))
                return sqlite3_result_int64(ctx, r);
        }
        const double i = x->integer ? double(sqlite3_value_int64(a)) : x->value;
        const double j = y->integer ? double(sqlite3_value_int64(b)) : y->value;
        return sqlite3_result_double(ctx, Subtract ? i - j : i + j);
    }
    // For a date-time on the right, integer is false and j is its day count, which the branches
    // below do not use; j matters only as a number of days.
    const double j = y->integer ? double(sqlite3_value_int64(b)) : y->value;
    if (x->kind == Operand::Date && y->kind == Operand::Number)
        return resultDate(ctx, Subtract ? x->value - j : x->value + j);
    if (x->kind == Operand::Date && y->kind == Operand::Date) {
        if (!Subtract)
            return resultError(ctx, "ORA-00975: date + date not allowed");
        // Whole seconds on both sides: the difference in days, without the
        // noise of binary fractions.
        const double seconds = std::round((x->value - y->value) * 86400.0);
        // Six hours give 21600 seconds and so 0.25; two full days give 172800 seconds and come
        // back as the integer 2 through resultNumber.
        return resultNumber(ctx, seconds / 86400.0);
    }
    if (!Subtract) // number + date
        return resultDate(ctx, (x->integer ? double(sqlite3_value_int64(a)) : x->value) + y->value);
    resultError(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
}

// orvex_number_text(column, text): 1, or ORA-01722 when the column holds a
// number and the text compared with it is no number.
void fnNumberText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Only a number set against unreadable text fails. A NULL on either side, or a column that
    // holds text, gives 1.
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT && isNumber(argv[0]) && !parseNumber(ArgText(argv[1])))
        return resultError(ctx, "ORA-01722: invalid number");
    sqlite3_result_int(ctx, 1);
}

// ------------------------------------------------------------------- to_char

// Number masks: 9 (digit, blank when leading), 0 (digit, zero when
// leading), "," or G (group), "." or D (decimal point), FM (no padding).
// The unpadded result has one position for the sign in front; a number
// that does not fit gives "#" in every position.
std::optional<QString> formatNumberMask(double value, const QString& maskIn, QString* error)
{
    QString mask = maskIn.toUpper();
    bool fm = false;
    if (mask.startsWith(QLatin1String("FM"))) {
        fm = true;
        mask.remove(0, 2);
    }
    // The first pass checks the mask and counts its positions. firstZero is the index from the
    // left of the first 0 before the point, or -1; from that position on, missing digits print as
    // zeros instead of blanks. For "9099" it is 1, so 5 prints as "005" behind blanks.
    int intPositions = 0, decPositions = 0, firstZero = -1;
    bool point = false;
    for (QChar c : mask) {
        if (c == u'9' || c == u'0') {
            if (point) {
                ++decPositions;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = intPositions;
                ++intPositions;
            }
        } else if (c == u'.' || c == u'D') {
            if (point) {
                *error = QStringLiteral("ORA-01481: invalid number format model");
                return std::nullopt;
            }
            point = true;
        } else if (c == u',' || c == u'G') {
            if (point) {
                *error = QStringLiteral("ORA-01481: invalid number format model");
                return std::nullopt;
            }
        } else {
            *error = QStringLiteral("ORA-01481: invalid number format model");
            return std::nullopt;
        }
    }
    // The digits are made from the absolute value and the sign is set at the end, so the mask's
    // positions hold digits only.
    const bool negative = value < 0;
    const QString fixed = format::FixedDecimal(std::fabs(value), decPositions);
    QString intDigits = fixed.section(QLatin1Char('.'), 0, 0);
    const QString decDigits = decPositions > 0 ? fixed.section(QLatin1Char('.'), 1, 1) : QString();
    // A zero integer part counts as no digits, so 0.5 under "9.99" prints ".50" behind blanks. A 0
    // in the mask or the rule for a lone zero below can bring the digit back.
    if (intDigits == u"0")
        intDigits.clear();
    // One "#" for each mask character and one for the sign: 1234 under "999" gives "####". FM has
    // already been removed from the mask and does not count.
    if (intDigits.size() > intPositions)
        return QString(int(mask.size()) + 1, QLatin1Char('#'));
    // A negative value whose printed digits are all zeros gets no minus sign, as with -0.001 under
    // "9.99".
    const bool isZero = intDigits.isEmpty() && decDigits.count(QLatin1Char('0')) == decDigits.size();
    // Integer part, right to left over the mask's integer section.
    int pointAt = int(mask.size());
    for (int i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'.' || mask[i] == u'D') {
            pointAt = i;
            break;
        }
    }
    QString body;
    int digitIndex = 0; // counts integer positions from the right
    // The mask is walked leftwards from the point, each position taking the next digit from the
    // right. Under "9,999" the value 1234 fills "1,234", while 12 runs out of digits before the
    // comma, which then turns into a blank to keep the width.
    for (int i = pointAt - 1; i >= 0; --i) {
        const QChar c = mask[i];
        const int posFromLeft = intPositions - 1 - digitIndex;
        if (c == u'9' || c == u'0') {
            QChar out = QLatin1Char(' ');
            if (digitIndex < intDigits.size())
                out = intDigits[intDigits.size() - 1 - digitIndex];
            else if (firstZero >= 0 && posFromLeft >= firstZero)
                out = QLatin1Char('0');
            else if (digitIndex == 0 && intDigits.isEmpty() && decPositions == 0)
                out = QLatin1Char('0'); // zero shows one digit
            body.prepend(out);
            ++digitIndex;
        } else {
            // A group separator shows only with a digit to its left.
            const bool digitLeft = digitIndex < intDigits.size() || (firstZero >= 0 && posFromLeft >= firstZero);
            body.prepend(digitLeft ? QChar(u',') : QChar(u' '));
        }
    }
    // Decimal part.
    QString dec;
    if (point) {
        QString d = decDigits;
        if (fm) {
            // Trailing zeros of 9 positions go in FM.
            int keep = int(d.size());
            const QString decMask = mask.mid(pointAt + 1);
            QString placeholders;
            for (QChar c : decMask)
                if (c == u'9' || c == u'0')
                    placeholders += c;
            while (keep > 0 && d[keep - 1] == u'0' && placeholders[keep - 1] == u'9')
                --keep;
            d.truncate(keep);
        }
        dec = QLatin1Char('.') + d;
    }
    // Sign in front of the first printed character.
    QString text = QLatin1Char(' ') + body;
    int first = 0;
    // text begins with the blank reserved for the sign, so first is at least 1 and first - 1 is a
    // valid place for the minus. If the integer part is all blanks, the sign lands directly before
    // the point, which is why dec is added only afterwards.
    while (first < text.size() && text[first] == u' ')
        ++first;
    if (negative && !isZero)
        text[first - 1] = QLatin1Char('-');
    text += dec;
    if (fm)
        text = text.trimmed();
    return text;
}

// index starts at 1, as QDate gives it: January is month 1 and Monday is day 1.
QString dateMaskNames(int index, bool month, bool abbrev)
{
    static const char* const months[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    static const char* const days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    const QString name = QLatin1String(month ? months[index - 1] : days[index - 1]);
    return abbrev ? name.left(3) : name;
}

// Date masks: YYYY YY RRRR RR MM MON MONTH DD DY DAY D HH24 HH12 HH MI SS AM PM,
// "literal", and punctuation copied.
std::optional<QString> formatDateMask(double dayCount, const QString& mask, QString* error)
{
    const QDateTime dt = QDateTimeFromDateTime(dayCount);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Elements are recognised in upper case, but quoted text and punctuation are copied from mask,
    // so a literal keeps its case.
    const QString up = mask.toUpper();
    QString out;
    bool fm = false;
    // Pads with zeros to w digits unless FM is on. fm is captured by reference, so an FM in the
    // middle of the mask affects the numbers after it.
    auto num = [&](int v, int w) {
        return fm ? QString::number(v) : QString::number(v).rightJustified(w, QLatin1Char('0'));
    };
    // The order of the tests matters, because the first match wins: longer elements stand before
    // their own prefixes, such as MONTH before MON, DDD before DD, HH24 before HH, and D after the
    // other elements that begin with it.
    for (int i = 0; i < up.size();) {
        auto at = [&](const char* k) { return up.mid(i, qsizetype(std::strlen(k))) == QLatin1String(k); };
        const QChar c = up[i];
        if (c == u'"') {
            const int close = int(up.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0) {
                *error = QStringLiteral("ORA-01821: date format not recognized");
                return std::nullopt;
            }
            out += mask.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (at("FM")) {
            fm = !fm;
            i += 2;
        } else if (at("YYYY") || at("RRRR")) {
            out += num(d.year(), 4);
            i += 4;
        } else if (at("YY") || at("RR")) {
            out += num(d.year() % 100, 2);
            i += 2;
        } else if (at("MONTH")) {
            out += dateMaskNames(d.month(), true, false);
            i += 5;
        } else if (at("MON")) {
            out += dateMaskNames(d.month(), true, true);
            i += 3;
        } else if (at("MM")) {
            out += num(d.month(), 2);
            i += 2;
        } else if (at("MI")) {
            out += num(t.minute(), 2);
            i += 2;
        } else if (at("DDD")) {
            out += num(d.dayOfYear(), 3);
            i += 3;
        } else if (at("DD")) {
            out += num(d.day(), 2);
            i += 2;
        } else if (at("DAY")) {
            out += dateMaskNames(d.dayOfWeek(), false, false);
            i += 3;
        } else if (at("DY")) {
            out += dateMaskNames(d.dayOfWeek(), false, true);
            i += 2;
        } else if (at("D")) {
            // Qt counts Monday as 1 to Sunday as 7; the mask's D starts with Sunday. So 7 % 7 + 1
            // gives 1 for Sunday, and Monday becomes 2.
            out += QString::number(d.dayOfWeek() % 7 + 1);
            i += 1;
        } else if (at("HH24")) {
            out += num(t.hour(), 2);
            i += 4;
        } else if (at("HH12") || at("HH")) {
            // On the twelve-hour clock both midnight and noon print as 12, and 13 prints as 1.
            out += num(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2);
            i += at("HH12") ? 4 : 2;
        } else if (at("SS")) {
            out += num(t.second(), 2);
            i += 2;
        } else if (at("AM") || at("PM")) {
            // Either element prints the half of the day that the time falls in; writing PM in the
            // mask does not force "PM".
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 2;
        } else if (!c.isLetterOrNumber()) {
            out += mask[i];
            ++i;
        } else {
            *error = QStringLiteral("ORA-01821: date format not recognized");
            return std::nullopt;
        }
    }
    return out;
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // A mask that is present but NULL makes the result NULL; the default formats below are for the
    // call with one argument only.
    if (argc == 1 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        if (argc > 1)
            return sqlite3_result_null(ctx);
        if (const auto date = dateArg(v)) {
            // This fixed mask consists of elements and punctuation that formatDateMask knows, so
            // it cannot fail and *s may be read without a test.
            QString e;
            const auto s = formatDateMask(*date, QStringLiteral("DD/MM/YYYY"), &e);
            return resultText(ctx, *s);
        }
        return resultText(ctx, valueText(v));
    }
    const QString mask = ArgText(argv[1]);
    QString error;
    std::optional<QString> out;
    // The value picks the kind of mask: a number takes a number mask, a text in the storage form a
    // date mask, and other text must parse as a number and is then formatted as one.
    if (isNumber(v)) {
        out = formatNumberMask(sqlite3_value_double(v), mask, &error);
    } else if (const auto date = dateArg(v)) {
        out = formatDateMask(*date, mask, &error);
    } else {
        const auto n = parseNumber(ArgText(v));
        if (!n)
            return resultError(ctx, "ORA-01722: invalid number");
        out = formatNumberMask(*n, mask, &error);
    }
    // SQLite copies the message during the call, so the temporary UTF-8 buffer need not live
    // longer.
    if (!out)
        return resultError(ctx, error.toUtf8().constData());
    resultText(ctx, *out);
}

// ----------------------------------------------------------------- to_number

void fnToNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // A number is handed back as it came, which keeps its storage class and all 64 bits of an
    // integer.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_value(ctx, v);
    const QString t = ArgText(v);
    // Text of blanks alone gives NULL, where parseNumber would have led to the invalid number
    // error.
    if (t.trimmed().isEmpty())
        return sqlite3_result_null(ctx);
    const auto n = parseNumber(t);
    if (!n)
        return resultError(ctx, "ORA-01722: invalid number");
    resultNumber(ctx, *n);
}

// ------------------------------------------------------------------- to_date

std::optional<double> parseDateMask(const QString& text, const QString& maskIn)
{
    const QString mask = maskIn.toUpper();
    // Parts that the mask does not name keep these defaults: "03/2024" under "MM/YYYY" is 1 March
    // 2024 at midnight.
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    int ti = 0;
    // Reads at most maxDigits digits from ti on and stops early at anything else, so "5/3/2024"
    // fits DD/MM/YYYY. Without a digit it still sets out to 0 and returns false.
    auto readNum = [&](int maxDigits, int& out) {
        int n = 0, v = 0;
        while (ti < text.size() && n < maxDigits && text[ti].isDigit()) {
            v = v * 10 + text[ti].digitValue();
            ++ti;
            ++n;
        }
        out = v;
        return n > 0;
    };
    for (int i = 0; i < mask.size();) {
        auto at = [&](const char* k) { return mask.mid(i, qsizetype(std::strlen(k))) == QLatin1String(k); };
        bool ok = true;
        if (at("YYYY") || at("RRRR")) {
            ok = readNum(4, y);
            i += 4;
        } else if (at("YY") || at("RR")) {
            ok = readNum(2, y);
            // Two-digit years below 50 fall in this century's 2000s and the others in the 1900s:
            // 49 is 2049, 50 is 1950.
            y += y < 50 ? 2000 : 1900;
            i += 2;
        } else if (at("MM")) {
            ok = readNum(2, mo);
            i += 2;
        } else if (at("MI")) {
            ok = readNum(2, mi);
            i += 2;
        } else if (at("DD")) {
            ok = readNum(2, d);
            i += 2;
        } else if (at("HH24")) {
            ok = readNum(2, h);
            i += 4;
        } else if (at("HH12") || at("HH")) {
            ok = readNum(2, h);
            i += at("HH12") ? 4 : 2;
        } else if (at("SS")) {
            ok = readNum(2, s);
            i += 2;
        } else {
            // Punctuation matches any punctuation or blank.
            if (ti < text.size() && !text[ti].isLetterOrNumber())
                ++ti;
            else if (ti < text.size())
                return std::nullopt;
            ++i;
        }
        // A missing number is accepted only where the text has ended. "05/03/2024" under
        // "DD/MM/YYYY HH24:MI:SS" stops at HH24 with the time at 00:00:00. If the text ends before
        // the day or month, that part is 0 and the date check below refuses it.
        if (!ok) {
            if (ti >= text.size())
                break; // the rest of the mask may be left out
            return std::nullopt;
        }
    }
    // The whole text must be used up, apart from trailing blanks; anything left over means that it
    // does not match the mask.
    while (ti < text.size() && text[ti] == u' ')
        ++ti;
    if (ti != text.size())
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return DateTimeFromQDateTime(QDateTime(date, time));
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // A value already in the storage form is a date-time whatever the mask says, so it is returned
    // without being parsed by it.
    if (const auto date = dateArg(v))
        return resultDate(ctx, *date);
    const QString t = ArgText(v).trimmed();
    // The default mask also takes a date without a time, since parseDateMask lets the text end
    // early.
    const QString mask = argc > 1 ? ArgText(argv[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    const auto d = parseDateMask(t, mask);
    if (!d)
        return resultError(ctx, "ORA-01861: literal does not match format string");
    resultDate(ctx, *d);
}

// --------------------------------------------------------------------- trunc

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // A date-time loses its time of day, and with a month or year format it also goes back to the
    // first day of that month or year.
    if (const auto date = dateArg(v)) {
        QDate day = QDateTimeFromDateTime(*date).date();
        if (argc > 1) {
            const QString f = ArgText(argv[1]).toUpper();
            if (f == u"MM" || f == u"MON" || f == u"MONTH")
                day = QDate(day.year(), day.month(), 1);
            else if (f == u"YYYY" || f == u"YY" || f == u"YEAR")
                day = QDate(day.year(), 1, 1);
        }
        return resultDate(ctx, DateTimeFromQDateTime(QDateTime(day, QTime(0, 0))));
    }
    double n;
    if (isNumber(v)) {
        n = sqlite3_value_double(v);
    } else {
        const auto p = parseNumber(ArgText(v));
        if (!p)
            return resultError(ctx, "ORA-01722: invalid number");
        n = *p;
    }
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const double scale = std::pow(10.0, places);
    // Cuts towards zero, so -1.7 becomes -1. With 2 places, 12.345 becomes 1234.5, then 1234, then
    // 12.34; with -2 the scale is 0.01 and 1234 becomes 1200.
    resultNumber(ctx, std::trunc(n * scale) / scale);
}

// ------------------------------------------------------------------- sysdate

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Takes the machine's local time, not UTC.
    resultDate(ctx, DateTimeFromQDateTime(QDateTime::currentDateTime()));
}

} // namespace

// SQLite keeps functions by name and argument count, so each count a function accepts needs its
// own row, and a row replaces a built-in such as upper or substr for that count. A count of -1
// accepts any number of arguments, which is why fnDecode checks for a minimum itself.
void registerOracleFunctions(sqlite3* db)
{
    struct Def {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Def defs[] = {
        {"upper", 1, fnUpper, true},
        {"lower", 1, fnLower, true},
        {"substr", 2, fnSubstr, true},
        {"substr", 3, fnSubstr, true},
        {"trim", 1, fnTrim<true, true>, true},
        {"ltrim", 1, fnTrim<true, false>, true},
        {"rtrim", 1, fnTrim<false, true>, true},
        {"decode", -1, fnDecode, true},
        {"orvex_concat", -1, fnConcat, true},
        {"orvex_add", 2, fnAddSubtract<false>, true},
        {"orvex_sub", 2, fnAddSubtract<true>, true},
        {"orvex_number_text", 2, fnNumberText, true},
        {"to_char", 1, fnToChar, true},
        {"to_char", 2, fnToChar, true},
        {"to_number", 1, fnToNumber, true},
        {"to_number", 2, fnToNumber, true},
        {"to_date", 1, fnToDate, true},
        {"to_date", 2, fnToDate, true},
        {"trunc", 1, fnTrunc, true},
        {"trunc", 2, fnTrunc, true},
        {"orvex_sysdate", 0, fnSysdate, false},
    };
    for (const Def& d : defs) {
        // SQLITE_DETERMINISTIC lets SQLite compute a call with constant arguments once and use the
        // function in indexes; SQLITE_INNOCUOUS admits it in views and triggers even when the
        // schema is not trusted. orvex_sysdate gets neither, because its result changes with the
        // clock.
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
        const int rc = sqlite3_create_function_v2(db, d.name, d.args, flags, nullptr, d.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw errorFor(db, rc);
    }
}

} // namespace orvex::db::sqlite
