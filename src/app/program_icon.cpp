#include "app/program_icon.h"

namespace zvr {

QIcon ProgramIcon() {
    // Rendered from data/icons/veltrix-zvr100.svg; PNGs need no image plugin to load.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            i.addFile(QStringLiteral(":/icons/hicolor/%1x%1/veltrix-zvr100.png").arg(size),
                      QSize(size, size));
        return i;
    }();
    return icon;
}

} // namespace zvr
