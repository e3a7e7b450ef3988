#pragma once

#include <QSortFilterProxyModel>

// Sorts the device table with dotted-quad addresses in numeric order and filters it by device category and by a
// text.
class CDiscoverFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit CDiscoverFilterModel(QObject* parent = nullptr);
    ~CDiscoverFilterModel() override;

    int categoryFilter() const { return m_categoryFilter; }
    void setCategoryFilter(int category);
    QString textFilter() const { return m_textFilter; }
    // Keeps the rows whose name, model, IP address or MAC address contains the text, in any letter case; a MAC
    // also matches without its separators ("001c27" finds 00:1C:27:...). An empty text keeps every row.
    void setTextFilter(const QString& text);

signals:
    // The rows let through changed: a new category or text.
    void filterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool acceptsText(int sourceRow, const QModelIndex& sourceParent) const;

    qint32 m_categoryFilter = 0;
    QString m_textFilter;
    QString m_compactMacFilter; // the text without ':' and '-' when it can be part of a MAC, else empty
};
