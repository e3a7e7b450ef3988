#pragma once

#include <QPoint>
#include <QRect>
#include <QStyledItemDelegate>
#include <memory>

class QPushButton;

// Draws a push button in a table cell and turns presses on it into signals. The button is only painted, never
// shown as a widget.
class CPushButtonDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kButtonWidth = 56;
    static constexpr int kButtonHeight = 30;

    explicit CPushButtonDelegate(const QString& text, QObject* parent = nullptr);
    ~CPushButtonDelegate() override;

    // Where the button stands in a cell: centred, rounding towards the bottom right.
    static QPoint buttonOrigin(const QRect& cell);
    // Whether a press position lies strictly inside the button of the cell.
    static bool hitsButton(const QRect& cell, const QPointF& position);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void clickedPushButon(QString asMac);
    void clickedPingButton(QString asIp);

private:
    std::unique_ptr<QPushButton> m_button;
};
