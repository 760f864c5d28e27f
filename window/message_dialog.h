#pragma once
// The source's own message dialog: a text, an icon and one of four button sets, modal to the
// acquisition window. The style's low four bits pick the button set, the next four the icon.
#include <QString>

class QWidget;

namespace message_style {
inline constexpr int kOk = 0;
inline constexpr int kYesNo = 4;
inline constexpr int kOkEraseAllHelp = 14;
inline constexpr int kOkHelp = 15;
inline constexpr int kStop = 0x10;
inline constexpr int kQuestion = 0x20;
inline constexpr int kExclamation = 0x30;
inline constexpr int kInformation = 0x40;
inline constexpr int kSourceIcon = 0xF0;
}  // namespace message_style

// Results: 1 OK, 6 Yes, 7 No, 15 Erase All, 2 cancelled (Escape, closing, or no dialog).
int RunMessageDialog(QWidget* parent, int style, const QString& caption, const QString& text);
