#pragma once
// PDF writers measured against the report's own (bench only): QPdfWriter
// through QPainter, and Cairo's PDF surface. Both draw the display lists
// the way the screen does.

#include "platform/report/DisplayList.h"

#include <QString>

void WriteWithQPdfWriter(const orvex::report::Document& doc, const QString& fileName);
void WriteWithCairo(const orvex::report::Document& doc, const QString& fileName);
