#pragma once

// One row of a window's layout table: the control shows its text, sits at
// its place in its font, and its text is not cut off.

#include <QGroupBox>
#include <QTest>
#include <QWidget>

inline QString ShownText(const QWidget* control) {
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    return control->property("text").toString();
}

// text: null for any (a number, a time); geometry: an empty size where only
// the position counts (a control sized to its text); pixelSize: 0 for the
// style's font.
inline void CompareControl(const QWidget* control, const QString& text, const QRect& geometry,
                           int pixelSize) {
    QVERIFY(control);
    const QString shown = ShownText(control);
    if (!text.isNull())
        QCOMPARE(shown, text);
    if (geometry.size().isEmpty())
        QCOMPARE(control->pos(), geometry.topLeft());
    else
        QCOMPARE(control->geometry(), geometry);
    if (pixelSize > 0)
        QCOMPARE(control->font().pixelSize(), pixelSize);
    // The mnemonic's "&" is not drawn.
    const QString drawn = QString(shown).remove(QLatin1Char('&'));
    QVERIFY2(control->fontMetrics().horizontalAdvance(drawn) <= control->width(),
             qPrintable(QStringLiteral("\"%1\" is cut off").arg(drawn)));
}
