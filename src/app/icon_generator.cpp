/*
 * Writes the application icon as PNG files at each size named on the command line, and stops with
 * status 1 at the first size that cannot be written.
 */
#include "app/app_icon.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

// Writes the program's icon as <folder>/keifuna-<size>.png for each size given.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: keifuna_icon_generator FOLDER SIZE...\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, so "abc" is refused by the size check below
        // rather than painted.
        const int size = std::atoi(argv[i]);
        const QString path = QStringLiteral("%1/keifuna-%2.png").arg(folder).arg(size);
        if (size <= 0 || !paintAppIcon(size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
