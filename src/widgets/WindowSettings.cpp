#include "widgets/WindowSettings.h"

#include "widgets/DataSetView.h"
#include "widgets/GridView.h"

#include <QHeaderView>
#include <QScreen>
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
    FitToScreen(window);
}

void FitToScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen || window->isMaximized() || window->isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    // the frame's own size is known once the window system has framed it
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize room = available.size() - frame;
    // a layout that needs more than the screen has is squeezed rather than cut off
    if (const QSize least = window->minimumSizeHint(); least.width() > room.width() || least.height() > room.height())
        window->setMinimumSize(least.boundedTo(room));
    // only where needed: a window that fits keeps the place Qt restored for it
    if (const QSize fitting = window->size().boundedTo(room); fitting != window->size())
        window->resize(fitting);
    const QSize outer = window->size() + frame;
    const QPoint place(std::clamp(window->x(), available.left(), available.right() + 1 - outer.width()),
                       std::clamp(window->y(), available.top(), available.bottom() + 1 - outer.height()));
    if (place != window->pos())
        window->move(place);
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
