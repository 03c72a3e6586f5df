#pragma once
// The picture lists of the value scales, and the pictures of the window.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <vector>

namespace k4::gui {

// One entry of a picture list: the value it stands for, the picture's name and
// the description (shown as a hint, or beside the picture where a column asks).
struct PictureEntry {
    QVariant Value;
    QString Name;
    QString Description;
};
using TPictureList = std::vector<PictureEntry>;

const TPictureList& LedPictures();          // result scale: 0, 1, 2, -1 (LED 3)
const TPictureList& PermissionPictures();   // 0, 1, 2
const TPictureList& ProviderPictures();     // "K4", "R6"
const TPictureList& PreprocessorPictures(); // "PreprocessorGetCSV.rePPCSV"
const TPictureList& LoggingLevelPictures(); // 3, 2, 1, 0, -1

// The entry whose value equals the given one; nullptr for none (and for null).
const PictureEntry* FindPicture(const TPictureList& list, const QVariant& value);

// A picture of the resources by name ("led0", "btn_refresh").
QIcon Picture(const QString& name);
// The same drawn at a size, cached.
QPixmap PicturePixmap(const QString& name, int size);

constexpr int GridPictureSize = 16;

} // namespace k4::gui
