// Draws the application icon as PNGs for the desktop entry:
//   kolvar-icon OUTPUT_FOLDER SIZE...   writes OUTPUT_FOLDER/SIZE/kolvar.png
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "LogoMark/AppIconView.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kolvar-icon OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Each size is written in the order given; the first failure ends the run with code 1, and
    // icons already written stay.
    for (int i = 2; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, such as "x", so the size <= 0 check rejects
        // it; "12px" reads as 12.
        const int size = std::atoi(argv[i]);
        const QString dir = folder + QLatin1Char('/') + QString::number(size);
        if (size <= 0 || !QDir().mkpath(dir)
            || !kolvar::app::AppIconView::render(size).save(dir + QStringLiteral("/kolvar.png"))) {
            std::fprintf(stderr, "kolvar-icon: cannot write the %s-pixel icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
