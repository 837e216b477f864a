/*
 * Builds the programs' fonts from the family names of the layouts and has Qt replace those names
 * with Liberation Sans.
 */
#include "UiFonts.h"

#include <QApplication>

void InstallFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QApplication::setFont(SansSerifFont(11));
}

QFont LayoutFont(const QString& family, int pixelHeight, bool bold) {
    QFont font(family);
    // Pixels rather than points, so the text height does not vary with the screen's DPI.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QFont SansSerifFont(int pixelHeight, bool bold) {
    return LayoutFont(QStringLiteral("MS Sans Serif"), pixelHeight, bold);
}
