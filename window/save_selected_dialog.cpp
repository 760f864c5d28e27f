/*
 * Asks for a folder and a save format in one modal dialog and writes them into a SaveChoice. The
 * folder can be typed or picked with Browse, and the format table maps each label to the extension
 * and controller format it stands for.
 */
#include "window/save_selected_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/photo_page_controller.h"
#include "window/folder_choice.h"

namespace {

struct FormatChoice {
    const char* label;
    const char* extension;
    int format;
};

const FormatChoice kFormats[] = {
    {"Windows Bitmap (*.bmp)", "bmp", kSaveFormatBmp},
    {"Tagged Image File Format (*.tif)", "tif", kSaveFormatTiff},
    {"JPEG File Interchange Format (*.jpg)", "jpg", kSaveFormatJpeg},
};

}  // namespace

bool AskSaveChoice(QWidget* parent, const QString& startFolder, SaveChoice& choice) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Save Selected"));
    dialog.setWindowModality(Qt::WindowModal);
    // A start folder that does not exist gives way to the home folder.
    auto* folder = new QLineEdit(QDir(startFolder).exists() ? startFolder : QDir::homePath(),
                                 &dialog);
    folder->setMinimumWidth(300);
    auto* browse = new QPushButton(QObject::tr("&Browse..."), &dialog);
    auto* format = new QComboBox(&dialog);
    for (const FormatChoice& f : kFormats) format->addItem(f.label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel,
                                         &dialog);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QObject::tr("Save &in:"), folderRow);
    form->addRow(QObject::tr("&Format:"), format);
    form->addRow(buttons);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        QString chosen = ChooseFolder(&dialog, QObject::tr("Save Selected"), folder->text());
        // An empty result from the folder chooser leaves the typed folder as it is.
        if (!chosen.isEmpty()) folder->setText(chosen);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An accepted dialog with an empty folder still counts as cancelled, and choice is left
    // untouched.
    if (dialog.exec() != QDialog::Accepted || folder->text().isEmpty()) return false;
    // currentIndex is -1 when nothing is chosen, which falls back to the first format.
    const FormatChoice& f = kFormats[std::max(0, format->currentIndex())];
    // A separator is added only when missing, so "/data/photos" and "/data/photos/" both give
    // "/data/photos/".
    choice.folder = folder->text().endsWith('/') ? folder->text() : folder->text() + '/';
    choice.extension = f.extension;
    choice.format = f.format;
    return true;
}
