/*
 * Builds and runs a modal dialog asking whether to replace a file. Yes, Yes to All, No and Cancel
 * sit right-aligned under a wrapping message, and the chosen button's result code is returned.
 */
#include "window/save_photo_prompt.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/string_table.h"
#include "window/resource_text.h"

namespace {

constexpr int kResultCancel = 2;
constexpr int kTextId = 1211;

}  // namespace

int RunSavePhotoPrompt(QWidget* parent, const QString& text) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Save Photo"));
    dialog.setWindowModality(Qt::WindowModal);
    auto* message = new QLabel(text, &dialog);
    message->setObjectName(QString::number(kTextId));
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    struct Choice {
        QString caption;
        int result;
    };
    const Choice choices[] = {{ResourceText(kIdsYesButton), 1},
                              {QObject::tr("Yes to &All"), 6},
                              {ResourceText(kIdsNoButton), 7},
                              {QObject::tr("Cancel"), kResultCancel}};
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(choice.caption, &dialog);
        // Auto-default is off on every button, so Enter presses Yes, the one default, rather than
        // whichever button has focus.
        button->setAutoDefault(false);
        button->setDefault(choice.result == 1);
        int result = choice.result;
        QObject::connect(button, &QPushButton::clicked, &dialog,
                         [&dialog, result] { dialog.done(result); });
        buttons->addWidget(button);
    }
    auto* column = new QVBoxLayout(&dialog);
    column->addWidget(message);
    column->addSpacing(8);
    column->addLayout(buttons);
    // Fixing the size to the finished layout's hint keeps the dialog from being resized.
    dialog.setFixedSize(dialog.sizeHint());
    int result = dialog.exec();
    // Escape and the close box reject with 0, which becomes Cancel's 2; each button ends the
    // dialog with its own code.
    return result == QDialog::Rejected ? kResultCancel : result;
}
