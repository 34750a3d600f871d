#include "set/set.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/checker.hpp"
#include "check/verdict.hpp"
#include "common/atomic_file.hpp"
#include "common/worker.hpp"
#include "language/diagnostics.hpp"
#include "merge/input_document.hpp"
#include "merge/scene_target.hpp"
#include "set/assignment.hpp"
#include "set/document_scan.hpp"
#include "set/edit_stream.hpp"
#include "set/fit.hpp"
#include "set/in_place.hpp"
#include "set/resolve.hpp"

namespace set {

namespace {

using language::Diag;

// The bytes of a read at a time.
constexpr std::size_t block_bytes = std::size_t{1} << 20;

// A check of the edited document, with its diagnostics kept, not written.
struct Checked {
    // The checker's model; null when the scratch file could not be emptied, and again once
    // compare_errors() has released it.
    std::unique_ptr<check::CheckResult> result;
    // Null when the check never started, so check_failure() has to pass before this is
    // dereferenced.
    std::unique_ptr<language::Diagnostics> diagnostics;
    // An errno, or 0 when the document was read to its end.
    int read_error = 0;
    bool changed = false;
    // The errno of emptying or writing the scratch file, or 0.
    int copy_error = 0;

    // Needs a check that ran: it goes through the kept records without testing the pointer.
    // Warnings are found as well as errors, which fit() relies on.
    bool has(Diag id) const
    {
        const auto& records = diagnostics->records();
        return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.id == id; });
    }
};

// The errors of a check by catalogue id. A dt longer than the longest
// stable step is not among them: a value set may shorten the step, and
// the step is fitted with --fit, as the checker's verdict says.
std::map<Diag, std::uint64_t> errors_by_id(const language::Diagnostics& diagnostics)
{
    std::map<Diag, std::uint64_t> count;
    for (const language::DiagnosticRecord& r : diagnostics.records()) {
        if (r.severity == language::Severity::error && !check::unstable_step(r.id)) {
            ++count[r.id];
        }
    }
    return count;
}

// The errors of a check but a step too long.
std::uint64_t errors_but_the_step(const language::Diagnostics& diagnostics)
{
    const auto& records = diagnostics.records();
    const auto step = std::count_if(
        records.begin(), records.end(), [](const language::DiagnosticRecord& r) { return check::unstable_step(r.id); });
    return diagnostics.count() - static_cast<std::uint64_t>(step);
}

// A file with no name in a folder, for the checked result: it goes away
// by itself however the program ends. -1 with errno set when it cannot be made.
int scratch_file(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errno values are how a kernel or file system without O_TMPFILE answers. Any
    // other failure, such as EACCES, would meet the named file too, so it is returned at once with
    // errno intact.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    // The fallback makes a named file and unlinks it straight away; the open descriptor keeps the
    // data alive until it is closed. The name is a mutable string because mkostemp writes the
    // chosen letters over the X's.
    std::string name = folder + "/.ellipsoid-set.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(name.c_str());
    }
    return fd;
}

// The folder part of a path, by its last slash: "runs/a.txt" gives "runs", "a.txt" gives "." and
// "/a.txt" gives "/", where a plain cut would leave an empty text.
std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

class Session {
public:
    Session(const CommandLine& line, const char* program, std::function<void()> before_last_look)
        : line_(line), program_(program), before_last_look_(std::move(before_last_look))
    {
    }
    ~Session()
    {
        if (scratch_ >= 0) {
            ::close(scratch_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int run()
    {
        for (const std::string& text : line_.assignments) {
            Assignment& a = assignments_.emplace_back();
            const std::string wrong = read_assignment(text, a);
            if (!wrong.empty()) {
                return refuse(text + ": " += wrong);
            }
        }
        if (line_.rename && line_.rename->find_first_of("\"\r\n") != std::string::npos) {
            return refuse("--rename " + language::quoted(*line_.rename) +
                          ": a name may hold no double quote and no line end, or it would not read back");
        }
        if (line_.in_place) {
            if (const std::string refusal = in_place_refusal(line_.document); !refusal.empty()) {
                return fail(refusal);
            }
        }
        std::string why;
        // A document to edit in place is a regular file: a FIFO put in its
        // place meanwhile is not waited for, and is refused below.
        input_ = merge::InputDocument::open(line_.document, why, line_.in_place ? O_NONBLOCK : 0);
        if (!input_) {
            return fail(why);
        }
        if (const int status = choose_destination(); status != status_written) {
            return status;
        }
        const int status = line_.rename ? scan_then_check() : scan_and_check();
        if (status != status_written) {
            return status;
        }
        if (line_.fit) {
            if (const int fitted = fit(); fitted != status_written) {
                return fitted;
            }
        }
        if (const int compared = compare_errors(); compared != status_written) {
            return compared;
        }
        return write();
    }

private:
    int refuse(const std::string& message) const
    {
        std::fprintf(stderr, "%s: %s\n", program_, language::visible(message).c_str());
        return status_refused;
    }

    int fail(const std::string& message) const
    {
        std::fprintf(stderr, "%s: %s\n", program_, language::visible(message).c_str());
        return status_failure;
    }

    // The document could not be read: `error` is the errno.
    int unread(int error) const { return fail("cannot read " + input_->name() + ": " + language::reason(error)); }

    // Where the result goes, refused where it would write over the
    // document, with the file that keeps the result as it is checked.
    int choose_destination()
    {
        std::string folder;
        if (line_.in_place) {
            // Editing in place puts a new file at this path, so the path still has to lead to the
            // regular file that was opened.
            if (!input_->is_file_at(line_.document)) {
                return fail("-i needs a regular file: " + line_.document + " is none");
            }
            folder = folder_of(line_.document);
        } else if (line_.output) {
            if (input_->is_file_at(*line_.output)) {
                return fail("-o " + *line_.output + " is the document itself: give -i to edit it in place");
            }
            folder = folder_of(*line_.output);
        } else {
            // Catches a shell redirection onto the document itself, which would overwrite the
            // input through standard output.
            if (input_->is_file_of(STDOUT_FILENO)) {
                return fail("standard output is " + input_->name() + ", the document: give -i to edit it in place");
            }
            const char* tmp = std::getenv("TMPDIR");
            // An empty TMPDIR counts as unset. For a file target the scratch file goes into the
            // target's own folder instead, which also shows early whether files can be made there.
            folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        }
        scratch_ = scratch_file(folder);
        if (scratch_ < 0) {
            return fail("cannot write in " + folder + ": " + language::reason(errno));
        }
        return status_written;
    }

    // The document read once as tokens, for its layout and the values the
    // names mean, while the checker reads the document as it is edited:
    // the edits of an entry are decided at its end, with what it holds,
    // and the checker waits for them. When the whole document means
    // otherwise (a constant of a name like a body's that is none), it is
    // checked again with the edits it means.
    int scan_and_check()
    {
        PossiblePlaces possible(assignments_);
        std::vector<Edit> decided;
        ScanPlan plan;
        const auto decide = [&](std::vector<std::pair<std::size_t, Place>>& places, std::vector<Edit>& out) {
            for (const auto& [a, place] : places) {
                out.push_back(edit_at(place, assignments_[a].value, *input_, texts_));
            }
            decided.insert(decided.end(), out.begin(), out.end());
        };
        plan.at_entry = [&](const Entry& e, std::vector<Edit>& out) {
            std::vector<std::pair<std::size_t, Place>> places;
            possible.in_entry(e, places);
            decide(places, out);
        };
        plan.at_setting = [&](const SettingEntry& s, std::vector<Edit>& out) {
            std::vector<std::pair<std::size_t, Place>> places;
            possible.in_setting(s, places);
            decide(places, out);
        };
        EditQueue queue;
        int scan_error = 0;
        common::Worker scanner([&] {
            try {
                layout_ = scan_document(input_->source(), plan, &queue, scan_error);
            } catch (...) {
                queue.abandon(ENOMEM);
                throw;
            }
        });
        checked_ = check(queue);
        scanner.join();
        if (scan_error != 0) {
            return unread(scan_error);
        }
        if (const int status = check_failure(); status != status_written) {
            return status;
        }
        if (const int status = decide_edits(); status != status_written) {
            return status;
        }
        std::sort(decided.begin(), decided.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        if (decided != edits_) {
            return check_again();
        }
        return status_written;
    }

    // With a rename, the body to rename must be known before the first
    // name is read: the document is scanned first, then checked as it is
    // renamed.
    int scan_then_check()
    {
        int scan_error = 0;
        layout_ = scan_document(input_->source(), ScanPlan{}, nullptr, scan_error);
        if (scan_error != 0) {
            return unread(scan_error);
        }
        // Comes before decide_edits() and check_again(), because rename_ is what makes the latter
        // scan with a rename.
        if (const int status = choose_rename(); status != status_written) {
            return status;
        }
        if (const int status = decide_edits(); status != status_written) {
            return status;
        }
        return check_again();
    }

    // Splits the text into an old and a new name and fills rename_. The old name may be left out
    // when the document has exactly one body; a new name that another body bears is refused, while
    // renaming a body to its own name passes.
    int choose_rename()
    {
        const std::vector<std::string> bodies = layout_.bodies();
        const std::string& text = *line_.rename;
        std::string from, to = text;
        // Names may hold colons themselves, so each colon is tried from the left until the part
        // before it is a body. With a body "a:b", the text "a:b:c" fails at the first colon, as
        // "a" is no body, and at the second gives "a:b" renamed to "c". If no colon fits, the
        // whole text stays the new name.
        for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
            if (std::find(bodies.begin(), bodies.end(), text.substr(0, colon)) != bodies.end()) {
                from = text.substr(0, colon);
                to = text.substr(colon + 1);
                break;
            }
        }
        if (from.empty() && bodies.size() != 1) {
            if (bodies.empty()) {
                return refuse("--rename: " + input_->name() + " has no body to rename (no template object)");
            }
            std::string forms;
            for (const std::string& b : bodies) {
                // A body already called by the wanted name is not offered, as that form would
                // rename it to itself.
                if (b != text) {
                    forms.append(forms.empty() ? "" : ", ")
                        .append("--rename ")
                        .append(language::quoted(b + ":" += text));
                }
            }
            return refuse("--rename: " + input_->name() + " has " + std::to_string(bodies.size()) +
                          " bodies; give one of " + forms);
        }
        if (from.empty()) {
            from = bodies.front();
        }
        if (to.empty()) {
            return refuse("--rename: give the body a name that is not empty");
        }
        if (to != from && std::find(bodies.begin(), bodies.end(), to) != bodies.end()) {
            const Entry* taken = layout_.find(language::Block::template_object, to);
            // Reported through Diagnostics rather than refuse(), so the message points at the line
            // where the other body's name stands.
            language::Diagnostics diagnostics(input_->name(), stderr);
            diagnostics.report<Diag::rename_taken>(taken->name_line, "template object " + language::quoted(to),
                                                   language::quoted(from), language::quoted(to));
            diagnostics.finish();
            return status_refused;
        }
        rename_.emplace(from, to, bodies);
        return status_written;
    }

    // The edits the names mean in the whole document, with --fit's, in
    // order; refused when a name means nothing, or two edits meet.
    int decide_edits()
    {
        std::vector<std::pair<Edit, std::string>> owned;  // each edit with what asks for it
        for (const Assignment& a : assignments_) {
            const Resolution r = resolve(a, layout_, input_->name());
            if (!r.refusal.empty()) {
                return refuse(r.refusal);
            }
            for (const Place& p : r.places) {
                owned.emplace_back(edit_at(p, a.value, *input_, texts_), a.text + " (" + p.what + ")");
            }
        }
        if (fitting_) {
            for (const auto& [templ, p] : radius_places(layout_)) {
                // The checker reads the document renamed, and names its bodies so.
                const std::string body = rename_ && templ == rename_->from ? rename_->to : templ;
                if (const std::string* radius = fit_.radius_of(body)) {
                    owned.emplace_back(edit_at(p, *radius, *input_, texts_), "--fit (" + p.what + ")");
                }
            }
            for (const Place& p : fit_.dt.empty() ? std::vector<Place>{} : dt_places(layout_)) {
                owned.emplace_back(edit_at(p, fit_.dt, *input_, texts_), "--fit (" + p.what + ")");
            }
        }
        std::stable_sort(
            owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
        for (std::size_t i = 1; i < owned.size(); ++i) {
            const Edit& before = owned[i - 1].first;
            const Edit& after = owned[i].first;
            if (after.begin < before.end || (after.begin == before.begin && after.end == before.end)) {
                return refuse(owned[i - 1].second + " and " + owned[i].second + " set one value");
            }
        }
        edits_.clear();
        for (const auto& [edit, owner] : owned) {
            edits_.push_back(edit);
        }
        return status_written;
    }

    // Checks the document with the edits decided, renaming as it is read
    // when a body is renamed.
    int check_again()
    {
        checked_ = Checked{};  // one model at a time
        EditQueue queue;
        std::unique_ptr<EditQueue> reread;
        std::unique_ptr<EditedDocument> source;
        common::Worker scanner;
        int scan_error = 0;
        ScanPlan plan;
        plan.fixed = edits_;
        plan.rename = rename_ ? &*rename_ : nullptr;
        if (rename_) {
            reread = std::make_unique<EditQueue>();
            reread->finish(layout_.size, 0);
            source = std::make_unique<EditedDocument>(*input_, *reread);
            scanner = common::Worker([&] {
                try {
                    scan_document(*source, plan, &queue, scan_error);
                } catch (...) {
                    queue.abandon(ENOMEM);
                    throw;
                }
            });
        } else {
            for (const Edit& e : edits_) {
                queue.push(e);
            }
            queue.finish(layout_.size, 0);
        }
        checked_ = check(queue);
        scanner.join();
        if (scan_error != 0) {
            return unread(scan_error);
        }
        return check_failure();
    }

    // Checks the document as the queue edits it, keeping what is read in
    // the scratch file.
    Checked check(EditQueue& queue)
    {
        Checked c;
        // The scratch file is used again for each check. Without the truncation, a result of 850
        // bytes after one of 900 would keep the last 50 bytes of the older text.
        if (::ftruncate(scratch_, 0) != 0 || ::lseek(scratch_, 0, SEEK_SET) != 0) {
            c.copy_error = errno;
            // No reader will come for this queue, and a scanner may be feeding it from another
            // thread, which the caller is about to join.
            queue.cancel();
            return c;
        }
        EditedDocument edited(*input_, queue, scratch_);
        c.diagnostics = std::make_unique<language::Diagnostics>(input_->name(), nullptr);
        c.diagnostics->keep_records();
        c.result = check::check_document(edited, *c.diagnostics);
        // The three outcomes are taken after the check, since they are known only once the
        // document has been read through it.
        c.read_error = edited.error();
        c.changed = edited.changed();
        c.copy_error = edited.copy_error();
        return c;
    }

    // Has to be asked after each check and before its result or diagnostics are used. The copy
    // error comes first because with it both pointers may be null.
    int check_failure() const
    {
        if (checked_.copy_error != 0) {
            return fail("cannot keep the result to write it: " + language::reason(checked_.copy_error));
        }
        if (checked_.changed) {
            return fail("cannot read " + input_->name() + ": it changed while it was read");
        }
        if (checked_.read_error != 0) {
            return unread(checked_.read_error);
        }
        return status_written;
    }

    // Sets the radius and dt from the checker's figures for the document
    // as set so far, and checks again until no warning of theirs is left.
    int fit()
    {
        fit_ = fit_values(checked_.result->physics, checked_.result->surface.bodies);
        if (!fit_.unknown.empty()) {
            show(*checked_.diagnostics, [](const language::DiagnosticRecord& r) {
                return r.severity == language::Severity::error || r.id == Diag::step_unknown ||
                       r.id == Diag::springs_hold_nothing || r.id == Diag::step_below_double;
            });
            return refuse("--fit: " + input_->name() + " cannot be fitted: " + fit_.unknown);
        }
        fitting_ = true;
        constexpr int rounds = 4;
        for (int round = 0;; ++round) {
            if (const int status = decide_edits(); status != status_written) {
                return status;
            }
            if (const int status = check_again(); status != status_written) {
                return status;
            }
            const bool overlap = checked_.has(Diag::spheres_overlap);
            const bool too_long = checked_.has(Diag::dt_too_long) || checked_.has(Diag::step_below_double);
            if (!overlap && !too_long) {
                return status_written;
            }
            const FitValues figures = fit_values(checked_.result->physics, checked_.result->surface.bodies);
            if (round == rounds || !figures.unknown.empty()) {
                show(*checked_.diagnostics, [](const language::DiagnosticRecord& r) {
                    return r.id == Diag::spheres_overlap || r.id == Diag::dt_too_long ||
                           r.id == Diag::step_below_double;
                });
                return refuse("--fit: " + input_->name() + " not written: the values fitted still give warnings");
            }
            for (auto& [body, radius] : fit_.radii) {
                const std::string* figure = figures.radius_of(body);
                if (overlap && figure != nullptr) {
                    radius = lowered(radius, std::strtod(figure->c_str(), nullptr));
                }
            }
            if (too_long && !fit_.dt.empty()) {
                fit_.dt = lowered(fit_.dt, std::strtod(figures.dt.c_str(), nullptr));
            }
        }
    }

    // Writes the diagnostics kept that `wanted` picks, as the checker
    // writes them, up to its limit.
    template <typename Wanted>
    void show(const language::Diagnostics& diagnostics, Wanted wanted) const
    {
        std::uint64_t shown = 0, more = 0;
        for (const language::DiagnosticRecord& r : diagnostics.records()) {
            if (!wanted(r)) {
                continue;
            }
            if (shown++ < language::Diagnostics::default_limit) {
                std::fprintf(stderr, "%s\n", language::visible(r.text).c_str());
            } else {
                ++more;
            }
        }
        if (more != 0) {
            std::fprintf(stderr, "%s: %llu more not shown\n", language::visible(diagnostics.document_name()).c_str(),
                         static_cast<unsigned long long>(more));
        }
    }

    // Refuses a result with errors of kinds the document has fewer of:
    // the checker's messages for them say why.
    int compare_errors()
    {
        const language::Diagnostics& result = *checked_.diagnostics;
        if (errors_but_the_step(result) == 0) {
            return status_written;
        }
        checked_.result.reset();  // one model at a time
        EditQueue none;
        none.finish(layout_.size, 0);
        EditedDocument original(*input_, none);
        language::Diagnostics before(input_->name(), nullptr);
        before.keep_records();
        check::check_document(original, before);
        if (original.error() != 0) {
            return unread(original.error());
        }
        const std::map<Diag, std::uint64_t> was = errors_by_id(before);
        std::map<Diag, std::uint64_t> grew;
        std::uint64_t added = 0;
        for (const auto& [id, count] : errors_by_id(result)) {
            const auto old = was.find(id);
            const std::uint64_t old_count = old == was.end() ? 0 : old->second;
            if (count > old_count) {
                grew[id] = count;
                added += count - old_count;
            }
        }
        if (grew.empty() && errors_but_the_step(result) <= errors_but_the_step(before)) {
            return status_written;
        }
        show(result, [&](const language::DiagnosticRecord& r) {
            return r.severity == language::Severity::error && !check::unstable_step(r.id) &&
                   (grew.empty() || grew.count(r.id) != 0);
        });
        if (added == 0) {
            added = errors_but_the_step(result) - errors_but_the_step(before);
        }
        return refuse(input_->name() + " not written: the result would have " + std::to_string(added) +
                      (added == 1 ? " error" : " errors") + " that the document does not have");
    }

    // Copies the checked result from the scratch file into `out`, by the
    // kernel where the two files let it. Gives the errno of a read of the
    // scratch file that failed, or 0 (the output keeps its own error).
    int copy_checked(merge::Output& out) const
    {
        struct stat kept {};
        if (::fstat(scratch_, &kept) != 0) {
            return errno;
        }
        const auto size = static_cast<std::uint64_t>(kept.st_size);
        switch (out.copy_from(scratch_, 0, size)) {
        case merge::Output::KernelCopy::copied:
            return 0;
        case merge::Output::KernelCopy::short_read:
            return EIO;
        case merge::Output::KernelCopy::cannot:
            break;
        }
        std::vector<char> buffer(block_bytes);
        for (std::uint64_t at = 0; at < size;) {
            const ssize_t n = ::pread(scratch_, buffer.data(), buffer.size(), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return n < 0 ? errno : EIO;
            }
            out.write(buffer.data(), static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
        return 0;
    }

    int unread_result(int error) const
    {
        return fail("cannot read the result back to write it: " + language::reason(error));
    }

    int write()
    {
        if (!line_.in_place && !line_.output) {
            merge::Output out(STDOUT_FILENO);
            if (const int error = copy_checked(out); error != 0) {
                return unread_result(error);
            }
            if (!out.flush()) {
                return fail("cannot write standard output: " + language::reason(out.error()));
            }
            return status_written;
        }
        const std::string& target = line_.in_place ? line_.document : *line_.output;
        // Another document is not replaced by this one: only an earlier
        // output of the same edit (a file of the same bodies) is.
        if (line_.output && !line_.in_place && merge::holds_scene_document(target)) {
            // The bodies there and those of the result, read side by side.
            merge::SceneThere there;
            common::Worker looking([&] { there = merge::scene_there(target); });
            const std::vector<std::string> written = merge::file_bodies(scratch_);
            looking.join();
            const std::string why = merge::other_scene_refusal("-o", target, there, written, "this edit writes");
            if (!why.empty()) {
                return fail(why);
            }
        }
        int read_error = 0;
        int write_error = 0;
        bool changed = false;
        const auto write_result = [&](int fd) {
            merge::Output out(fd);
            read_error = copy_checked(out);
            if (!out.flush()) {
                write_error = out.error();
            }
            return read_error == 0 && write_error == 0;
        };
        // The document edited in place is replaced only as it was read: a
        // change by another writer meanwhile is theirs to keep.
        const auto still_as_read = [&] {
            if (before_last_look_) {
                before_last_look_();
            }
            changed = !unchanged_since(input_->status(), line_.document);
            return !changed;
        };
        const common::WholeFile outcome = line_.in_place
                                              ? common::write_descriptor_whole(target, write_result, still_as_read)
                                              : common::write_descriptor_whole(target, write_result);
        if (read_error != 0) {
            return unread_result(read_error);
        }
        if (changed) {
            return fail(input_->name() + " changed while it was edited; nothing was written");
        }
        if (write_error != 0) {
            return fail("cannot write " + target + ": " + language::reason(write_error));
        }
        if (!outcome.written()) {
            return fail("cannot write " + target + ": " + common::failure_reason(outcome));
        }
        if (outcome.other_links != 0) {
            std::fprintf(stderr, "%s: warning: %s\n", program_,
                         language::visible(common::split_links_warning(target, outcome)).c_str());
        }
        return status_written;
    }

    const CommandLine& line_;
    const char* program_;
    std::function<void()> before_last_look_;  // for tests: runs just before the last look at the document
    std::vector<Assignment> assignments_;
    std::unique_ptr<merge::InputDocument> input_;
    Layout layout_;
    std::optional<Rename> rename_;
    std::deque<std::string> texts_;  // the texts the edits write
    std::vector<Edit> edits_;        // decided for the whole document, in order
    FitValues fit_;
    bool fitting_ = false;
    Checked checked_;
    int scratch_ = -1;  // the result as it was checked
};

}  // namespace

int run_set(const CommandLine& line, const char* program)
{
    return Session(line, program, {}).run();
}

int run_set(const CommandLine& line, const char* program, const std::function<void()>& before_last_look)
{
    return Session(line, program, before_last_look).run();
}

}  // namespace set
