#include "widgets/Pictures.h"

#include <QPixmapCache>

namespace k4::gui {

const TPictureList& LedPictures()
{
    static const TPictureList list{
        {0, "led0", "OK"}, {1, "led1", "Warning"}, {2, "led2", "Problem"}, {-1, "led3", "<unspecified>"}};
    return list;
}

const TPictureList& PermissionPictures()
{
    static const TPictureList list{{0, "permission0", "Never send"},
                                   {1, "permission1", "Check before sending"},
                                   {2, "permission2", "Always send"}};
    return list;
}

const TPictureList& ProviderPictures()
{
    static const TPictureList list{{QString("K4"), "provider_k4", "K4"}, {QString("R6"), "provider_r6", "R6"}};
    return list;
}

const TPictureList& PreprocessorPictures()
{
    static const TPictureList list{{QString("PreprocessorGetCSV.rePPCSV"), "preprocessor_csv", "CSV Exporter"}};
    return list;
}

const TPictureList& LoggingLevelPictures()
{
    static const TPictureList list{{3, "level_error", "Error"},
                                   {2, "level_warning", "Warning"},
                                   {1, "level_information", "Information"},
                                   {0, "level_debug", "Debug"},
                                   {-1, "level_unspecified", "<unspecified>"}};
    return list;
}

const PictureEntry* FindPicture(const TPictureList& list, const QVariant& value)
{
    if (!value.isValid())
        return nullptr;
    for (const PictureEntry& picture : list)
        if (QVariant::compare(picture.Value, value) == QPartialOrdering::Equivalent)
            return &picture;
    return nullptr;
}

QIcon Picture(const QString& name)
{
#ifdef K4_PNG_PICTURES
    // Two sizes without an "@2x" name, which would halve the picture's size where it is shown.
    QIcon icon(":/pictures/" + name + ".png");
    icon.addFile(":/pictures/" + name + "-2x.png");
    return icon;
#else
    return QIcon(":/pictures/" + name + ".svg");
#endif
}

QPixmap PicturePixmap(const QString& name, int size)
{
    const QString key = "k4:" + name + ":" + QString::number(size);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = Picture(name).pixmap(size, size);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace k4::gui
