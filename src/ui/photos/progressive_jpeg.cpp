#include "ui/photos/progressive_jpeg.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace progressive_jpeg {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

[[noreturn]] void escape(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void quiet(j_common_ptr) {}

bool everyAverageRead(const jpeg_decompress_struct& info) {
    for (int c = 0; c < info.num_components; ++c) {
        if (info.coef_bits[c][0] < 0) {
            return false;
        }
    }
    return true;
}

// Decodes into `out`, which the caller owns: the jump back on an error leaves no C++ object
// of this frame unfinished. Returns false for a file that is not a progressive JPEG.
bool decode(FILE* file, QImage& out) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = escape;
    errors.base.output_message = quiet;
    if (setjmp(errors.escape) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !jpeg_has_multiple_scans(&info) ||
        !info.progressive_mode) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.buffered_image = TRUE;
    info.scale_num = 1;
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRX; // QImage::Format_RGB32 in memory on little endian
    info.dct_method = JDCT_IFAST;
    // Smoothing guesses the detail not read yet, which 1/8 size does not show.
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    int status = JPEG_SCAN_COMPLETED;
    while (!everyAverageRead(info) && status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED) {
        status = jpeg_consume_input(&info);
    }
    if (!everyAverageRead(info)) { // cut short: the whole decoder makes what it can of it
        jpeg_destroy_decompress(&info);
        return false;
    }
    out = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (out.isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_output(&info, info.input_scan_number);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_output(&info);
    // The rest of the file is of no use here.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

QImage readEighth(const QString& path) {
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr) {
        return {};
    }
    QImage out;
    const bool read = decode(file, out);
    std::fclose(file);
    return read ? out : QImage();
}

} // namespace progressive_jpeg
