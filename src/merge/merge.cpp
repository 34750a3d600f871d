#include "merge/merge.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/worker.hpp"
#include "language/cpus.hpp"
#include "language/diagnostics.hpp"
#include "language/token_stream.hpp"
#include "merge/defined_names.hpp"
#include "merge/definition_list.hpp"
#include "merge/document_layout.hpp"
#include "merge/input_document.hpp"
#include "merge/scene_target.hpp"
#include "merge/setting_value.hpp"

namespace merge {

namespace {

// The name the merged camera carries, the generator's own.
constexpr std::string_view camera_name = "Camera 1";

std::string place_text(const std::string& document, language::Line line)
{
    return document + ":" + std::to_string(line);
}

// A setting's value as its document writes it; as its tokens are spelt
// where its text cannot be read again.
std::string written(const InputDocument& document, const SettingText& setting, std::string_view word)
{
    // The setting's end is enough: the comments above it are not looked at.
    constexpr std::uint64_t most = 4096;
    const std::uint64_t begin = std::max(setting.bytes.begin, setting.bytes.end > most ? setting.bytes.end - most : 0);
    std::string text(static_cast<std::size_t>(setting.bytes.end - begin), '\0');
    if (document.read_at(begin, text.data(), text.size()) == static_cast<long>(text.size())) {
        if (std::string value = written_value(text, word); !value.empty()) {
            return value;
        }
    }
    return setting.value;
}

struct Document {
    std::unique_ptr<InputDocument> input;
    DocumentLayout layout;
    DefinitionList definitions;
    int read_error = 0;
};

// The names a document defines that an earlier one defines too.
struct SharedNames {
    std::uint64_t count = 0;
    std::string first;  // the one at the earliest line, its kind and name
    language::Line line = 0, earlier_line = 0;
};

struct FirstSetting {
    std::size_t document = 0;
    const SettingText* text = nullptr;
};

class Merger {
public:
    Merger(std::FILE* errors, const char* program) : errors_(errors), program_(program) {}

    int run(const std::vector<std::string>& paths, const std::string& output)
    {
        for (const std::string& path : paths) {
            std::string why;
            std::unique_ptr<InputDocument> input = InputDocument::open(path, why);
            if (!input) {
                return fail(why);
            }
            documents_.push_back({std::move(input), {}, {}, 0});
        }
        if (const std::string why = refuse_output(output); !why.empty()) {
            return fail(why);
        }
        if (const std::string why = pipe_named_twice(); !why.empty()) {
            return fail(why);
        }
        // What the output replaces is read while the documents are laid out.
        SceneThere there;
        common::Worker looking;
        if (!output.empty()) {
            looking = common::Worker([&] { there = scene_there(output); });
        }
        lay_out_all();
        looking.join();
        for (std::size_t index = 0; index < documents_.size(); ++index) {
            if (!compare_document(index)) {
                const InputDocument& input = *documents_[index].input;
                return fail(input.keep_error() != 0
                                ? "cannot keep a copy of " + input.name() + ": " + language::reason(input.keep_error())
                                : "cannot read " + input.name() + ": " + language::reason(read_error_));
            }
        }
        if (refused_) {
            for (language::Diagnostics& d : diagnostics_) {
                d.finish();
            }
            return status_refused;
        }
        // A file that changed while it was read is refused before the scene starts.
        if (any_changed()) {
            return fail(changed_message(""));
        }
        if (!output.empty()) {
            std::sort(bodies_.begin(), bodies_.end());
            bodies_.erase(std::unique(bodies_.begin(), bodies_.end()), bodies_.end());
            if (const std::string why = other_scene_refusal("-o", output, there, bodies_, "this merge writes");
                !why.empty()) {
                return fail(why);
            }
        }
        return output.empty() ? write_standard_output() : write_file(output);
    }

private:
    int fail(const std::string& message)
    {
        std::fprintf(errors_, "%s: %s\n", program_, language::visible(message).c_str());
        return status_failure;
    }

    // Why the scene cannot go where it is to go, or an empty text: the
    // output is one of the documents (by device and inode, a link or a
    // hard link to one as well).
    std::string refuse_output(const std::string& output) const
    {
        struct stat target {};
        const bool exists =
            output.empty() ? ::fstat(STDOUT_FILENO, &target) == 0 : ::stat(output.c_str(), &target) == 0;
        if (!exists) {
            return {};
        }
        for (const Document& doc : documents_) {
            if (doc.input->is_file(target)) {
                return (output.empty() ? std::string("standard output") : "-o " + output) + " is " + doc.input->name() +
                       ", a document to merge: write the scene to another file";
            }
        }
        return {};
    }

    // A pipe gives its bytes once: two names of one pipe ("-" and
    // /dev/stdin) would leave the second document empty.
    std::string pipe_named_twice() const
    {
        for (std::size_t b = 0; b < documents_.size(); ++b) {
            const struct stat& later = documents_[b].input->status();
            if (!S_ISFIFO(later.st_mode) && !S_ISSOCK(later.st_mode)) {
                continue;
            }
            for (std::size_t a = 0; a < b; ++a) {
                const struct stat& earlier = documents_[a].input->status();
                if (earlier.st_dev == later.st_dev && earlier.st_ino == later.st_ino) {
                    return documents_[a].input->name() + " and " + documents_[b].input->name() +
                           " are the same pipe, which can be read only once: name it once";
                }
            }
        }
        return {};
    }

    // True when a document read in place is no longer as it was opened;
    // it is then the failed one.
    bool any_changed()
    {
        for (std::size_t d = 0; d < documents_.size(); ++d) {
            if (documents_[d].input->changed()) {
                failed_document_ = d;
                read_error_ = 0;
                return true;
            }
        }
        return false;
    }

    // The failed document changed while it was merged; `after` tells what
    // became of the output.
    std::string changed_message(const std::string& after) const
    {
        return "cannot read " + documents_[failed_document_].input->name() +
               ": it changed while it was merged (its size or modification time is not what it was when it was "
               "opened); merge it again once it is written" +
               after;
    }

    // Why the scene was not written whole: the output's error, a document
    // that could not be read, or one that changed.
    std::string write_failure(const Output& out, const std::string& where, const std::string& after) const
    {
        if (out.error() != 0) {
            return "cannot write " + where + ": " + language::reason(out.error());
        }
        if (read_error_ != 0) {
            return "cannot read " + documents_[failed_document_].input->name() + ": " + language::reason(read_error_) +
                   after;
        }
        return changed_message(after);
    }

    // Lays out the documents side by side, a few at a time: each one's
    // reading is its own, and only the comparing of names needs their order.
    void lay_out_all()
    {
        const unsigned cores = language::usable_cpus();
        const std::size_t at_once = std::min<std::size_t>(documents_.size(), std::max(1u, cores / 4));
        // The cores left to each document lex its pieces.
        const auto lexers = static_cast<unsigned>(std::max<std::size_t>(1, (cores - at_once) / at_once));
        std::atomic<std::size_t> next{0};
        const auto lay_out_next = [&] {
            for (std::size_t d; (d = next.fetch_add(1)) < documents_.size();) {
                lay_out_document(documents_[d], lexers);
            }
        };
        std::vector<common::Worker> workers;
        workers.reserve(at_once);
        for (std::size_t t = 0; t < at_once; ++t) {
            try {
                workers.emplace_back(lay_out_next);
            } catch (const std::system_error&) {
                break;  // fewer threads than asked for: those started lay out every document
            }
        }
        if (workers.empty()) {
            lay_out_next();  // no thread could start: this one lays them out
        }
        // What one of them threw (memory that ran out) once all have ended.
        for (common::Worker& w : workers) {
            w.join();
        }
    }

    static void lay_out_document(Document& doc, unsigned lexers)
    {
        // The document's own problems are the checker's to report.
        language::Diagnostics unheard("", nullptr);
        language::TokenStream tokens(doc.input->source(), unheard, lexers);
        doc.layout = lay_out(tokens, [&](language::Kind kind, std::string_view name, language::Line line) {
            doc.definitions.add(kind, name, line);
        });
        doc.read_error = tokens.read_error();
    }

    // Compares a laid-out document with the earlier ones: the names they
    // define too, and the settings they give otherwise.
    bool compare_document(std::size_t index)
    {
        Document& doc = documents_[index];
        diagnostics_.emplace_back(doc.input->name(), errors_);
        language::Diagnostics& diag = diagnostics_.back();
        // Two bodies with one prefix share every name: the first name
        // each earlier document shares is reported, with the count of the rest.
        std::vector<SharedNames> shared(index);
        const SharedSink on_shared = [&](language::Kind kind, std::string_view name, language::Line line,
                                         DefinitionPlace earlier) {
            SharedNames& with = shared[earlier.document];
            if (with.count++ == 0 || line < with.line) {
                with.first = std::string(language::kind_name(kind)) + " " + language::quoted(name);
                with.line = line;
                with.earlier_line = earlier.line;
            }
        };
        bool has_body = false;
        doc.definitions.for_each([&](language::Kind kind, std::string_view name, language::Line line) {
            names_.define(kind, name, {static_cast<std::uint32_t>(index), line}, on_shared);
            has_body = has_body || kind == language::Kind::object;
            if (kind == language::Kind::template_object) {
                bodies_.emplace_back(name);
            }
        });
        doc.definitions = DefinitionList{};
        names_.finish_document(on_shared);
        for (std::size_t e = 0; e < shared.size(); ++e) {
            const SharedNames& with = shared[e];
            if (with.count == 0) {
                continue;
            }
            refused_ = true;
            const std::string more = with.count == 1 ? std::string()
                                                     : ", and " + std::to_string(with.count - 1) +
                                                           " more names of this document are defined there too";
            diag.report<language::Diag::names_shared>(
                with.line, with.first, place_text(documents_[e].input->name(), with.earlier_line), more);
        }
        if (doc.read_error != 0) {
            read_error_ = doc.read_error;
            return false;
        }
        // A body is the masses of an object template: without a mass, the
        // document gives the scene nothing to hold.
        if (!has_body) {
            refused_ = true;
            diag.report<language::Diag::document_without_body>(1);
        }
        for (const SettingText& s : doc.layout.settings) {
            compare_setting(index, s, diag);
        }
        return true;
    }

    void compare_setting(std::size_t index, const SettingText& s, language::Diagnostics& diag)
    {
        FirstSetting& first = settings_[static_cast<std::size_t>(s.setting)];
        if (first.text == nullptr) {
            first = {index, &s};
            return;
        }
        // Values that are numbers agree by value, others by their tokens.
        const bool numbers = first.text->number && s.number;
        if (numbers ? *first.text->number == *s.number : first.text->value == s.value) {
            return;
        }
        refused_ = true;
        const std::string word(
            language::word_text[static_cast<std::size_t>(language::setting_word[static_cast<std::size_t>(s.setting)])]);
        diag.report<language::Diag::documents_disagree>(
            s.line, word, written(*documents_[index].input, s, word), word,
            written(*documents_[first.document].input, *first.text, word),
            place_text(documents_[first.document].input->name(), first.text->line), word);
    }

    bool copy(std::size_t document, ByteRange range, Output& out)
    {
        int error = 0;
        if (documents_[document].input->copy(range, out, error)) {
            return true;
        }
        read_error_ = error;
        failed_document_ = document;
        return false;
    }

    // The scene: the first settings, every document's entries, one camera.
    bool write_scene(Output& out)
    {
        std::vector<std::pair<std::size_t, ByteRange>> settings;
        for (const FirstSetting& s : settings_) {
            if (s.text != nullptr) {
                settings.emplace_back(s.document, s.text->bytes);
            }
        }
        std::sort(settings.begin(), settings.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second.begin < b.second.begin;
        });
        for (const auto& [document, range] : settings) {
            if (!copy(document, range, out)) {
                return false;
            }
        }
        for (std::size_t d = 0; d < documents_.size(); ++d) {
            for (const ByteRange& range : documents_[d].layout.entries) {
                if (!copy(d, range, out)) {
                    return false;
                }
            }
        }
        const auto with_camera = std::find_if(
            documents_.begin(), documents_.end(), [](const Document& doc) { return !doc.layout.cameras.empty(); });
        if (with_camera == documents_.end()) {
            return true;
        }
        const auto first = static_cast<std::size_t>(with_camera - documents_.begin());
        const CameraText& camera = with_camera->layout.cameras.front();
        if (!copy(first, camera.head, out)) {
            return false;
        }
        for (std::size_t d = 0; d < documents_.size(); ++d) {
            for (const ByteRange& range : documents_[d].layout.camera_entries) {
                if (!copy(d, range, out)) {
                    return false;
                }
            }
        }
        for (const ViewField& field : camera.view) {
            if (!field.is_name) {
                if (!copy(first, field.bytes, out)) {
                    return false;
                }
                continue;
            }
            if (!copy(first, {field.bytes.begin, field.quoted.begin}, out)) {
                return false;
            }
            out.write(camera_name.data(), camera_name.size());
            if (!copy(first, {field.quoted.end, field.bytes.end}, out)) {
                return false;
            }
        }
        if (!copy(first, camera.close, out)) {
            return false;
        }
        out.write("\n", 1);
        return true;
    }

    // The scene, and then the documents read in place as they were.
    bool write_whole(Output& out) { return write_scene(out) && out.flush() && !any_changed(); }

    int write_standard_output()
    {
        Output out(STDOUT_FILENO);
        if (write_whole(out)) {
            return status_merged;
        }
        return fail(write_failure(out, "standard output", "; what was written to standard output is no whole scene"));
    }

    int write_file(const std::string& output)
    {
        std::string failure;
        const common::WholeFile outcome = common::write_descriptor_whole(output, [&](int fd) {
            Output out(fd);
            if (write_whole(out)) {
                return true;
            }
            failure = write_failure(out, output, "; " + output + " is left as it was");
            return false;
        });
        if (outcome.abandoned) {
            return fail(failure);
        }
        if (!outcome.written()) {
            return fail("cannot write " + output + ": " + common::failure_reason(outcome));
        }
        if (outcome.other_links != 0) {
            std::fprintf(errors_, "%s: warning: %s\n", program_,
                         language::visible(common::split_links_warning(output, outcome)).c_str());
        }
        return status_merged;
    }

    std::FILE* errors_;
    const char* program_;
    std::vector<Document> documents_;
    std::deque<language::Diagnostics> diagnostics_;
    DefinedNames names_;
    std::array<FirstSetting, language::setting_count> settings_{};
    std::vector<std::string> bodies_;  // of the scene: its object templates' names
    bool refused_ = false;
    int read_error_ = 0;
    std::size_t failed_document_ = 0;
};

}  // namespace

int merge_documents(const std::vector<std::string>& paths, const std::string& output, std::FILE* errors,
                    const char* program)
{
    return Merger(errors, program).run(paths, output);
}

}  // namespace merge
