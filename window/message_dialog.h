#pragma once
// The source's own message dialog: a text, an icon and one of four button sets, modal to the
// acquisition window. The style's low four bits pick the button set, the next four the icon.
#include <QString>

#include "common/prompt_service.h"

class QWidget;

// Answers as the prompt service names them; kAnswerCancel for Escape, the close box, or a
// style without a button set.
int RunMessageDialog(QWidget* parent, int style, const QString& caption, const QString& text);
