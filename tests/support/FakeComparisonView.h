#pragma once

#include "ComparisonPresenter.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

// A comparison with no toolkit: it keeps what it was shown and asked, and
// answers as the test sets it to.
class FakeComparisonView : public window::ComparisonView {
public:
    std::vector<window::ComparisonTable> tables;
    std::optional<std::size_t> selected;
    std::optional<std::int64_t> typed;
    std::vector<std::string> results;
    std::vector<bool> failedResults;
    int beeps = 0;
    std::vector<std::string> questions;
    window::Reply reply = window::Reply::Yes;
    std::vector<std::string> suggestions;
    // Where the save dialog says to write: the suggestion unless set; none
    // is a cancelled dialog.
    std::optional<std::optional<std::string>> output;
    std::vector<bool> busy;
    std::vector<window::MovesList> lists;
    std::vector<std::size_t> scrolledTo;

    void ShowTable(const window::ComparisonTable& table) override {
        tables.push_back(table);
        selected = table.chosenRow;
        typed = table.typedDefault;
    }
    std::optional<std::size_t> SelectedRow() const override { return selected; }
    std::optional<std::int64_t> TypedResolution() const override { return typed; }
    void ShowSaveResult(std::string_view text, bool failed) override {
        results.emplace_back(text);
        failedResults.push_back(failed);
    }
    void Beep() override { ++beeps; }
    window::Reply ConfirmRounding(std::string_view question) override {
        questions.emplace_back(question);
        listedWhenAsked.push_back(lists.empty() ? "" : lists.back().summary);
        busyWhenAsked.push_back(busyRuns);
        return reply;
    }
    // What the list said, and how much work had run, as each question came.
    std::vector<std::string> listedWhenAsked;
    std::vector<int> busyWhenAsked;
    int busyRuns = 0;
    std::optional<std::string> AskOutputPath(std::string_view suggested) override {
        suggestions.emplace_back(suggested);
        return output ? *output : std::optional<std::string>(suggested);
    }
    void SetBusy(bool on) override { busy.push_back(on); }
    // With a failure planted, the work throws it as it starts, as a file too
    // large for the machine's memory would; the face runs it as every face
    // does, and says how it ended.
    std::exception_ptr plantedFailure;
    window::BusyEnd RunBusy(const std::function<void()>& work) override {
        ++busyRuns;
        return SaveQuestions::RunBusy([&] {
            if (plantedFailure) {
                std::rethrow_exception(plantedFailure);
            }
            work();
        });
    }
    void ShowMoves(const window::MovesList& list) override { lists.push_back(list); }
    void ScrollMovesTo(std::size_t index) override { scrolledTo.push_back(index); }
    void SelectRow(std::size_t row) override { selected = row; }
    void ShowKeepDivision(bool offered, bool checked) override {
        keepDivisionOffered = offered;
        keepDivisionChecked = checked;
    }
    bool keepDivisionOffered = false;
    bool keepDivisionChecked = false;
    void Close() override { closed = true; }
    bool closed = false;
};

} // namespace quorvel::testing
