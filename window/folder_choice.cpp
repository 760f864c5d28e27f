/*
 * Wraps the folder dialog: it falls back to the home folder when `start` is missing and appends a
 * trailing '/'.
 */
#include "window/folder_choice.h"

#include <QDir>
#include <QFileDialog>

QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    QString from = QDir(start).exists() ? start : QDir::homePath();
    QString folder = QFileDialog::getExistingDirectory(parent, title, from);
    if (folder.isEmpty()) return {};
    return folder.endsWith('/') ? folder : folder + '/';
}
