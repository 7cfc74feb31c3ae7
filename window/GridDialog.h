#pragma once

#include "ResolutionGrid.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

// The comparison of resolutions after a check: one row per resolution that
// divides the division, with what moving the file to it would cost; the
// optimal row is highlighted.
class GridDialog : public QDialog {
    Q_OBJECT

public:
    GridDialog(const QString& fileName, const std::vector<quorvel::GridRow>& rows,
               std::optional<std::int32_t> optimal, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
