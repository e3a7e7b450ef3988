/*
 * Draws a snapshot of one offscreen button over each cell that has a MAC, and maps presses inside
 * it to a signal chosen by column: the MAC for the IP configuration column, the ping address for
 * the ping column.
 */
#include "devicelist/CPushButtonDelegate.h"

#include "devicelist/DeviceTableRoles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

CPushButtonDelegate::CPushButtonDelegate(const QString& text, QObject* parent)
    : QStyledItemDelegate(parent), m_button(std::make_unique<QPushButton>(text))
{
    m_button->setFixedSize(kButtonWidth, kButtonHeight);
}

CPushButtonDelegate::~CPushButtonDelegate() = default;

// In a cell from 0,0 to 99,39 the origin is ((99 - 56 + 1) / 2, (39 - 30 + 1) / 2) = (22, 5).
QPoint CPushButtonDelegate::buttonOrigin(const QRect& cell)
{
    // right() and bottom() are the last pixel inside the cell.
    return {cell.left() + (cell.right() - cell.left() - kButtonWidth + 1) / 2,
            cell.top() + (cell.bottom() - cell.top() - kButtonHeight + 1) / 2};
}

bool CPushButtonDelegate::hitsButton(const QRect& cell, const QPointF& position)
{
    const QPoint origin = buttonOrigin(cell);
    const int x = int(std::lround(position.x()));
    const int y = int(std::lround(position.y()));
    // Positions round to the nearest pixel; with strict bounds, origin (22, 5) accepts x from 23
    // to 77 and y from 6 to 34.
    return x > origin.x() && x < origin.x() + kButtonWidth && y > origin.y() && y < origin.y() + kButtonHeight;
}

void CPushButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell's ground first, so that the current row's highlight runs under the button.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (index.data(MacRole).toString().isEmpty())
        return;
    // grab() renders the hidden button to a pixmap on every paint.
    painter->drawPixmap(buttonOrigin(option.rect), m_button->grab());
}

bool CPushButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* /*model*/, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    // Presses in rows without a MAC are still reported as handled, with no signal.
    if (index.data(MacRole).toString().isEmpty())
        return true;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (hitsButton(option.rect, press->localPos())) {
        if (index.column() == ColumnIpConf)
            emit clickedPushButon(index.data(MacRole).toString());
        else if (index.column() == ColumnPing)
            emit clickedPingButton(index.data(PingIpRole).toString());
    }
    return true;
}
