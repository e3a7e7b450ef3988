#include "devicelist/CDiscoverFilterModel.h"

#include "devicelist/DeviceTableRoles.h"

#include <array>

namespace {

int digitRun(const QString& text, int from)
{
    int end = from;
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 0x80)
        ++end;
    return end - from;
}

// Whether the text contains four groups of one to three digits joined by dots, anywhere in it. Written out rather
// than matched with a regular expression: sorting calls this for every comparison.
bool containsDottedQuad(const QString& text)
{
    for (int start = 0; start < text.size(); ++start) {
        int at = start;
        int group = 0;
        for (; group < 4; ++group) {
            const int run = digitRun(text, at);
            if (run < 1 || (group < 3 && run > 3))
                break;
            at += run;
            if (group < 3) {
                if (at >= text.size() || text.at(at) != QLatin1Char('.'))
                    break;
                ++at;
            }
        }
        if (group == 4)
            return true;
    }
    return false;
}

// The first four "."-separated parts as numbers; parts that are missing or not numbers count as 0.
std::array<int, 4> addressParts(const QString& text)
{
    std::array<int, 4> numbers{};
    int part = 0;
    int from = 0;
    while (part < 4 && from <= text.size()) {
        int dot = text.indexOf(QLatin1Char('.'), from);
        if (dot < 0)
            dot = text.size();
        numbers[size_t(part++)] = text.midRef(from, dot - from).toInt();
        from = dot + 1;
    }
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
    const QVariant leftValue = left.data(Qt::DisplayRole);
    const QVariant rightValue = right.data(Qt::DisplayRole);
    const QString leftText = leftValue.toString();
    if (left.column() < ColumnVersion && containsDottedQuad(leftText)) {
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
