#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The chosen row's moved events as a table model that asks for a row's cells
// only when a view draws it: a list of a million moves costs what the rows
// on screen cost.
class MovesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Cells = std::function<std::vector<std::string>(std::size_t row)>;

    explicit MovesModel(Cells cells, QObject* parent = nullptr);

    // The list anew: its columns, which of them hold words, and how many
    // rows it has.
    void Reset(const std::vector<std::string>& headers, const std::vector<bool>& wordColumns,
               std::size_t count);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Cells cells_;
    QStringList headers_;
    std::vector<bool> wordColumns_;
    int count_ = 0;
    // The row last asked for: a view asks for each of its cells in turn.
    mutable std::size_t cachedRow_ = static_cast<std::size_t>(-1);
    mutable std::vector<std::string> cached_;
};
