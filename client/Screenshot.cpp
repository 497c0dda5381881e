/*
 * Captures the main window or the screen and writes it as a JPEG in three steps. SaveDesktopToJpeg
 * grabs the picture and copies it into a bottom-up buffer, ConvertScreenBits turns that into
 * packed RGB, and WriteRgbToJpegFile encodes it. The rows stay bottom first from the copy to the
 * writer, so a change of order in one step must be matched in the others.
 */
#include "client/Screenshot.h"

#include "client/CGameApp.h"
#include "client/PlainMessageBox.h"
#include "client/core/JpegWriter.h"
#include "platform/qt/GbkQt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace client {

namespace {

std::uint8_t expand5(unsigned v)
{
    // The middle values run from 16 (v = 1) to 248 (v = 30). 31 needs its own case because 8 * 31
    // + 8 = 256 does not fit a byte.
    return v == 0 ? 0 : v == 31 ? 255 : static_cast<std::uint8_t>(8 * v + 8);
}

// The application's main window, whichever window is active (a dialog, a popup or another
// program's); null before the main frame exists.
QWidget* main_window()
{
    CGameApp* app = GetGameApp();
    IGameFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? frame->main_window() : nullptr;
}

} // namespace

int WriteRgbToJpegFile(const std::string& file, const std::uint8_t* pixels, int width, int height,
                       int quality)
{
    if (!pixels || width <= 0 || height <= 0)
        return 0;
    // The caller must supply width * 3 * height bytes without row padding; the raw pointer carries
    // no length to check.
    std::span<const std::uint8_t> bytes(pixels, static_cast<std::size_t>(width) * 3 *
                                                    static_cast<std::size_t>(height));
    JpegResult result = WriteRgbJpeg(file, bytes, width, height, quality);
    // A message box needs a QApplication; without one the failure shows only in the return value
    // 0.
    if (result == JpegResult::CannotOpen && qobject_cast<QApplication*>(QCoreApplication::instance()))
        RunPlainMessageBox(QMessageBox::Warning, QString(), gbk::to_qstring(JpegOpenFailureText(file)),
                           PlainBoxButtons::Ok);
    return result == JpegResult::Written ? 1 : 0;
}

std::optional<std::vector<std::uint8_t>>
ConvertScreenBits(int bits_per_pixel, std::span<const std::uint8_t> bits, int width, int height, int stride)
{
    if ((bits_per_pixel != 32 && bits_per_pixel != 16) || width <= 0 || height <= 0)
        return std::nullopt;
    const std::size_t pixel_bytes = static_cast<std::size_t>(bits_per_pixel / 8);
    // Rows may be padded but not short: 3 pixels of 16 bits need a stride of at least 6, and 8 is
    // accepted. The buffer must hold the padding of the last row too.
    if (stride < 0 || static_cast<std::size_t>(stride) < pixel_bytes * static_cast<std::size_t>(width) ||
        bits.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height))
        return std::nullopt;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
    std::size_t out = 0;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* line =
            bits.data() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(row);
        for (int column = 0; column < width; ++column) {
            const std::uint8_t* p = line + pixel_bytes * static_cast<std::size_t>(column);
            if (bits_per_pixel == 32) {
                rgb[out++] = p[2];
                rgb[out++] = p[1];
                rgb[out++] = p[0];
            } else {
                // The word is stored low byte first: bytes 00 7C give 0x7C00, whose red field is
                // 31, so the pixel becomes 255, 0, 0.
                unsigned v = p[0] | unsigned(p[1]) << 8;
                rgb[out++] = expand5((v >> 10) & 31);
                rgb[out++] = expand5((v >> 5) & 31);
                rgb[out++] = expand5(v & 31);
            }
        }
    }
    return rgb;
}

int SaveDesktopToJpeg(const std::string& file, int quality)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    QWidget* window = main_window();
    QPixmap shot = window ? screen->grabWindow(window->winId()) : screen->grabWindow(0);
    QImage image = shot.toImage();
    if (image.isNull())
        return 0;
    // Both targets fix the channel layout that ConvertScreenBits expects, since a grabbed image of
    // the same depth may be laid out otherwise.
    if (image.depth() == 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    else if (image.depth() == 16)
        image = image.convertToFormat(QImage::Format_RGB555);
    else
        return 0;
    // The screen's rows bottom first, as the capture hands them over.
    const int stride = static_cast<int>(image.bytesPerLine());
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) *
                                   static_cast<std::size_t>(image.height()));
    for (int row = 0; row < image.height(); ++row)
        std::copy_n(image.constScanLine(image.height() - 1 - row), stride,
                    bits.begin() + static_cast<std::ptrdiff_t>(stride) * row);
    auto rgb = ConvertScreenBits(image.depth(), bits, image.width(), image.height(), stride);
    if (!rgb)
        return 0;
    return WriteRgbToJpegFile(file, rgb->data(), image.width(), image.height(), quality);
}

} // namespace client
