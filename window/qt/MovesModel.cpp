/*
 * Feeds a table view from a callback instead of stored rows: Reset sets the headers, alignment and
 * row count, and data then fetches a row's cells when the view asks for their text. The last
 * fetched row is kept, so drawing a row of five columns from left to right calls cells_ once.
 */
#include "MovesModel.h"

#include "QtText.h"

#include <algorithm>
#include <climits>
#include <utility>

MovesModel::MovesModel(Cells cells, QObject* parent)
    : QAbstractTableModel(parent), cells_(std::move(cells)) {}

void MovesModel::Reset(const std::vector<std::string>& headers,
                       const std::vector<bool>& wordColumns, std::size_t count) {
    beginResetModel();
    wordColumns_ = wordColumns;
    headers_.clear();
    for (const std::string& header : headers) {
        headers_ << FromUtf8(header);
    }
    // A view counts its rows in int.
    count_ = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
    // Row numbers stand for other moves after a reset, so the kept row must go; the largest size_t
    // matches no row, since count_ is capped at INT_MAX.
    cachedRow_ = static_cast<std::size_t>(-1);
    cached_.clear();
    endResetModel();
}

// Rows have no children, so a valid parent gets 0, as Qt expects of a table.
int MovesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int MovesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant MovesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        const auto column = static_cast<std::size_t>(index.column());
        return column < wordColumns_.size() && wordColumns_[column]
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    if (row != cachedRow_) {
        cached_ = cells_(row);
        cachedRow_ = row;
    }
    const auto column = static_cast<std::size_t>(index.column());
    // A row with fewer cells than there are headers leaves the rest blank.
    return column < cached_.size() ? QVariant(FromUtf8(cached_[column])) : QVariant();
}

QVariant MovesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= headers_.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return headers_[section];
}
