#pragma once
// Where a report's pages go (Report::DeviceType): a viewer, the printer or
// a PDF file, chosen in one place.

#include <QString>

#include <optional>

namespace orvex::report {

enum class OutputDevice { Screen, Printer, PDFFile };

// The device's name in layouts and messages: "Screen", "Printer",
// "PDFFile".
inline QString OutputDeviceName(OutputDevice device)
{
    switch (device) {
    case OutputDevice::Printer:
        return QStringLiteral("Printer");
    case OutputDevice::PDFFile:
        return QStringLiteral("PDFFile");
    case OutputDevice::Screen:
        break;
    }
    return QStringLiteral("Screen");
}

// The device of that name, or none.
inline std::optional<OutputDevice> OutputDeviceNamed(const QString& name)
{
    for (const OutputDevice device : {OutputDevice::Screen, OutputDevice::Printer, OutputDevice::PDFFile})
        if (name == OutputDeviceName(device))
            return device;
    return std::nullopt;
}

} // namespace orvex::report
