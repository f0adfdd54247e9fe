/*
 * Streams spreadsheet cells to a temporary .xlsx through libxlsxwriter and puts it in the target's
 * place on save. Sheet names and column widths live in m_sheets from one save to the next, while
 * the file being written lives in m_pending, which the first cell, or save() itself, creates.
 * Every cell passes through target(), which checks its position and hands back the worksheet to
 * write to. A sheet's index in m_sheets is also its index in Pending::sheets, so no sheet may be
 * added while a file is pending.
 */
#include "platform/xls/Workbook.h"

#include "platform/files/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace orvex::xls {

XlsError::XlsError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

struct Workbook::Sheet {
    QString name;
    std::map<int, double> widths;
    int lastRow = -1; // of the pending file
};

// The file being written: libxlsxwriter in constant-memory mode, under a
// temporary name until save() puts it in place of the target.
struct Workbook::Pending {
    explicit Pending(const QString& target)
        : file(target)
    {
    }
    files::OutputFile file;
    // Owned by the library: workbook_close() frees the book with its worksheets and formats.
    // Destroying a Pending does not, so the book is closed before its Pending is dropped.
    lxw_workbook* book = nullptr;
    std::vector<lxw_worksheet*> sheets;
    QHash<QString, lxw_format*> formats;
};

namespace {

void check(lxw_error err, const char* what)
{
    if (err != LXW_NO_ERROR)
        throw XlsError(QStringLiteral("Erro ao gravar a planilha (%1): %2")
                           .arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(err))));
}

} // namespace

Workbook::Workbook() { appendSheet(); }

Workbook::~Workbook() { discardPending(); }

void Workbook::setFileName(const QString& fileName) { m_fileName = fileName; }

QString Workbook::sheetName(int sheet) const
{
    if (sheet < 0 || sheet >= sheetCount())
        throw XlsError(QStringLiteral("A planilha %1 não existe").arg(sheet));
    return m_sheets[std::size_t(sheet)]->name;
}

Workbook::Sheet& Workbook::sheetAt(int sheet)
{
    if (sheet < 0 || sheet >= sheetCount())
        throw XlsError(QStringLiteral("A planilha %1 não existe").arg(sheet));
    return *m_sheets[std::size_t(sheet)];
}

int Workbook::appendSheet()
{
    // The pending file got its worksheets when it was created, so a sheet added now would have no
    // entry in Pending::sheets.
    if (m_pending)
        throw XlsError(QStringLiteral("Não é possível acrescentar uma planilha durante a gravação"));
    // The search starts at the sheet count plus one: with Sheet1 and Sheet3 present it tries
    // Sheet3, finds it taken and settles on Sheet4.
    for (int n = sheetCount() + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        bool taken = false;
        for (const auto& s : m_sheets)
            taken = taken || s->name.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken) {
            m_sheets.push_back(std::make_unique<Sheet>());
            m_sheets.back()->name = name;
            return sheetCount() - 1;
        }
    }
}

void Workbook::renameSheet(int sheet, const QString& name)
{
    Sheet& s = sheetAt(sheet);
    if (m_pending)
        throw XlsError(QStringLiteral("Não é possível renomear uma planilha durante a gravação"));
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    bool valid = !name.isEmpty() && name.size() <= 31 && !name.startsWith(QLatin1Char('\''))
        && !name.endsWith(QLatin1Char('\''));
    for (QChar ch : name)
        valid = valid && !forbidden.contains(ch);
    if (!valid)
        throw XlsError(QStringLiteral("Nome de planilha inválido: %1").arg(name));
    // Skipping the sheet itself lets a rename change only the case of its name.
    for (int i = 0; i < sheetCount(); ++i)
        if (i != sheet && m_sheets[std::size_t(i)]->name.compare(name, Qt::CaseInsensitive) == 0)
            throw XlsError(QStringLiteral("Já existe uma planilha chamada %1").arg(name));
    s.name = name;
}

void Workbook::clearSheet(int sheet)
{
    Sheet& s = sheetAt(sheet);
    s.widths.clear();
    // The discard drops the pending cells of the other sheets too; when this sheet has none
    // pending, theirs are kept.
    if (m_pending && s.lastRow >= 0)
        discardPending();
}

void Workbook::discardPending() noexcept
{
    if (!m_pending)
        return;
    // Closing is also what frees the book, and it must come before the reset destroys the file
    // object.
    workbook_close(m_pending->book); // writes the temporary file, which goes
    m_pending.reset();
    for (auto& s : m_sheets)
        s->lastRow = -1;
}

Workbook::Pending& Workbook::pending()
{
    if (m_pending)
        return *m_pending;
    if (m_fileName.isEmpty())
        throw XlsError(QStringLiteral("A planilha não tem nome de arquivo"));
    // Built in a local and moved to m_pending only when complete, so a failure leaves no file
    // pending and the next write starts afresh.
    std::unique_ptr<Pending> p;
    try {
        p = std::make_unique<Pending>(m_fileName);
    } catch (const files::WriteError& e) {
        throw XlsError(e.message());
    }
    lxw_workbook_options options{};
    // The library then keeps only the current row in memory and writes it out when a later one
    // begins, hence the row order that target() enforces.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray path = QFile::encodeName(p->file.pendingPath());
    p->book = workbook_new_opt(path.constData(), &options);
    if (!p->book)
        throw XlsError(QStringLiteral("Não foi possível criar a planilha %1").arg(m_fileName));
    for (const auto& s : m_sheets) {
        const QByteArray name = s->name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(p->book, name.constData());
        if (!ws) {
            workbook_close(p->book);
            throw XlsError(QStringLiteral("Nome de planilha inválido: %1").arg(s->name));
        }
        p->sheets.push_back(ws);
    }
    m_pending = std::move(p);
    return *m_pending;
}

namespace {

lxw_row_t rowOf(int row)
{
    if (row < 0 || row >= LXW_ROW_MAX)
        throw XlsError(QStringLiteral("Linha fora da planilha: %1").arg(row + 1));
    return lxw_row_t(row);
}

lxw_col_t columnOf(int column)
{
    if (column < 0 || column >= LXW_COL_MAX)
        throw XlsError(QStringLiteral("Coluna fora da planilha: %1").arg(column + 1));
    return lxw_col_t(column);
}

} // namespace

// The checks run before pending(), so a bad position neither creates a file nor moves the row
// mark. With lastRow 5, rows 5 and 6 are accepted and row 4 throws.
Workbook::Target Workbook::target(int sheet, int column, int row)
{
    Sheet& s = sheetAt(sheet);
    const lxw_row_t r = rowOf(row);
    const lxw_col_t c = columnOf(column);
    if (int(r) < s.lastRow)
        throw XlsError(QStringLiteral("A linha %1 já foi gravada na planilha %2").arg(row + 1).arg(s.name));
    lxw_worksheet* ws = pending().sheets[std::size_t(sheet)];
    s.lastRow = int(r);
    return {ws, r, c};
}

lxw_format* Workbook::numberFormat(const QString& format)
{
    if (format.isEmpty())
        return nullptr;
    Pending& p = pending();
    // A new key yields a null slot, filled here once, so cells with the same mask share one format
    // in the file.
    lxw_format*& f = p.formats[format];
    if (!f) {
        f = workbook_add_format(p.book);
        const QByteArray mask = format.toUtf8();
        format_set_num_format(f, mask.constData());
    }
    return f;
}

void Workbook::writeNumber(int sheet, int column, int row, double value, const QString& format)
{
    const auto [ws, r, c] = target(sheet, column, row);
    check(worksheet_write_number(ws, r, c, value, numberFormat(format)), "número");
}

void Workbook::writeInteger(int sheet, int column, int row, qint64 value, const QString& format)
{
    const auto [ws, r, c] = target(sheet, column, row);
    // Spreadsheet cells hold doubles, so integers are exact up to 2^53 in magnitude.
    check(worksheet_write_number(ws, r, c, double(value), numberFormat(format)), "inteiro");
}

void Workbook::writeDateTime(int sheet, int column, int row, double dayCount, const QString& format)
{
    const auto [ws, r, c] = target(sheet, column, row);
    check(worksheet_write_number(ws, r, c, dayCount, numberFormat(format)), "data");
}

void Workbook::writeText(int sheet, int column, int row, const QString& text)
{
    const auto [ws, r, c] = target(sheet, column, row);
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_write_string(ws, r, c, utf8.constData(), nullptr), "texto");
}

void Workbook::setColumnWidth(int sheet, int column, double width)
{
    sheetAt(sheet).widths[int(columnOf(column))] = width;
}

void Workbook::save()
{
    // With no cell written yet this creates the file, so a workbook of empty sheets can be saved.
    Pending& p = pending();
    for (std::size_t i = 0; i < m_sheets.size(); ++i)
        for (const auto& [column, width] : m_sheets[i]->widths)
            check(worksheet_set_column(p.sheets[i], lxw_col_t(column), lxw_col_t(column), width, nullptr),
                  "largura da coluna");
    // Cleared so that a nonzero value after the close does not stem from an earlier call.
    errno = 0;
    const lxw_error err = workbook_close(p.book);
    const int reason = errno; // the system's, where a write failed
    // The close has freed the book whether or not it succeeded, so m_pending is emptied before
    // anything can throw; otherwise the destructor would close the book a second time. On an
    // error, the file object is destroyed here uncommitted.
    const std::unique_ptr<Pending> written = std::move(m_pending);
    for (auto& s : m_sheets)
        s->lastRow = -1;
    if (err != LXW_NO_ERROR)
        throw XlsError(files::WriteError(m_fileName,
                                         reason ? QString::fromLocal8Bit(std::strerror(reason))
                                                : QString::fromUtf8(lxw_strerror(err)))
                           .message());
    try {
        written->file.commit();
    } catch (const files::WriteError& e) {
        throw XlsError(e.message());
    }
}

} // namespace orvex::xls
