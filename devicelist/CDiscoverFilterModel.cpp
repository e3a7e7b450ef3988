#include "devicelist/CDiscoverFilterModel.h"

#include "devicelist/DeviceTableRoles.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace {

// The first four "."-separated parts as numbers; parts that are missing or not numbers count as 0.
std::array<int, 4> addressParts(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    std::array<int, 4> numbers{};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        numbers[size_t(i)] = parts.at(i).toInt();
    return numbers;
}

} // namespace

CDiscoverFilterModel::CDiscoverFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

CDiscoverFilterModel::~CDiscoverFilterModel() = default;

void CDiscoverFilterModel::setCategoryFilter(int category)
{
    m_categoryFilter = category;
    invalidateFilter();
}

bool CDiscoverFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_categoryFilter == 0)
        return true;
    const QModelIndex nameCell = sourceModel()->index(sourceRow, ColumnName, sourceParent);
    return nameCell.data(CategoryRole).toInt() == m_categoryFilter;
}

bool CDiscoverFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const QRegularExpression dottedQuad(QStringLiteral("(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})"));
    const QVariant leftValue = left.data(Qt::DisplayRole);
    const QVariant rightValue = right.data(Qt::DisplayRole);
    const QString leftText = leftValue.toString();
    if (left.column() < ColumnVersion && dottedQuad.match(leftText).hasMatch()) {
        const auto a = addressParts(leftText);
        const auto b = addressParts(rightValue.toString());
        for (size_t i = 0; i < 4; ++i) {
            if (a[i] != b[i])
                return a[i] < b[i];
        }
        return false;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
