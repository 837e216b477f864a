/*
 * Builds a small fixed-width dialog around one masked input field and hands out what was typed.
 * Its buttons end the dialog with accept or reject and leave the field as it is.
 */
#include "PinEntry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPinEntry::TPinEntry(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PinEntry"));
    setWindowTitle(QStringLiteral("Neue Pinnummer:"));
    prompt = new QLabel(QStringLiteral("Pin"), this);
    entry = new QLineEdit(this);
    entry->setObjectName(QStringLiteral("entry"));
    entry->setEchoMode(QLineEdit::Password);
    entry->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    entry->setMaxLength(255);
    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // Enter in the field then presses this button.
    okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(entry);
    layout->addWidget(buttons);
    setFixedWidth(260);
    entry->setFocus();
}

// Gives the characters as typed, not the masks, and does so after a rejection too, so callers must
// look at the dialog's result first.
QString TPinEntry::text() const {
    return entry->text();
}
