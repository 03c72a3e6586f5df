#include "widgets/WindowSettings.h"

#include "widgets/DataSetView.h"
#include "widgets/GridView.h"

#include <QHeaderView>
#include <QSettings>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace k4::gui {

namespace {

QString Key(const QWidget* window, const QString& what)
{
    return window->objectName() + "/" + what;
}

// Only the columns the user may resize; the others follow the layout.
void RestoreColumns(const QSettings& settings, const QWidget* window)
{
    for (GridView* grid : window->findChildren<GridView*>()) {
        const QStringList widths = settings.value(Key(window, "Columns/" + grid->objectName())).toStringList();
        QHeaderView* header = grid->header();
        for (int column = 0; column < std::min<int>(static_cast<int>(widths.size()), header->count()); ++column) {
            const int width = widths[column].toInt();
            if (header->sectionResizeMode(column) == QHeaderView::Interactive && width > 0)
                header->resizeSection(column, width);
        }
    }
}

} // namespace

void RestoreWindowState(QWidget* window, QTabWidget* pages)
{
    const QSettings settings;
    const QByteArray geometry = settings.value(Key(window, "Geometry")).toByteArray();
    if (!geometry.isEmpty())
        window->restoreGeometry(geometry);
    const QString pageName = settings.value(Key(window, "Page")).toString();
    if (auto* page = pageName.isEmpty() ? nullptr : pages->findChild<QWidget*>(pageName);
        page && pages->indexOf(page) >= 0)
        pages->setCurrentWidget(page);
    RestoreColumns(settings, window);
}

void SaveWindowState(const QWidget* window, const QTabWidget* pages)
{
    QSettings settings;
    settings.setValue(Key(window, "Geometry"), window->saveGeometry());
    settings.setValue(Key(window, "Page"), pages->currentWidget()->objectName());
    for (const GridView* grid : window->findChildren<GridView*>()) {
        // a width the layout chose for this window's size is chosen anew
        const auto* binding = grid->findChild<const DataSetView*>(QString(), Qt::FindDirectChildrenOnly);
        QStringList widths;
        for (int column = 0; column < grid->header()->count(); ++column)
            widths << QString::number(binding && binding->FollowsLayout(column) ? 0
                                                                                : grid->header()->sectionSize(column));
        settings.setValue(Key(window, "Columns/" + grid->objectName()), widths);
    }
}

} // namespace k4::gui
