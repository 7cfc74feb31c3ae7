// The Python module's C++ half: each call makes the record the command-line
// programs print, as a line of JSON, and the package's __init__.py reads it
// into a dict, so that Python, the CLIs and the page share one contract.
#include "Arguments.h"
#include "CommandLine.h"
#include "CommonResolution.h"
#include "FileLoading.h"
#include "FileReport.h"
#include "MovesReport.h"
#include "OrderedJobs.h"
#include "ReportFormats.h"
#include "RescaleFile.h"
#include "RescaleTexts.h"
#include "SummaryReport.h"
#include "Utf8Text.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace quorvel::python {

namespace {

// The search result is dereferenced without a test for the end, so the table of formats must keep
// an entry flagged "--json". What is returned refers to that entry and is no copy, so the entry
// has to outlive this call.
const cli::ReportFormat& JsonFormat() {
    const auto formats = cli::Formats();
    return *std::find_if(formats.begin(), formats.end(),
                         [](const cli::ReportFormat& f) { return f.flag == "--json"; });
}

// Fields not named here keep their defaults; CommonRecord, which needs writable, fills its own
// details instead.
cli::ReportDetails Details(bool grid, bool tracks, std::optional<double> within,
                           const std::vector<std::int32_t>& targets) {
    cli::ReportDetails details;
    details.grid = grid;
    details.tracks = tracks;
    details.withinMs = within;
    details.targets = targets;
    return details;
}

// The file's bytes, copied out of Python's object, when they were given.
std::optional<FileImage> ImageOf(const std::optional<py::bytes>& data) {
    // No bytes and empty bytes stay apart: None gives nullopt, which sends the callers to the
    // path, while b"" gives an image of size 0 that is examined as it is.
    if (!data) {
        return std::nullopt;
    }
    // The view points into Python's own buffer, so the interpreter's lock must be held until the
    // copy below is made. Callers therefore run this before they let the lock go.
    const std::string_view view(*data);
    return FileImage(view.begin(), view.end());
}

// Turns the caller's text into a choice: None stays nullopt, and text that does not parse becomes
// Python's ValueError. Callers do this before reading or calculating, so a bad argument costs no
// work.
std::optional<MoveChoice> ChoiceOf(const std::optional<std::string>& only) {
    if (!only) {
        return std::nullopt;
    }
    auto choice = cli::MoveChoiceArgument(*only);
    if (!choice) {
        throw py::value_error("not a list of tracks and kinds of event: " + *only);
    }
    return choice;
}

// The record of one file, by path or by its bytes under a name.
std::string CheckRecord(const std::string& name, const std::optional<py::bytes>& data,
                        const cli::ReportDetails& details) {
    // The copy is made first because it reads a Python object. From the next line to the return
    // nothing of Python's is touched, and the lock is taken back as the scope unwinds, before
    // pybind11 turns the string into a Python one.
    std::optional<FileImage> image = ImageOf(data);
    py::gil_scoped_release unlocked;
    const cli::FileReport report = cli::CheckFileBytes(name, image ? &*image : nullptr, details);
    return JsonFormat().record(report, details);
}

std::vector<std::string> MovesRecords(const std::string& name, const std::optional<py::bytes>& data,
                                      std::int32_t resolution,
                                      const std::optional<std::string>& only) {
    // 0x7FFF is the largest value a MIDI header's division can hold as ticks per quarter note, as
    // its top bit marks SMPTE time. The bounds themselves pass; 0 and 32768 raise.
    if (resolution < 1 || resolution > 0x7FFF) {
        throw py::value_error("a resolution is from 1 to 32767");
    }
    const std::optional<MoveChoice> choice = ChoiceOf(only);
    std::optional<FileImage> image = ImageOf(data);
    std::string lines;
    {
        py::gil_scoped_release unlocked;
        const cli::MovesReport report =
            cli::CheckMovesOfBytes(name, image ? &*image : nullptr, resolution, choice);
        lines = cli::MovesRecord("--json", report);
    }
    std::vector<std::string> records;
    // Cuts the text into lines without their newlines. For "a\nb\n", start goes 0, 2, 4 and the
    // loop ends at the size, so the last newline adds no empty record. Where a last line has no
    // newline, end is npos, substr clamps the length to what is left, and start jumps to the size.
    // Empty text gives an empty list.
    for (std::size_t start = 0; start < lines.size();) {
        const std::size_t end = lines.find('\n', start);
        records.push_back(lines.substr(start, end - start));
        start = end == std::string::npos ? lines.size() : end + 1;
    }
    return records;
}

// The rescaled bytes and the report's record, or no bytes and the refusal's.
std::pair<std::optional<py::bytes>, std::string> Rescale(const std::string& name,
                                                         const std::optional<py::bytes>& data,
                                                         std::optional<std::int32_t> to, bool round,
                                                         const std::optional<std::string>& only,
                                                         bool keepDivision) {
    // No resolution at all is allowed and passed on as nullopt; the range is tested just when one
    // was given.
    if (to && (*to < 1 || *to > 0x7FFF)) {
        throw py::value_error("a resolution is from 1 to 32767");
    }
    RescaleOptions options(to, round);
    options.only = ChoiceOf(only);
    options.keepDivision = keepDivision;
    std::optional<FileImage> image = ImageOf(data);
    // Empty means that no bytes could be had, which is distinct from a refusal held inside the
    // variant.
    std::optional<std::variant<RescaledBytes, RescaleRefusal>> result;
    {
        py::gil_scoped_release unlocked;
        // Reading happens with the lock let go, so a slow disk does not hold up other Python
        // threads. Given bytes skip it, and name then serves just as the name in the record.
        if (!image) {
            image = ReadWholeFile(PathFromUtf8(name), static_cast<std::uint64_t>(kMaxOffset));
        }
        if (image) {
            // The image is moved from here and must not be read afterwards; the output comes from
            // result.
            result = RescaleBytes(std::move(*image), options);
        }
    }
    // A file that could not be read is reported as a refusal built by hand, so that Python gets
    // the same pair of None and a record as for any other refusal, and no exception.
    if (!result) {
        RescaleRefusal unread;
        unread.kind = RescaleRefusalKind::CheckFailed;
        unread.check.failureKind = CheckFailureKind::NoFile;
        return {std::nullopt, cli::JsonRefused(name, std::nullopt, unread)};
    }
    if (const auto* refused = std::get_if<RescaleRefusal>(&*result)) {
        return {std::nullopt, cli::JsonRefused(name, std::nullopt, *refused)};
    }
    const RescaledBytes& done = std::get<RescaledBytes>(*result);
    // Making a bytes object needs the interpreter's lock, which is why the unlocked block ends
    // before the result is unpacked. The constructor copies the image.
    return {py::bytes(reinterpret_cast<const char*>(done.image.data()), done.image.size()),
            cli::JsonWritten(name, std::nullopt, done.report)};
}

// The records of many files, in their order, made on up to jobs threads
// while Python goes on: each next() waits, the interpreter's lock let go,
// for the record after the last one handed out.
class CheckMany {
public:
    CheckMany(std::vector<std::string> paths, unsigned jobs, cli::ReportDetails details)
        : paths_(std::move(paths)), details_(std::move(details)) {
        // The thread starts in the body, when the members it uses through this have all been
        // constructed, although producer_ is declared last. It touches no Python object and so
        // needs no interpreter lock.
        producer_ = std::thread([this, jobs] {
            cli::RunInOrder<std::string>(
                paths_.size(), std::max(jobs, 1U),
                [this](std::size_t i) {
                    return JsonFormat().record(cli::CheckFile(paths_[i], details_), details_);
                },
                [this](std::size_t, std::string record) {
                    std::unique_lock lock(mutex_);
                    // Holds the producer back while kAhead records wait, until Next empties the
                    // queue or the destructor sets stop_. With 256 waiting, the 257th record stays
                    // here.
                    changed_.wait(lock, [&] { return stop_ || ready_.size() < kAhead; });
                    if (stop_) {
                        // False tells the run to end early, as nobody will take the remaining
                        // records.
                        return false;
                    }
                    ready_.push_back(std::move(record));
                    changed_.notify_all();
                    return true;
                });
            // Set after the run whether it completed or was stopped, so that a reader waiting on
            // an empty queue wakes and gets an empty list.
            std::lock_guard lock(mutex_);
            finished_ = true;
            changed_.notify_all();
        });
    }
    // The producer holds this object's address, so it can be neither copied nor moved.
    CheckMany(const CheckMany&) = delete;
    CheckMany& operator=(const CheckMany&) = delete;
    // Sets stop_ and wakes the producer, which may be waiting for room, before joining it; without
    // that the join could wait for good. Destroying a thread that is still joinable would end the
    // process.
    ~CheckMany() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            changed_.notify_all();
        }
        producer_.join();
    }

    // Every record made by now, at least one; none once all are handed out.
    // Taken together, so that the lock on the interpreter is let go and
    // taken again once for many small files, not once a file.
    std::vector<std::string> Next() {
        std::vector<std::string> records;
        {
            // Declared before the mutex's lock, so it is undone after it: the mutex is free by the
            // time this thread waits for the interpreter. In the other order, this thread could
            // hold the mutex while another, holding the interpreter, waits for it in the
            // destructor.
            py::gil_scoped_release unlocked;
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
            records.assign(std::make_move_iterator(ready_.begin()),
                           std::make_move_iterator(ready_.end()));
            // Moving the strings out leaves their emptied shells in the queue, and these would
            // count against kAhead and be handed out again.
            ready_.clear();
            changed_.notify_all();
        }
        return records;
    }

private:
    // Records made ahead of the reader, at most: memory stays bounded
    // however slowly Python takes them.
    static constexpr std::size_t kAhead = 256;
    std::vector<std::string> paths_;
    cli::ReportDetails details_;
    // Guards ready_, stop_ and finished_. paths_ and details_ are read without it, as nothing
    // changes them once the thread runs.
    std::mutex mutex_;
    // Serves both directions, room for the producer and records for the reader, with each wait
    // testing its own condition again.
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    bool stop_ = false;
    bool finished_ = false;
    std::thread producer_;
};

// The files' reports, in order, on up to jobs threads, each handed to take.
template <class Take>
void EachReport(const std::vector<std::string>& paths, unsigned jobs,
                const cli::ReportDetails& details, Take take) {
    cli::RunInOrder<cli::FileReport>(
        paths.size(), std::max(jobs, 1U),
        [&](std::size_t i) { return cli::CheckFile(paths[i], details); },
        [&](std::size_t, const cli::FileReport& report) {
            take(report);
            // Keeps the run going to the last path, so a total covers the failed files' reports
            // too.
            return true;
        });
}

// The lock can stay released for the whole call because the arguments are already C++ values and
// the result is a plain string.
std::string CommonRecord(const std::vector<std::string>& paths, std::optional<double> within,
                         unsigned jobs) {
    py::gil_scoped_release unlocked;
    cli::ReportDetails details;
    details.writable = true;
    details.withinMs = within;
    // Gets the same within as the reports, so that both work to one tolerance.
    cli::CommonResolutionFinder common(within);
    EachReport(paths, jobs, details, [&](const cli::FileReport& report) { common.Add(report); });
    return cli::CommonJson(common.Result());
}

std::string SummaryRecord(const std::vector<std::string>& paths, std::optional<double> within,
                          unsigned jobs) {
    py::gil_scoped_release unlocked;
    // The details come from the summary's own side, so the reports carry the fields that Add
    // reads. Reports arrive in path order, which keeps the order of the failure kinds the same
    // whatever jobs is.
    const cli::ReportDetails details = cli::SummaryDetails(within);
    cli::SetSummary summary(within);
    EachReport(paths, jobs, details, [&](const cli::FileReport& report) { summary.Add(report); });
    return cli::SummaryJson(summary.Result());
}

} // namespace

} // namespace quorvel::python

PYBIND11_MODULE(_quorvel, module) {
    using namespace quorvel::python;
    module.doc() = "The C++ half of the quorvel package: records as lines of JSON.";
    module.attr("version") = QUORVEL_VERSION;
    module.def("usable_cores", &quorvel::cli::UsableCores);
    module.def(
        "check_record",
        [](const std::string& name, const std::optional<py::bytes>& data, bool grid, bool tracks,
           std::optional<double> within, const std::vector<std::int32_t>& targets) {
            return CheckRecord(name, data, Details(grid, tracks, within, targets));
        },
        py::arg("name"), py::arg("data"), py::arg("grid"), py::arg("tracks"), py::arg("within"),
        py::arg("targets"));
    // No argument has a default here, so the Python side must pass each one, with None where an
    // optional is left out.
    module.def("moves_records", &MovesRecords, py::arg("name"), py::arg("data"),
               py::arg("resolution"), py::arg("only"));
    module.def("rescale", &Rescale, py::arg("name"), py::arg("data"), py::arg("to"),
               py::arg("round"), py::arg("only"), py::arg("keep_division"));
    module.def("common_record", &CommonRecord, py::arg("paths"), py::arg("within"),
               py::arg("jobs"));
    module.def("summary_record", &SummaryRecord, py::arg("paths"), py::arg("within"),
               py::arg("jobs"));
    // An empty list from next_records marks the end, since Next otherwise waits for at least one
    // record.
    py::class_<CheckMany>(module, "CheckMany")
        .def(py::init([](std::vector<std::string> paths, unsigned jobs, bool grid, bool tracks,
                         std::optional<double> within, const std::vector<std::int32_t>& targets) {
                 // Built on the heap and handed over by pointer, as a CheckMany cannot be moved
                 // into place.
                 return std::make_unique<CheckMany>(std::move(paths), jobs,
                                                    Details(grid, tracks, within, targets));
             }),
             py::arg("paths"), py::arg("jobs"), py::arg("grid"), py::arg("tracks"),
             py::arg("within"), py::arg("targets"))
        .def("next_records", &CheckMany::Next);
}
