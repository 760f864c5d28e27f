#pragma once
// The "Save Photo" prompt asked before a save would replace a file.
#include <QString>

class QWidget;

// Results: 1 Yes, 6 Yes to All, 7 No, 2 Cancel (also Escape and the close box).
int RunSavePhotoPrompt(QWidget* parent, const QString& text);
