#pragma once

#include <QSortFilterProxyModel>

// Sorts the device table with dotted-quad addresses in numeric order and filters it by device category.
class CDiscoverFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit CDiscoverFilterModel(QObject* parent = nullptr);
    ~CDiscoverFilterModel() override;

    int categoryFilter() const { return m_categoryFilter; }
    void setCategoryFilter(int category);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    qint32 m_categoryFilter = 0;
};
