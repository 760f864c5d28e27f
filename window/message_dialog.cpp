/*
 * Builds a modal message dialog from a style value. FindButtonSet matches the low four bits
 * against the button-set table, and IconFor maps the next four bits to a standard or source icon.
 * Each button with an answer closes the dialog through done() with that answer, which exec() then
 * returns. Rejection by Escape or the close box becomes kAnswerCancel.
 */
#include "window/message_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "resources/string_table.h"
#include "window/control_ids.h"
#include "window/resource_text.h"
#include "window/source_icon.h"

namespace {

// Help has no help file behind it; the button stays and does nothing.
constexpr int kNoResult = -1;

// id becomes the button's object name, captionId is the string resource used for its caption, and
// result is the code passed to done(), or kNoResult for no action.
struct DialogButton {
    int id;
    int captionId;
    int result;
};

// style is the low-nibble value that selects this set, buttons are listed in their left-to-right
// order, and defaultId names the button that takes Enter and starts with focus.
struct ButtonSet {
    int style;
    std::initializer_list<DialogButton> buttons;
    int defaultId;
};

// Yes/No defaults to No, so pressing Enter declines.
const ButtonSet kButtonSets[] = {
    {kButtonsOk, {{ctl::kMessageButton1, kIdsOkButton, kAnswerOk}}, ctl::kMessageButton1},
    {kButtonsYesNo,
     {{ctl::kMessageButton2, kIdsYesButton, kAnswerYes}, {ctl::kMessageButton3, kIdsNoButton, kAnswerNo}},
     ctl::kMessageButton3},
    {kButtonsOkHelp,
     {{ctl::kMessageButton2, kIdsOkButton, kAnswerOk}, {ctl::kMessageButton3, kIdsHelpButton, kNoResult}},
     ctl::kMessageButton2},
    {kButtonsOkEraseAllHelp,
     {{ctl::kMessageButton4, kIdsOkButton, kAnswerOk},
      {ctl::kMessageButton1, kIdsEraseAllButton, kAnswerEraseAll},
      {ctl::kMessageButton5, kIdsHelpButton, kNoResult}},
     ctl::kMessageButton4},
};

QIcon IconFor(int iconBits) {
    QStyle* style = QApplication::style();
    switch (iconBits) {
        case kIconStop:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case kIconQuestion:
            return style->standardIcon(QStyle::SP_MessageBoxQuestion);
        case kIconExclamation:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case kIconInformation:
            return style->standardIcon(QStyle::SP_MessageBoxInformation);
        case kIconSource:
            return SourceIcon();
        default:
            return {};
    }
}

// Only the low four bits take part, so icon bits never affect the match. The first matching set
// wins, and with no match the caller answers kAnswerCancel without showing a dialog.
const ButtonSet* FindButtonSet(int style) {
    for (const ButtonSet& set : kButtonSets) {
        if (set.style == (style & 0x0F)) return &set;
    }
    return nullptr;
}

}  // namespace

int RunMessageDialog(QWidget* parent, int style, const QString& caption, const QString& text) {
    const ButtonSet* set = FindButtonSet(style);
    if (!set) return kAnswerCancel;
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    // Window modality blocks input only to the parent's window, not the whole application.
    dialog.setWindowModality(Qt::WindowModal);

    auto* message = new QLabel(text, &dialog);
    message->setObjectName(ControlName(ctl::kMessageText));
    message->setWordWrap(true);
    message->setMinimumWidth(320);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout;
    // An icon value with no case in IconFor gives a null icon. Then neither the icon label nor its
    // spacing is added, and the text starts at the left edge.
    QIcon icon = IconFor(style & 0xF0);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(&dialog);
        iconLabel->setObjectName(ControlName(ctl::kMessageIcon));
        iconLabel->setPixmap(icon.pixmap(32, 32));
        row->addWidget(iconLabel, 0, Qt::AlignTop);
        row->addSpacing(12);
    }
    row->addWidget(message, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const DialogButton& choice : set->buttons) {
        auto* button = new QPushButton(ResourceText(choice.captionId), &dialog);
        button->setObjectName(ControlName(choice.id));
        // Without auto-default, only the set's default button answers Enter, not whichever button
        // has focus.
        button->setAutoDefault(false);
        if (choice.id == set->defaultId) {
            button->setDefault(true);
            button->setFocus();
        }
        int result = choice.result;
        // Help buttons get no connection, so clicking one leaves the dialog open.
        if (result != kNoResult) {
            QObject::connect(button, &QPushButton::clicked, &dialog,
                             [&dialog, result] { dialog.done(result); });
        }
        buttons->addWidget(button);
    }
    auto* column = new QVBoxLayout(&dialog);
    column->addLayout(row);
    column->addSpacing(8);
    column->addLayout(buttons);
    // The size is fixed once the layout is complete, so the dialog keeps its natural size and
    // cannot be resized.
    dialog.setFixedSize(dialog.sizeHint());
    // Escape and the close box end the dialog as cancelled.
    int result = dialog.exec();
    // done() makes exec() return the chosen answer, while rejection returns QDialog::Rejected,
    // which is reported as kAnswerCancel.
    return result == QDialog::Rejected ? kAnswerCancel : result;
}
