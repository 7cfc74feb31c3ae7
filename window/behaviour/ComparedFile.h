#pragma once

#include "AnalysisState.h"
#include "GridComparison.h"
#include "RescaleFile.h"
#include "RowMoves.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where the comparison reads the compared file's bytes again and where a save
// writes: a file on disk beside the input for a window; for the page, the
// bytes it handed over for the question at hand, and a download. UTF-8.
namespace quorvel::window {

class ComparedFile {
public:
    virtual ~ComparedFile() = default;

    // The events rounding to resolution moves.
    virtual RowMoves Moves(const GridComparison& comparison, std::int32_t resolution) = 0;
    // What writing at options would cost, with nothing written.
    virtual RescaleResult Estimate(const RescaleOptions& options) = 0;
    // Where a save at resolution goes unless the user says otherwise.
    virtual std::string SuggestedOutput(std::int32_t resolution) const = 0;
    // Writes the file at options to output, as SuggestedOutput or the user
    // named it.
    virtual RescaleResult Write(const std::string& output, const RescaleOptions& options) = 0;
    // Where the list of a row's moves goes unless the user says otherwise,
    // and its writing there: why it could not be, or nothing.
    virtual std::string SuggestedList(std::int32_t resolution) const = 0;
    virtual std::optional<RescaleRefusal> WriteList(const std::string& output,
                                                    const std::string& text) = 0;

protected:
    ComparedFile() = default;
    ComparedFile(const ComparedFile&) = default;
    ComparedFile& operator=(const ComparedFile&) = default;
};

// The compared file at its path, read again for each question; a save is
// written beside it.
class FileOnDisk final : public ComparedFile {
public:
    explicit FileOnDisk(std::string path) : path_(std::move(path)) {}

    RowMoves Moves(const GridComparison& comparison, std::int32_t resolution) override;
    RescaleResult Estimate(const RescaleOptions& options) override;
    std::string SuggestedOutput(std::int32_t resolution) const override;
    RescaleResult Write(const std::string& output, const RescaleOptions& options) override;
    std::string SuggestedList(std::int32_t resolution) const override;
    std::optional<RescaleRefusal> WriteList(const std::string& output,
                                            const std::string& text) override;

private:
    std::string path_;
};

// The compared file as bytes a face hands over before each question that reads
// them, and holds no longer than it: a page keeps no copy of a large file. A
// save names a download, and its bytes go to deliver.
class HandedBytes final : public ComparedFile {
public:
    using Delivery = std::function<void(const std::string& name, const FileImage& bytes)>;
    HandedBytes(std::string name, Delivery deliver)
        : name_(std::move(name)), deliver_(std::move(deliver)) {}

    // The file's bytes for what comes next, or none once it is done.
    void Hand(std::optional<FileImage> bytes) { bytes_ = std::move(bytes); }

    RowMoves Moves(const GridComparison& comparison, std::int32_t resolution) override;
    RescaleResult Estimate(const RescaleOptions& options) override;
    std::string SuggestedOutput(std::int32_t resolution) const override;
    RescaleResult Write(const std::string& output, const RescaleOptions& options) override;
    std::string SuggestedList(std::int32_t resolution) const override;
    std::optional<RescaleRefusal> WriteList(const std::string& output,
                                            const std::string& text) override;

private:
    std::string name_;
    Delivery deliver_;
    std::optional<FileImage> bytes_;
};

// name as a browser saves a download under it: each character no file name
// may hold on some system (< > : " / \ | ? * and the controls) as "_", so
// that what the page says it saved is what the user finds.
std::string DownloadName(std::string name);

} // namespace quorvel::window
