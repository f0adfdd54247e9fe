#pragma once
// Output devices for generated pages: any QPainter (the screen viewer at
// any zoom), a QImage, the printer, a PDF file. All draw the same display
// list; texts are drawn on the lines the engine made.

#include "platform/report/DisplayList.h"

#include <QImage>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;

namespace orvex::report {

// Draws page `index` with its top-left corner at the painter's origin,
// pxPerMm device pixels to the millimetre.
void PaintPage(QPainter& painter, const Document& doc, int index, double pxPerMm);

// The screen: a page as an image at zoomPercent of its size at dpi.
QImage RenderPage(const Document& doc, int index, double zoomPercent, double dpi = 96.0);

class PdfDevice {
public:
    // Writes every page to fileName (A4 or the document's paper, its
    // orientation, fonts embedded). The file appears only when complete;
    // ReportError when it cannot be written.
    static void write(const Document& doc, const QString& fileName);
};

class PrinterDevice {
public:
    // The default printer; ReportError when the system has no printer.
    PrinterDevice();
    ~PrinterDevice();
    // Whether the system has a printer to print on.
    static bool available();
    QPrinter& printer() { return *m_printer; }
    // Prints pages from..to (1-based, 0 = all).
    void print(const Document& doc, int from = 0, int to = 0);

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace orvex::report
