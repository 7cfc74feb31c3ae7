#pragma once

#include <QString>

#include <string>
#include <string_view>

// The check speaks UTF-8 and Qt speaks QString: the window converts between
// them here and nowhere else.
inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }
