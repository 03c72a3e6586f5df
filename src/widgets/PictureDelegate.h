#pragma once
// A cell that shows its value as a picture of a list, with the description as
// its hint and, where the column asks for it, beside the picture.
#include "widgets/GridCellDelegate.h"
#include "widgets/Pictures.h"

namespace k4::gui {

class PictureDelegate : public GridCellDelegate {
    Q_OBJECT
public:
    enum class TextMode { None, Description };

    PictureDelegate(QObject* parent, const TPictureList& pictures, TextMode text = TextMode::None,
                    bool horizontalLines = true);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    QString HintText(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The description, or for a value without a picture its own text.
    QString Text(const QModelIndex& index) const;

    const TPictureList& pictures_;
    TextMode text_;
};

} // namespace k4::gui
