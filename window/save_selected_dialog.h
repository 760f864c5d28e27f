#pragma once
// "Save Selected...": the folder to save into and the file format.
#include <QString>

class QWidget;

struct SaveChoice {
    QString folder;  // ends with the path separator
    QString extension;
    int format = 0;  // the controller's save format
};

// False when the user cancels.
bool AskSaveChoice(QWidget* parent, const QString& startFolder, SaveChoice& choice);
