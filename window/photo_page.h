#pragma once
// What the Camera and Folder pages share: the thumbnail grid with its scroll bar, "&Get Picture",
// "Select &All", the hidden "&Save Picture..." and the single-picture details.
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QVBoxLayout;
class ThumbnailGrid;

class PhotoPage : public QWidget {
public:
    explicit PhotoPage(QWidget* parent);

    ThumbnailGrid* Grid() const { return grid_; }
    QScrollBar* ScrollBar() const { return scroll_; }
    QPushButton* GetPictureButton() const { return getPicture_; }
    QPushButton* SelectAllButton() const { return selectAll_; }

    // The scroll bar's page message: 0 range 0..value, 1 position, 2 arrows (3: both disabled).
    void ScrollBarMessage(int what, int value);
    // Shows the details with their texts; the Folder page also shows file name and format.
    void ShowDetails(const QString& number, const QString& size, const QString& fileName,
                     const QString& format);
    void HideDetails();

protected:
    // Where a page puts the buttons above "&Get Picture".
    QVBoxLayout* TopButtons() const { return top_; }
    // A detail row (label and value) below the picture size.
    void AddDetailRow(QLabel* label, QLabel* value);

private:
    void SetDetailsVisible(bool visible);

    ThumbnailGrid* grid_;
    QScrollBar* scroll_;
    QVBoxLayout* top_;
    QPushButton* getPicture_;
    QPushButton* selectAll_;
    QPushButton* savePicture_;
    QGridLayout* details_;
    QList<QWidget*> detailWidgets_;
    QLabel* numberValue_;
    QLabel* sizeValue_;
    QLabel* fileNameValue_ = nullptr;
    QLabel* formatValue_ = nullptr;
};
