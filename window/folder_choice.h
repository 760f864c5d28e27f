#pragma once
// The folder choice behind "&Open Folder..." and "&Browse...".
#include <QString>

class QWidget;

// Asks the user for a folder, starting in `start` when it exists; the chosen folder ends with the
// path separator, or the text is empty when the user cancels.
QString ChooseFolder(QWidget* parent, const QString& title, const QString& start);
