#pragma once
// Output devices for generated pages: any QPainter (the screen viewer at
// any zoom), a QImage, the printer, a PDF file. All draw the same display
// list; texts are drawn on the lines the engine made.

#include "platform/report/DisplayList.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace orvex::report {

// Draws page `index` with its top-left corner at the painter's origin,
// pxPerMm device pixels to the millimetre.
void PaintPage(QPainter& painter, const Document& doc, int index, double pxPerMm);

// Where characters [from, from + count) of text item `item` of page
// `index` are drawn by PaintPage at pxPerMm, in device pixels from the
// page's top-left corner (the item's height).
QRectF TextRangeBox(const Document& doc, int index, int item, int from, int count, double pxPerMm);

// The screen: a page as an image at zoomPercent of its size at dpi.
QImage RenderPage(const Document& doc, int index, double zoomPercent, double dpi = 96.0);

class PdfDevice {
public:
    // Writes every page to fileName (A4 or the document's paper, its
    // orientation, fonts embedded). The file appears only when complete;
    // ReportError when it cannot be written.
    static void write(const Document& doc, const QString& fileName);
};

// Where printers come from: by default the system's default printer (or
// its first one), nullptr when it has none. Replaceable, e.g. by tests
// that print into a PDF printer; an empty function restores the system's.
using PrinterProvider = std::function<std::unique_ptr<QPrinter>()>;
void SetPrinterProvider(PrinterProvider provider);
// A printer from the provider; nullptr when there is none.
std::unique_ptr<QPrinter> NewPrinter();

// The print dialog: lets the user choose the printer, the pages (1 to
// pageCount) and the number of copies on printer; false when the user
// cancels. By default the platform's print dialog; replaceable like the
// printers (an empty function restores it).
using PrintDialogRunner = std::function<bool(QPrinter& printer, int pageCount, QWidget* parent)>;
void SetPrintDialog(PrintDialogRunner dialog);

class PrinterDevice {
public:
    // The default printer; ReportError when the system has no printer.
    PrinterDevice();
    ~PrinterDevice();
    // Whether the system has a printer to print on.
    static bool available();
    QPrinter& printer() { return *m_printer; }
    // Shows the print dialog for doc's pages; false when the user cancelled
    // (nothing is to be printed then).
    bool setup(const Document& doc, QWidget* parent = nullptr);
    // Prints the pages the printer's range names (all by default), as many
    // copies as it asks for.
    void print(const Document& doc);

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace orvex::report
