/*
 * Filters and sorts the device table as a proxy. A row passes when its Name cell's CategoryRole
 * equals the category filter (0 lets every category through) and one of its name, model, IP or MAC
 * texts matches the text filter. Both setters invalidate the filter and emit filterChanged.
 * Sorting compares address-like text in columns before ColumnVersion part by part as numbers, and
 * leaves every other case to the base class.
 */
#include "devicelist/CDiscoverFilterModel.h"

#include "devicelist/DeviceTableRoles.h"

#include <algorithm>
#include <array>

namespace {

// Counts the ASCII digits from index from; QChar::isDigit also accepts other scripts' digits,
// which the code-point bound keeps out. In "ab12.3" from 2 it gives 2.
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
            // Only the first three groups are capped at three digits, so "10.0.0.1234" still
            // counts, while "1.2.3" fails at the fourth group.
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
    // Invalidates even when the category is unchanged.
    invalidateFilter();
    emit filterChanged();
}

void CDiscoverFilterModel::setTextFilter(const QString& text)
{
    const QString trimmed = text.trimmed();
    // An unchanged text returns before invalidating, so no filterChanged is emitted.
    if (trimmed == m_textFilter)
        return;
    m_textFilter = trimmed;
    m_compactMacFilter.clear();
    QString compact = trimmed;
    compact.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    // Any all-hex text counts as MAC-like, words such as "face" included; "00-1C-27" becomes
    // "001C27" and is also matched against MACs stripped the same way.
    const bool macLike = !compact.isEmpty() && std::all_of(compact.cbegin(), compact.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
    if (macLike)
        m_compactMacFilter = compact;
    invalidateFilter();
    emit filterChanged();
}

bool CDiscoverFilterModel::acceptsText(int sourceRow, const QModelIndex& sourceParent) const
{
    for (const int column : {ColumnName, ColumnModel, ColumnIp, ColumnMac}) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data().toString();
        if (text.contains(m_textFilter, Qt::CaseInsensitive))
            return true;
        if (column == ColumnMac && !m_compactMacFilter.isEmpty()) {
            QString compact = text;
            compact.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
            if (compact.contains(m_compactMacFilter, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

bool CDiscoverFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_categoryFilter != 0) {
        const QModelIndex nameCell = sourceModel()->index(sourceRow, ColumnName, sourceParent);
        if (nameCell.data(CategoryRole).toInt() != m_categoryFilter)
            return false;
    }
    return m_textFilter.isEmpty() || acceptsText(sourceRow, sourceParent);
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
