#pragma once

#include <QFont>
#include <QString>

// "MS Sans Serif" and "Arial" do not exist on Linux; Liberation Sans has
// Arial's metrics and stands in for both so the pixel layout holds.
void InstallFontSubstitutes();

// A font of the window layouts, sized by its character height in pixels.
QFont LayoutFont(const QString& family, int pixelHeight, bool bold = false);
QFont SansSerifFont(int pixelHeight, bool bold = false);
